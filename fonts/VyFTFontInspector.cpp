/*
 * Builds the inspector's widgets and runs a chain of selections: a face fills the charmap box, a
 * charmap fills the character tree, and a tree row fills the two previews. Widget signals start
 * the next stage, so clearing or filling one widget also updates those after it. The box and the
 * tree keep only indexes, text and icons, and each stage asks the library's cache for the face
 * handle again. FreeType faces are read under VyPDFEngineLocker, and a charmap is selected on a
 * face only for as long as some work needs it.
 */
#include "VyFTFontInspector.h"
#include "VyFTCharEncoding.h"
#include "VyFTFontDatabase.h"
#include "VyFTFontFaceChooser.h"
#include "VyFTGlyphRun.h"
#include "VyFTLibrary.h"

#include "VyApplication.h"
#include "VyCustomTitlebarWindow.h"
#include "VyPDFLibrary.h"

#include FT_TRUETYPE_TABLES_H

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A new spacer that takes up spare width; the layout it is added to becomes its owner.
QSpacerItem *stretch()
{
    return new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Strips at most one prefix, the first in the list that matches, and lower-cases the rest:
// FT_ENCODING_UNICODE without FT_ENCODING_ becomes unicode. Text with none of the prefixes is only
// lower-cased.
QString withoutPrefix(QString p_text, const QStringList &p_prefixes)
{
    for (const QString &prefix : p_prefixes) {
        if (p_text.startsWith(prefix)) {
            p_text.remove(0, prefix.size());
            break;
        }
    }
    return p_text.toLower();
}

// Pads to eight hex digits, so 0x41 becomes U+00000041. onCurrentCharChanged reads the number back
// by skipping the first two characters, so the two must change together.
QString unicodeText(uint p_codePoint)
{
    return QStringLiteral("U+%1").arg(p_codePoint, 8, 16, QLatin1Char('0')).toUpper().replace(0, 2, "U+");
}

// The result can hold two QChars: a code point above 0xFFFF becomes a surrogate pair.
QString characterText(uint p_codePoint)
{
    return QString::fromUcs4(&p_codePoint, 1);
}

// Selects the map, runs the work and restores the face's map; false when
// FreeType refuses the map (the error code in p_error).
template<typename F>
bool withCharmap(FT_Face p_face, FT_CharMap p_charmap, int *p_error, F &&p_work)
{
    // The face belongs to a cached handle that outlives this call, so its selected map is noted
    // here and put back after the work.
    const FT_CharMap previous = p_face->charmap;
    const FT_Error error = FT_Set_Charmap(p_face, p_charmap);
    if (p_error)
        *p_error = error;
    // The work is skipped, and the map selected before stays in force. FreeType refuses, for
    // example, a format 14 map, which holds variation selectors instead of characters.
    if (error)
        return false;
    p_work();
    if (previous)
        FT_Set_Charmap(p_face, previous);
    return true;
}

} // namespace

