/*
 * Builds the form for the OCR choices and converts between its controls and a VyOCRParameters. The
 * constructor creates the groups, connects the combo boxes to their hint texts and loads the given
 * values through setParameters(); parameters() reads the controls back. The position of a combo
 * box item is itself the stored mode number. Each language check box carries its code in the
 * property "lang-code", and both directions find the boxes by walking m_languageLayout.
 */
#include "VyOCRParametersWidget.h"

#include "VyTesseract.h"

#include <VyFTFontDatabase.h>
#include <VyFTFontFaceChooser.h>
#include <VyFTLibrary.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The label shows rich text, so the sentence is escaped first; a "<" in a translation would
// otherwise be taken as markup.
QString hint(const QString &p_sentence)
{
    return QStringLiteral("<p style=\"color:#909090;\">%1</p>").arg(p_sentence.toHtmlEscaped());
}

// Shows "..." until a slot sets a hint. The minimum height reserves room, so a short hint takes no
// less than 30 pixels.
QLabel *hintLabel(QWidget *p_parent, const char *p_name)
{
    auto *label = new QLabel(QStringLiteral("..."), p_parent);
    label->setObjectName(QLatin1String(p_name));
    label->setTextFormat(Qt::RichText);
    label->setMinimumHeight(30);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

QCheckBox *checkBox(QWidget *p_parent, const char *p_name, const QString &p_text, const QString &p_tip)
{
    auto *box = new QCheckBox(p_text, p_parent);
    box->setObjectName(QLatin1String(p_name));
    if (!p_tip.isEmpty())
        box->setToolTip(p_tip);
    return box;
}

} // namespace

