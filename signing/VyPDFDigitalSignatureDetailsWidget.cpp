/*
 * Shows the details of one signature in a dialog of four tabs: signature, certificate, time stamp
 * and validation. The constructor works in two passes: it builds the tabs with empty, named
 * fields, then looks these fields up by name and fills them from the signature info. The rows of
 * distinguished names are added by addNameRows() during the second pass, since their number
 * depends on the data. subfilterType decides which tabs can be opened and whether the two signing
 * dates are compared, and type 0 ends the filling early.
 */
#include "VyPDFDigitalSignatureDetailsWidget.h"

#include "VyCustomTitlebarWindow.h"
#include "VyDNParseUtil.h"
#include "VyPDFDigitalSignatureInfoAndVerificationEvaluator.h"
#include "VyPDFLibrary.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A missing time gives an empty text. The hours run to 23, so seven minutes and nine seconds past
// two in the afternoon reads 14:07:09, and the time is not converted to another zone here.
QString dateText(const std::optional<QDateTime> &p_time)
{
    return p_time ? p_time->toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString();
}

QLineEdit *valueField(const QString &p_name, const QString &p_text = QString())
{
    auto *edit = new QLineEdit(p_text);
    edit->setObjectName(p_name);
    edit->setReadOnly(true);
    edit->setCursorPosition(0);
    return edit;
}

QLabel *label(const QString &p_name, const QString &p_text)
{
    auto *l = new QLabel(p_text);
    l->setObjectName(p_name);
    // addNameRows() can pass a key taken from the signature's data, and plain text shows any
    // markup characters in it literally instead of interpreting them.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Hands back two linked objects: the box, which the caller must add to a layout, and through
// p_grid the grid that the box owns. p_grid must not be null.
QGroupBox *group(const QString &p_name, const QString &p_title, QGridLayout **p_grid)
{
    auto *box = new QGroupBox(p_title);
    box->setObjectName(p_name);
    *p_grid = new QGridLayout(box);
    return box;
}

// Adds label/field rows to a grid: {label name, label text, field name}.
void addRows(QGridLayout *p_grid, const QList<std::tuple<QString, QString, QString>> &p_rows)
{
    for (const auto &row : p_rows) {
        // Read again for each entry, so that every pair lands below the one before it.
        const int r = p_grid->rowCount();
        p_grid->addWidget(label(std::get<0>(row), std::get<1>(row)), r, 0);
        p_grid->addWidget(valueField(std::get<2>(row)), r, 1);
    }
}

} // namespace

// A null info opens nothing. The blockers are locals and so last until the modal call returns.
void VyPDFDigitalSignatureDetailsWidget::showModal(QWidget *p_parent, const VyPDFDigitalSignatureInfo *p_info)
{
    if (!p_info)
        return;
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    VyCustomTitlebarWindow *window = newModalToolWindow(p_parent, tr("Signature details"));
    execModalTitlebarWindow(window, new VyPDFDigitalSignatureDetailsWidget(window, p_info));
}

// Adds one row for each part of a distinguished name. The ready-made map wins; the text is parsed
// only when there is no map, and with neither the grid stays as it is. A map that is present but
// empty also counts, so the text is not tried after it.
void VyPDFDigitalSignatureDetailsWidget::addNameRows(QGridLayout *p_grid,
                                                     const std::optional<VyPDFDigitalSignatureInfo::DnMap> &p_map,
                                                     const std::optional<QString> &p_text)
{
    QList<QPair<QString, QString>> rows;
    if (p_map) {
        for (auto it = p_map->begin(); it != p_map->end(); ++it)
            rows.append({it.key(), it.value()});
    } else if (p_text) {
        const VyDNParseUtil parsed(*p_text);
        for (const VyDNParseUtil::Entry &entry : parsed.entries())
            rows.append({entry.key, entry.value});
    }
    for (const auto &row : rows) {
        const qint32 type = VyDNParseUtil::attributeType(row.first);
        // Type 25 shows the key exactly as it came; the other types show the name that
        // VyDNParseUtil has for them.
        const QString name = type == 25 ? row.first : VyDNParseUtil::attributeTypeName(type);
        const int r = p_grid->rowCount();
        p_grid->addWidget(label(QString(), name + ":"), r, 0);
        p_grid->addWidget(valueField(QString(), row.second), r, 1);
    }
}