VyFTFontInspector::VyFTFontInspector(QWidget *p_parent) : QWidget(p_parent)
{
    setFixedSize(800, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto *top = new QHBoxLayout();
    top->setSpacing(0);
    auto *column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *faceRow = new QHBoxLayout();
    auto *faceLabel = new QLabel(tr("Font face:"), this);
    faceLabel->setFixedWidth(100);
    m_faceChooser = new VyFTFontFaceChooser(this);
    faceRow->addWidget(faceLabel);
    faceRow->addWidget(m_faceChooser);
    faceRow->addItem(stretch());
    auto *mapRow = new QHBoxLayout();
    auto *mapLabel = new QLabel(tr("Charmap:"), this);
    mapLabel->setFixedWidth(100);
    m_charmapBox = new QComboBox(this);
    m_charmapBox->setFixedWidth(350);
    m_charmapBox->setEditable(false);
    m_charmapBox->setInsertPolicy(QComboBox::NoInsert);
    mapRow->addWidget(mapLabel);
    mapRow->addWidget(m_charmapBox);
    column->addLayout(faceRow);
    column->addLayout(mapRow);
    top->addLayout(column);
    top->addItem(stretch());
    m_glyphPreview = new QLabel(this);
    top->addWidget(m_glyphPreview);
    top->addItem(new QSpacerItem(50, 1, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_textPreview = new QLabel(this);
    // The 32 here matches the base size onCurrentCharChanged uses for the rendered glyph, so the
    // two previews can be compared.
    QFont previewFont = m_textPreview->font();
    previewFont.setPointSize(32);
    m_textPreview->setFont(previewFont);
    top->addWidget(m_textPreview);
    top->addItem(stretch());
    layout->addLayout(top);

    m_messageLabel = new QLabel(this);
    layout->addWidget(m_messageLabel);

    m_charTree = new QTreeWidget(this);
    m_charTree->setFrameShape(QFrame::NoFrame);
    m_charTree->setRootIsDecorated(false);
    setHeaders();
    layout->addWidget(m_charTree);

    // Connected last, once the widgets that the slots read and write all exist.
    connect(m_faceChooser, &VyFTFontFaceChooser::sCurrentFontFaceChanged, this,
            &VyFTFontInspector::onCurrentFontFaceChanged);
    connect(m_charmapBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyFTFontInspector::onCurrentCharmapChanged);
    connect(m_charTree, &QTreeWidget::currentItemChanged, this, &VyFTFontInspector::onCurrentCharChanged);
}

VyFTFontInspector::~VyFTFontInspector() = default;

void VyFTFontInspector::setHeaders()
{
    // The labels follow the order of the Column enum, whose values index the cells; a new column
    // needs a change in both places.
    m_charTree->setColumnCount(8);
    m_charTree->setHeaderLabels({tr("Rendered"), tr("Qt text"), tr("Unicode"), tr("Charcode (Dec)"),
                                 tr("Charcode (Oct)"), tr("Charcode (Hex)"), tr("Glyph name"), tr("Glyph index")});
}

// Takes the map's index from the entry's item data and checks it against the face as it is now, so
// an entry that no longer fits the face gives null instead of a read past the charmaps array. The
// result belongs to the face.
FT_CharMap VyFTFontInspector::charmapOf(FT_Face p_face, int p_entry) const
{
    if (!p_face || p_entry < 0 || p_entry >= m_charmapBox->count())
        return nullptr;
    const int index = m_charmapBox->itemData(p_entry).toInt();
    return index >= 0 && index < p_face->num_charmaps ? p_face->charmaps[index] : nullptr;
}

// The handle is fetched for each use and not kept in a member, since the cache decides how long a
// face stays open. Null when the library has no cache.
VyFTFaceHandle *VyFTFontInspector::currentHandle() const
{
    VyFTCache *cache = VyFTLibrary::instance()->cache();
    return cache ? cache->faceHandle(m_faceChooser->currentFace(), true) : nullptr;
}

// Rebuilds the charmap box for the face. The tree is not touched here: it follows through the
// box's currentIndexChanged signal, whose slot asks the chooser for its current face instead of
// using p_dbFace.
void VyFTFontInspector::onCurrentFontFaceChanged(const VyFTFontDBFace *p_dbFace)
{
    VyFTCache *cache = VyFTLibrary::instance()->cache();
    VyFTFaceHandle *handle = cache ? cache->faceHandle(p_dbFace, true) : nullptr;
    // If an entry was selected, this signals index -1, and onCurrentCharmapChanged empties the
    // tree and the message. A face that cannot be opened therefore leaves no rows of the former
    // one.
    m_charmapBox->clear();
    // Still held when the first addItem below runs onCurrentCharmapChanged, which takes the lock
    // again, so the lock has to allow nesting in one thread.
    VyPDFEngineLocker locker;
    const FT_Face face = handle ? handle->ftFace() : nullptr;
    if (!face)
        return;
    // Filling the empty box selects its first map, which fills the tree.
    for (int i = 0; i < face->num_charmaps; ++i) {
        const FT_CharMap map = face->charmaps[i];
        // The last number is the cmap language. The font stores a Macintosh language plus one, and
        // 0 for no particular language, so subtracting 1 shows the Macintosh number, or -1 for
        // none.
        const QString text =
                QStringLiteral("%1. %2 (%3 %4 %5)")
                        .arg(i + 1)
                        .arg(withoutPrefix(ftEncodingName(map->encoding), {QStringLiteral("FT_ENCODING_")}),
                             withoutPrefix(charmapPlatformName(map->platform_id), {QStringLiteral("TT_PLATFORM_")}),
                             withoutPrefix(charmapEncodingIdName(map->platform_id, map->encoding_id),
                                           {QStringLiteral("TT_APPLE_ID_"), QStringLiteral("TT_MAC_ID_"),
                                            QStringLiteral("TT_ISO_ID_"), QStringLiteral("TT_MS_ID_"),
                                            QStringLiteral("TT_ADOBE_ID_")}))
                        .arg(long(FT_Get_CMap_Language_ID(map)) - 1);
        // The map's index, not its handle: the cache may close and reopen the
        // face meanwhile, which makes new map handles.
        m_charmapBox->addItem(text, i);
    }
}

// Empties the tree first, so an index of -1, a missing face or a refused map leaves it without
// rows. Then it gathers the map's codes and builds one row for each.
void VyFTFontInspector::onCurrentCharmapChanged(int p_index)
{
    VyFTFaceHandle *handle = currentHandle();
    VyPDFEngineLocker locker;
    m_messageLabel->clear();
    m_charTree->clear();
    setHeaders();
    const FT_Face face = handle ? handle->ftFace() : nullptr;
    const FT_CharMap map = charmapOf(face, p_index);
    if (!face || !map)
        return;
    const bool unicodeMap = map->encoding == FT_ENCODING_UNICODE;
    const bool symbolMap = map->encoding == FT_ENCODING_MS_SYMBOL;
    // Unicode and symbol maps are converted without a table, so the default one made for them is
    // never consulted.
    const VyFTCharEncoding table = unicodeMap || symbolMap
                                           ? VyFTCharEncoding()
                                           : VyFTCharEncoding::byName(VyFTFaceHandle::charmapEncodingName(map));
    QList<QPair<FT_ULong, FT_UInt>> codes;
    int error = 0;
    // Only the codes are gathered while the map is selected. The rows are built afterwards, when
    // the face has its former map back and it is known whether there are any codes.
    const bool selected = withCharmap(face, map, &error, [&] {
        FT_UInt glyph = 0;
        FT_ULong code = FT_Get_First_Char(face, &glyph);
        // FreeType reports the end of the map with glyph index 0; the code alone cannot show it,
        // because 0 is also a valid character code.
        while (glyph != 0) {
            codes.append({code, glyph});
            code = FT_Get_Next_Char(face, code, &glyph);
        }
    });
    if (!selected) {
        m_messageLabel->setText(tr("Error: Failed to set charmap. (%1)").arg(error));
        return;
    }
    if (codes.isEmpty()) {
        m_messageLabel->setText(tr("Warning: Charmap does not contains any chars."));
        return;
    }
    QList<QTreeWidgetItem *> rows;
    rows.reserve(codes.size());
    char name[1024];
    for (const auto &entry : qAsConst(codes)) {
        const FT_ULong code = entry.first;
        const FT_UInt glyph = entry.second;
        auto *row = new QTreeWidgetItem();
        row->setIcon(RenderedColumn, QIcon(renderGlyph(handle, int(glyph), 12)));
        if (unicodeMap || symbolMap) {
            // Symbol fonts usually place their characters at 0xF000 to 0xF0FF; the low byte gives
            // the plain character, so 0xF041 is shown as 0x41, the letter A.
            const uint codePoint = uint(symbolMap ? (code & 0xFF) : code);
            row->setText(QtTextColumn, characterText(codePoint));
            row->setText(UnicodeColumn, unicodeText(codePoint));
        } else if (!table.valid) {
            row->setText(UnicodeColumn, QStringLiteral("--no support--"));
        } else {
            int codePoint = 0;
            // A code that cannot be converted gets a marker in place of a number.
            // onCurrentCharChanged fails to read the marker as hex and leaves the text preview
            // empty, while the glyph preview still works.
            if (table.toUnicode(int(code), codePoint, false)) {
                row->setText(QtTextColumn, characterText(uint(codePoint)));
                row->setText(UnicodeColumn, unicodeText(uint(codePoint)));
            } else {
                row->setText(UnicodeColumn, QStringLiteral("--no mapping--"));
            }
        }
        // The raw character code of the map in three bases, before any conversion: 65 gives 65,
        // 0o101 and 0x41.
        row->setText(DecColumn, QString::number(code));
        row->setText(OctColumn, QStringLiteral("0o%1").arg(code, 0, 8));
        row->setText(HexColumn, QStringLiteral("0x%1").arg(code, 0, 16));
        // The buffer is shared by all rows, so it is emptied for each one; otherwise a glyph
        // without a name would show the name of the row before.
        name[0] = 0;
        if (FT_HAS_GLYPH_NAMES(face) && FT_Get_Glyph_Name(face, glyph, name, sizeof name) != 0)
            name[0] = 0;
        row->setText(NameColumn, QString::fromLatin1(name));
        row->setText(GlyphColumn, QString::number(glyph));
        rows.append(row);
    }
    m_charTree->addTopLevelItems(rows);
}

// Works from the row's text alone: the Unicode cell gives the character drawn by Qt, the glyph
// cell the index drawn by the font layer. The two are independent, so one preview can appear
// without the other. Without a current row, as after the tree is emptied, both stay blank.
void VyFTFontInspector::onCurrentCharChanged(QTreeWidgetItem *p_current, QTreeWidgetItem *p_previous)
{
    Q_UNUSED(p_previous)
    m_textPreview->clear();
    m_glyphPreview->clear();
    if (!p_current)
        return;
    bool ok = false;
    const uint codePoint = p_current->text(UnicodeColumn).mid(2).toUInt(&ok, 16);
    if (ok)
        m_textPreview->setText(characterText(codePoint));
    bool glyphOk = false;
    const int glyph = p_current->text(GlyphColumn).toInt(&glyphOk);
    VyFTFaceHandle *handle = currentHandle();
    if (!glyphOk || !handle)
        return;
    VyPDFEngineLocker locker;
    const FT_Face face = handle->ftFace();
    const FT_CharMap map = charmapOf(face, m_charmapBox->currentIndex());
    if (!face || !map)
        return;
    // Enlarges the rendered glyph for the screen: a scale of 1.5 gives a size of 48.
    const double scale = VyApplication::instance() ? VyApplication::instance()->dpiScale() : 1.0;
    withCharmap(face, map, nullptr, [&] { m_glyphPreview->setPixmap(renderGlyph(handle, glyph, 32 * scale)); });
}

// Draws through a glyph run with a single entry that has only its glyph index set, so the result
// shows the font layer's own drawing path.
QPixmap VyFTFontInspector::renderGlyph(const VyFTFaceHandle *p_handle, int p_glyphIndex, double p_size)
{
    QVector<VyFTGlyphInfo> infos(1);
    infos[0].glyphIndex = p_glyphIndex;
    VyFTVectorGlyphIndexIterator it(infos);
    const VyFTGlyphRun run(&it, p_handle, p_size);
    // Rounds outward to whole pixels so that no edge is cut: an extent from 0.3 to 7.2 becomes 0
    // to 8. A glyph without outline, such as a space, gives an invalid rectangle.
    const QRect rect = run.bounds().toAlignedRect();
    if (!rect.isValid())
        return QPixmap();
    QPixmap pixmap(rect.size());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    run.paint(VyFTLibrary::instance()->glyphColorTable(), &painter, QPointF(0, 0), Qt::black, QTransform(), false,
              false, false);
    return pixmap;
}

// Returns as soon as the window is shown and does not wait for it to close.
QWidget *showFontInspector(QWidget *p_parent)
{
    VyCustomTitlebarWindow *window = newModalToolWindow(p_parent, VyFTFontInspector::tr("Font inspector"));
    window->setCentralWidget(new VyFTFontInspector(window));
    window->show();
    centerOnScreen(window);
    return window;
}