// The controls get a Qt parent, which deletes them, so the members are plain pointers. The
// installed languages are asked for here; a language installed later appears when a new widget is
// made.
VyOCRParametersWidget::VyOCRParametersWidget(QWidget *p_parent, const VyOCRParameters &p_parameters) : QWidget(p_parent)
{
    setObjectName(QStringLiteral("VyOCRParametersWidget"));
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    // The left column has stretch 1 and the language group none, so extra width goes to the left.
    layout->addLayout(left, 1);

    auto *general = new QGroupBox(tr("General"), this);
    general->setObjectName(QStringLiteral("generalGroupBox"));
    auto *grid = new QGridLayout(general);
    m_oem = new QComboBox(general);
    m_oem->setObjectName(QStringLiteral("oemComboBox"));
    // Item positions are the values of oem, 0 to 2, so the items must not be sorted or get new
    // ones in between. The default 1 is "Neural nets based".
    m_oem->addItems({tr("Original/Legacy"), tr("Neural nets based"), tr("Both")});
    m_oemHint = hintLabel(general, "osmHintLabel");
    m_psm = new QComboBox(general);
    m_psm->setObjectName(QStringLiteral("psmComboBox"));
    // Positions are the values of psm, 0 to 13, in the same order as the hints in
    // on_psmComboBox_currentIndexChanged(). The default 3 is the fourth item.
    m_psm->addItems({tr("OSD only"), tr("Automatic OSD"), tr("Automatic but no OSD, no OCR"),
                     tr("Automatic but no OSD (default)"), tr("Single column"), tr("Single block vertical text"),
                     tr("Single block"), tr("Single line"), tr("Single word"), tr("Circle word"), tr("Single char"),
                     tr("Sparse text"), tr("Sparse text OSD"), tr("Raw line")});
    m_psmHint = hintLabel(general, "psmHintLabel");
    grid->addWidget(new QLabel(tr("OCR Algorithm:"), general), 0, 0);
    grid->addWidget(m_oem, 0, 1);
    grid->addWidget(m_oemHint, 1, 1);
    grid->addWidget(new QLabel(tr("Layout mode:"), general), 2, 0);
    grid->addWidget(m_psm, 2, 1);
    grid->addWidget(m_psmHint, 3, 1);
    left->addWidget(general);

    auto *textEdits = new QGroupBox(tr("Text edit generation"), this);
    textEdits->setObjectName(QStringLiteral("textEditGroupBox"));
    auto *textGrid = new QGridLayout(textEdits);
    auto *fontLabel = new QLabel(tr("Font:"), textEdits);
    fontLabel->setMinimumWidth(100);
    m_fontChooser = new VyFTFontFaceChooser(textEdits);
    m_fontChooser->setObjectName(QStringLiteral("fontFaceChooser"));
    textGrid->addWidget(fontLabel, 0, 0);
    textGrid->addWidget(m_fontChooser, 0, 1);
    m_combineAll =
            checkBox(textEdits, "combineAllCheckBox", tr("Combine all text boxes"),
                     tr("Combine all text boxes / content areas to one big text edit containing all recognized text."));
    m_charSpacing = checkBox(
            textEdits, "allowCharSpacingCheckBox", tr("More precise character positioning"),
            tr("Allow or disallow the usage of character spacings for more precise positioning of characters."));
    m_lineDistance = checkBox(
            textEdits, "allowLineDistanceCheckBox", tr("More precise line positioning"),
            tr("Allow or disallow the usage of line distance scalings for more precise positioning of lines."));
    m_averageSize = checkBox(textEdits, "avgFontSizePerParagraphCheckBox",
                             tr("Equalize / Average font size in each text box"), QString());
    // Row 0 holds the font chooser, so the boxes take rows 1 to 4, across both columns.
    int row = 1;
    for (QCheckBox *box : {m_combineAll, m_charSpacing, m_lineDistance, m_averageSize})
        textGrid->addWidget(box, row++, 0, 1, 2);
    left->addWidget(textEdits);

    auto *images = new QGroupBox(tr("Images"), this);
    images->setObjectName(QStringLiteral("imgGroupBox"));
    auto *imagesLayout = new QVBoxLayout(images);
    m_keepImages =
            checkBox(images, "keepImagesCheckBox", tr("Keep images"),
                     tr("Check this if you don't want to remove the images for which the OCR has been performed."));
    imagesLayout->addWidget(m_keepImages);
    left->addWidget(images);
    // Takes up the free height, so the groups stay at the top.
    left->addStretch(1);

    auto *languages = new QGroupBox(tr("Language"), this);
    languages->setObjectName(QStringLiteral("languageGroupBox"));
    auto *languagesLayout = new QVBoxLayout(languages);
    auto *scroll = new QScrollArea(languages);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *contents = new QWidget(scroll);
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    m_languageLayout = new QVBoxLayout(contents);
    m_languageLayout->setContentsMargins(0, 0, 0, 0);
    const QString executable = VyTesseract::executablePath();
    // When no installed language is reported the list stays empty, and parameters() falls back to
    // the default set.
    for (const auto &language : VyTesseract::installedLanguages(executable, QString())) {
        auto *box = new QCheckBox(language.second, contents);
        // The label is a name for the user; the code needed for the parameters travels in this
        // property.
        box->setProperty("lang-code", language.first);
        m_languageLayout->addWidget(box);
    }
    // This adds an item without a widget to the layout that setParameters() and parameters() walk,
    // which is why both test for a check box.
    m_languageLayout->addStretch(1);
    scroll->setWidget(contents);
    languagesLayout->addWidget(scroll);
    layout->addWidget(languages);

    connect(m_oem, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyOCRParametersWidget::on_oemComboBox_currentIndexChanged);
    connect(m_psm, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyOCRParametersWidget::on_psmComboBox_currentIndexChanged);
    setParameters(p_parameters);
}

// An index outside 0 to 2, such as -1 for no selection, leaves the text of the label as it was.
void VyOCRParametersWidget::on_oemComboBox_currentIndexChanged(int p_index)
{
    const QString hints[] = {
            tr("Can detect font information (i.e font family, font size, style like bold/italic etc). Uses the "
               "specified font below only as fallback, if the detected font is not present on your system."),
            tr("Can only detect font size. Specify a font below you want to use in generated text edits."),
            tr("Use both algorithms, original/legacy and neural nets based.")};
    if (p_index >= 0 && p_index < 3)
        m_oemHint->setText(hint(hints[p_index]));
}