// p_info is dereferenced at once and must not be null; showModal() filters that case out. The
// values are copied into the widgets here, so later changes to the info do not show.
VyPDFDigitalSignatureDetailsWidget::VyPDFDigitalSignatureDetailsWidget(QWidget *p_parent,
                                                                       const VyPDFDigitalSignatureInfo *p_info)
    : QWidget(p_parent)
{
    const VyPDFDigitalSignatureInfo &s = *p_info;
    setMinimumSize(350, 500);
    resize(478, 591);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);
    auto *tabs = new QTabWidget;
    tabs->setObjectName("tabWidget");
    layout->addWidget(tabs);

    // Signature tab.
    auto *signatureTab = new QWidget;
    signatureTab->setObjectName("signatureTab");
    auto *signatureLayout = new QVBoxLayout(signatureTab);
    QGridLayout *general = nullptr;
    signatureLayout->addWidget(group("generalGroupBox", tr("General"), &general));
    addRows(general, {{"sigTypeLabel", tr("Type:"), "sigTypeLineEdit"},
                      {"signDateLabel", tr("Sign date:"), "signDateLineEdit"},
                      {"signDate2Label", tr("... and:"), "signDate2LineEdit"}});
    QGridLayout *props = nullptr;
    signatureLayout->addWidget(group("sigPropsGroupBox", tr("Properties"), &props));
    addRows(props, {{"sigNameLabel", tr("Name:"), "sigNameLineEdit"},
                    {"sigLocationLabel", tr("Location:"), "sigLocationLineEdit"},
                    {"sigReasonLabel", tr("Reason:"), "sigReasonLineEdit"},
                    {"sigContactLabel", tr("Contact:"), "sigContactLineEdit"}});
    QGridLayout *ext = nullptr;
    signatureLayout->addWidget(group("sigExtGroupBox", tr("Extended"), &ext));
    addRows(ext, {{"sigFilterLabel", tr("Filter:"), "sigFilterLineEdit"},
                  {"sigSubFilterLabel", tr("Sub filter:"), "sigSubFilterLineEdit"}});
    signatureLayout->addStretch(1);
    tabs->addTab(signatureTab, tr("Signature"));
    // The lookup works only because the tab already hangs below this widget: tabs went into the
    // layout first and signatureTab was added to it just above.
    findChild<QLabel *>("signDate2Label")->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Certificate tab.
    auto *certificateTab = new QWidget;
    certificateTab->setObjectName("certificateTab");
    auto *certTabLayout = new QVBoxLayout(certificateTab);
    auto *scroll = new QScrollArea;
    scroll->setObjectName("certScrollArea");
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the contents follow the width of the tab. The issuer and subject groups grow with the
    // number of name parts, so their height is not known in advance and the area scrolls.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet("QScrollArea {background-color:transparent; border:none;}");
    auto *contents = new QWidget;
    contents->setObjectName("certScrollAreaWidgetContents");
    contents->setStyleSheet("background-color:transparent;");
    auto *certLayout = new QVBoxLayout(contents);
    QGridLayout *issuer = nullptr;
    QGridLayout *subject = nullptr;
    QGridLayout *validity = nullptr;
    QGridLayout *certExt = nullptr;
    certLayout->addWidget(group("certIssuerGroupBox", tr("Issuer"), &issuer));
    certLayout->addWidget(group("certSubjectGroupBox", tr("Subject"), &subject));
    certLayout->addWidget(group("certValidityGroupBox", tr("Validity"), &validity));
    // Both dates share one row of four columns, so they are placed by hand instead of by
    // addRows(), which puts one pair on a row.
    validity->addWidget(label("certValidFromLabel", tr("From:")), 0, 0);
    validity->addWidget(valueField("certValidFromLineEdit"), 0, 1);
    validity->addWidget(label("certValidUntilLabel", tr("Until:")), 0, 2);
    validity->addWidget(valueField("certValidUntilLineEdit"), 0, 3);
    certLayout->addWidget(group("certExtGroupBox", tr("Extended"), &certExt));
    addRows(certExt, {{"certVersionLabel", tr("Version:"), "certVersionLineEdit"},
                      {"certSerialNrLabel", tr("Serial nr.:"), "certSerialNrLineEdit"},
                      {"certSigAlgLabel", tr("Sign algorithm:"), "certSigAlgLineEdit"}});
    auto *selfSigned = new QCheckBox;
    selfSigned->setObjectName("certSelfSignedCheckBox");
    // Disabled because it only displays a value; the user cannot toggle it.
    selfSigned->setEnabled(false);
    certExt->addWidget(label("certSelfSignedLabel", tr("Self signed:")), 3, 0);
    certExt->addWidget(selfSigned, 3, 1);
    certLayout->addStretch(1);
    scroll->setWidget(contents);
    certTabLayout->addWidget(scroll);
    tabs->addTab(certificateTab, tr("Certificate"));

    // Time stamp tab.
    auto *timestampTab = new QWidget;
    timestampTab->setObjectName("timestampTab");
    auto *tsLayout = new QVBoxLayout(timestampTab);
    QGridLayout *tsGeneral = nullptr;
    QGridLayout *tsa = nullptr;
    tsLayout->addWidget(group("tsGeneralGroupBox", tr("General"), &tsGeneral));
    addRows(tsGeneral, {{"tsGenTimeLabel", tr("Generation time:"), "tsGenTimeLineEdit"}});
    tsLayout->addWidget(group("tsaGroupBox", tr("Time stamp authority"), &tsa));
    tsLayout->addStretch(1);
    tabs->addTab(timestampTab, tr("Time stamp"));

    // Validation tab.
    auto *verificationTab = new QWidget;
    verificationTab->setObjectName("verificationTab");
    auto *verifyLayout = new QVBoxLayout(verificationTab);
    auto *verifyLabel = new QLabel;
    verifyLabel->setObjectName("verifyLabel");
    verifyLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    verifyLabel->setWordWrap(false);
    // Set explicitly because the text is the HTML report of the evaluator, unlike the plain labels
    // made by label().
    verifyLabel->setTextFormat(Qt::RichText);
    verifyLayout->addWidget(verifyLabel);
    tabs->addTab(verificationTab, tr("Validation"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(QIcon(":/img/misc/close_24x24.png"), tr("Close"));
    close->setObjectName("closeButton");
    close->setIconSize(QSize(24, 24));
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // Gives null for a name that no field has, and the callers below use the result unchecked. A
    // field renamed above must be renamed here too.
    auto field = [this](const char *p_name) { return findChild<QLineEdit *>(p_name); };
    // An absent value leaves its field empty.
    auto fill = [&](const char *p_name, const std::optional<QString> &p_text) {
        if (p_text)
            field(p_name)->setText(*p_text);
    };
    // Filled before the type is looked at, so that even an unknown signature shows its filter
    // names.
    fill("sigFilterLineEdit", s.filter);
    fill("sigSubFilterLineEdit", s.subfilter);
    // Nothing more can be shown for type 0, so the tabs after the first are disabled. The slots
    // still have to be connected before this early return, or the Close button would do nothing.
    if (s.subfilterType == 0) {
        for (int i = 1; i < 4; ++i)
            tabs->setTabEnabled(i, false);
        field("sigTypeLineEdit")->setText(tr("Unknown signature"));
        tabs->setCurrentIndex(0);
        QMetaObject::connectSlotsByName(this);
        return;
    }
    // The dates count as different only for types 1 to 3 with both dates present. With type 2 and
    // times five seconds apart datesEqual is false and both are shown; with type 4 the same times
    // leave it true and the second is hidden.
    const bool compareDates = s.subfilterType >= 1 && s.subfilterType <= 3;
    const bool datesEqual = !(compareDates && s.sign_date && s.sign_date_from_signer_info
                              && *s.sign_date != *s.sign_date_from_signer_info);
    // Type 5 is tested first, so it keeps its own text even when has_timestamp is set.
    if (s.subfilterType == 5)
        field("sigTypeLineEdit")->setText(tr("Signed with time stamp"));
    else if (s.has_timestamp.value_or(false))
        field("sigTypeLineEdit")->setText(tr("Signed with certificate and time stamp"));
    else
        field("sigTypeLineEdit")->setText(tr("Signed with certificate"));
    QLabel *date2Label = findChild<QLabel *>("signDate2Label");
    if (s.sign_date) {
        field("signDateLineEdit")->setText(dateText(s.sign_date));
        // The second row appears only for a differing second date. When the signer info holds the
        // only date, the branch below moves it up into the first field.
        if (!s.sign_date_from_signer_info || datesEqual) {
            date2Label->hide();
            field("signDate2LineEdit")->hide();
        } else {
            field("signDate2LineEdit")->setText(dateText(s.sign_date_from_signer_info));
        }
    } else {
        date2Label->hide();
        field("signDate2LineEdit")->hide();
        if (s.sign_date_from_signer_info)
            field("signDateLineEdit")->setText(dateText(s.sign_date_from_signer_info));
    }
    fill("sigNameLineEdit", s.name);
    fill("sigLocationLineEdit", s.location);
    fill("sigReasonLineEdit", s.reason);
    fill("sigContactLineEdit", s.contact);

    // Tab numbers follow the order of the addTab() calls: 1 is the certificate, 2 the time stamp.
    // Adding a tab in between means changing these numbers and the loop for type 0.
    if (s.subfilterType == 5) {
        tabs->setTabEnabled(1, false);
    } else {
        addNameRows(issuer, s.cert_issuer_dn_obj, s.cert_issuer_dn);
        addNameRows(subject, s.cert_subject_dn_obj, s.cert_subject_dn);
        if (s.cert_valid_from)
            field("certValidFromLineEdit")->setText(dateText(s.cert_valid_from));
        if (s.cert_valid_until)
            field("certValidUntilLineEdit")->setText(dateText(s.cert_valid_until));
        if (s.cert_version)
            field("certVersionLineEdit")->setText(QString::number(*s.cert_version));
        fill("certSerialNrLineEdit", s.cert_serialnr);
        fill("certSigAlgLineEdit", s.cert_sig_alg_name);
        // An absent value shows as unticked, the same as a certificate known not to be
        // self-signed.
        selfSigned->setChecked(s.cert_self_signed.value_or(false));
    }
    // An absent flag counts as no time stamp, so the tab is disabled and its fields stay empty.
    const bool hasTimestamp = s.has_timestamp.value_or(false);
    tabs->setTabEnabled(2, hasTimestamp);
    if (hasTimestamp) {
        if (s.timestamp_gen_time)
            field("tsGenTimeLineEdit")->setText(dateText(s.timestamp_gen_time));
        addNameRows(tsa, s.timestamp_tsa_name_obj, s.timestamp_tsa_name);
    }
    VyPDFDigitalSignatureInfoAndVerificationEvaluator evaluator(&s);
    verifyLabel->setText(evaluator.htmlReport(false, true));
    // Every value shows from its start (setText leaves the cursor, and the
    // view, at its end); a date is short and shows whole.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->setCursorPosition(0);
    for (const char *name : {"signDateLineEdit", "signDate2LineEdit", "certValidFromLineEdit", "certValidUntilLineEdit",
                             "tsGenTimeLineEdit"}) {
        QLineEdit *edit = field(name);
        QStyleOptionFrame option;
        option.initFrom(edit);
        // The text, the edit's inner margins of 2 pixels each side and its cursor.
        const QSize text(edit->fontMetrics().horizontalAdvance(edit->text()) + 6, edit->fontMetrics().height());
        // A text 120 pixels wide asks for 126, and the style turns that into the width of the
        // whole edit. This runs after the fields are filled, since it measures their final text;
        // an empty field gets only the small allowance.
        edit->setMinimumWidth(edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit).width());
    }
    tabs->setCurrentIndex(0);
    QMetaObject::connectSlotsByName(this);
}

// Only the first show event counts. The zero timer lets it finish before onFirstShown() changes
// the size limits.
void VyPDFDigitalSignatureDetailsWidget::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    if (m_firstShown)
        return;
    m_firstShown = true;
    QTimer::singleShot(0, this, &VyPDFDigitalSignatureDetailsWidget::onFirstShown);
}

void VyPDFDigitalSignatureDetailsWidget::onFirstShown()
{
    // The constructor's minimum shapes only the first appearance; afterwards the window may be
    // made smaller, as far as its layouts allow.
    setMinimumSize(0, 0);
}

// Found by connectSlotsByName() through the button's object name, closeButton.
void VyPDFDigitalSignatureDetailsWidget::on_closeButton_clicked()
{
    closeHostTitlebarWindow(this);
}