// The bound 14 must match the number of hints here and of items in the combo box.
void VyOCRParametersWidget::on_psmComboBox_currentIndexChanged(int p_index)
{
    const QString hints[] = {
            tr("Orientation and script detection (OSD) only."),
            tr("Automatic page segmentation with OSD."),
            tr("Automatic page segmentation, but no OSD, or OCR."),
            tr("Fully automatic page segmentation, but no OSD. (Default)"),
            tr("Assume a single column of text of variable sizes."),
            tr("Assume a single uniform block of vertically aligned text."),
            tr("Assume a single uniform block of text."),
            tr("Treat the image as a single text line."),
            tr("Treat the image as a single word."),
            tr("Treat the image as a single word in a circle."),
            tr("Treat the image as a single character."),
            tr("Sparse text. Find as much text as possible in no particular order."),
            tr("Sparse text with OSD."),
            tr("Raw line. Treat the image as a single text line, bypassing hacks that are Tesseract-specific.")};
    if (p_index >= 0 && p_index < 14)
        m_psmHint->setText(hint(hints[p_index]));
}

// Can be called again to load another set. A language without a box, because it is not installed,
// is neither shown nor read back: {"eng", "deu"} with just "eng" installed comes back from
// parameters() as {"eng"}.
void VyOCRParametersWidget::setParameters(const VyOCRParameters &p_parameters)
{
    // A number outside the items selects nothing (-1).
    m_oem->setCurrentIndex(p_parameters.oem >= 0 && p_parameters.oem < m_oem->count() ? p_parameters.oem : -1);
    // QComboBox does not signal when the index stays the same. The first item is already current
    // after addItems(), so with oem 0 a new form would still show "..." without this direct call.
    on_oemComboBox_currentIndexChanged(p_parameters.oem);
    m_psm->setCurrentIndex(p_parameters.psm >= 0 && p_parameters.psm < m_psm->count() ? p_parameters.psm : -1);
    on_psmComboBox_currentIndexChanged(p_parameters.psm);
    for (int i = 0; i < m_languageLayout->count(); ++i) {
        if (auto *box = qobject_cast<QCheckBox *>(m_languageLayout->itemAt(i)->widget()))
            box->setChecked(p_parameters.languages.contains(box->property("lang-code").toString()));
    }
    VyFTLibrary *library = VyFTLibrary::instance();
    VyFTFontDatabase *database = library ? library->database() : nullptr;
    m_fontChooser->setFontFace(database ? database->faceFromFontId(p_parameters.fontId) : nullptr, false);
    m_combineAll->setChecked(p_parameters.combineAll);
    m_charSpacing->setChecked(p_parameters.allowCharSpacing);
    m_lineDistance->setChecked(p_parameters.allowLineDistance);
    m_averageSize->setChecked(p_parameters.avgFontSizePerParagraph);
    m_keepImages->setChecked(p_parameters.keepImages);
}

// Starts from the defaults, which stand in where the controls have nothing to offer: the font id
// when the chooser has no face, and the languages when no box is checked.
VyOCRParameters VyOCRParametersWidget::parameters() const
{
    VyOCRParameters p;
    // Copied before the clear below, since the fallback needs the default set {"eng"}.
    const QSet<QString> defaults = p.languages;
    p.oem = m_oem->currentIndex();
    p.psm = m_psm->currentIndex();
    p.languages.clear();
    for (int i = 0; i < m_languageLayout->count(); ++i) {
        if (auto *box = qobject_cast<QCheckBox *>(m_languageLayout->itemAt(i)->widget()); box && box->isChecked())
            p.languages.insert(box->property("lang-code").toString());
    }
    // Applies even when "eng" is not among the installed languages, so the set returned is not
    // empty.
    if (p.languages.isEmpty())
        p.languages = defaults;
    if (const VyFTFontDBFace *face = m_fontChooser->currentFace())
        p.fontId = face->fontId();
    p.combineAll = m_combineAll->isChecked();
    p.allowCharSpacing = m_charSpacing->isChecked();
    p.allowLineDistance = m_lineDistance->isChecked();
    p.avgFontSizePerParagraph = m_averageSize->isChecked();
    p.keepImages = m_keepImages->isChecked();
    return p;
}
