/*
 * Gathers reports of unsupported features from the PDF library and lists them in a small panel
 * over its parent. A report enters the feature map through the slot, and refresh then decides from
 * the map and the stored setting whether the panel is filled and shown or hidden. The close button
 * stores the user's choice, empties the map and runs refresh again, which hides the panel until
 * the next accepted report.
 */
#include "VyPDFUnsupportedFeatureNotificationWidget.h"

#include "VyPDFDocumentViewOverlayMessageWidget.h"
#include "VyPDFViewEnv.h"

#include "VyHelpers.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"
#include "VyStyleSheetLoader.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Read before a report is accepted and written by the close button; both must use the same key.
const char *const ShowKey = "msg_overlay/unsupported_feature_reporting/show";

bool reportingWanted()
{
    return vySettingBool(QLatin1String(ShowKey));
}

} // namespace

// The panel's form, built in code under the object names a designer form
// would give, so the close button reaches its slot by name.
struct VyPDFUnsupportedFeatureNotificationWidget::Ui
{
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *headlineLabel = nullptr;
    QPushButton *closeButton = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QLabel *featuresLabel = nullptr;
    QCheckBox *doNotShowAgainCheckBox = nullptr;

    // Object names must be set before the closing connectSlotsByName call, which matches them
    // against slots named on_<object>_<signal>.
    void setupUi(QWidget *panel)
    {
        if (panel->objectName().isEmpty())
            panel->setObjectName(QStringLiteral("VyPDFUnsupportedFeatureNotificationWidget"));
        panel->resize(350, 250);
        // Equal minimum and maximum sizes fix the panel at 350 by 250; placeInParent moves it
        // without choosing a size.
        panel->setMinimumSize(350, 250);
        panel->setMaximumSize(350, 250);
        panel->setWindowTitle(QString());
        verticalLayout = new QVBoxLayout(panel);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        horizontalLayout = new QHBoxLayout;
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        headlineLabel = new QLabel(panel);
        headlineLabel->setObjectName(QStringLiteral("headlineLabel"));
        headlineLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont headlineFont = headlineLabel->font();
        headlineFont.setPointSize(10);
        headlineFont.setBold(true);
        headlineFont.setWeight(75);
        headlineLabel->setFont(headlineFont);
        horizontalLayout->addWidget(headlineLabel);
        closeButton = new QPushButton(panel);
        closeButton->setObjectName(QStringLiteral("closeButton"));
        closeButton->setIcon(loadIcon(QStringLiteral(":/img/titlebar/close.svg")));
        closeButton->setText(QString());
        horizontalLayout->addWidget(closeButton);
        verticalLayout->addLayout(horizontalLayout);
        scrollArea = new QScrollArea(panel);
        scrollArea->setObjectName(QStringLiteral("scrollArea"));
        // The contents follow the width of the viewport, so the label can wrap its text and a long
        // list scrolls downwards.
        scrollArea->setWidgetResizable(true);
        scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        scrollAreaWidgetContents = new QWidget;
        scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
        scrollAreaWidgetContents->setGeometry(QRect(0, 0, 330, 173));
        verticalLayout_2 = new QVBoxLayout(scrollAreaWidgetContents);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        featuresLabel = new QLabel(scrollAreaWidgetContents);
        featuresLabel->setObjectName(QStringLiteral("featuresLabel"));
        featuresLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        QFont featuresFont = featuresLabel->font();
        featuresFont.setPointSize(9);
        featuresLabel->setFont(featuresFont);
        featuresLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        featuresLabel->setWordWrap(true);
        // Descriptions are shown literally, even if they contain something that looks like markup.
        featuresLabel->setTextFormat(Qt::PlainText);
        verticalLayout_2->addWidget(featuresLabel);
        // The contents widget was created without a parent; the scroll area takes ownership of it
        // here.
        scrollArea->setWidget(scrollAreaWidgetContents);
        verticalLayout->addWidget(scrollArea);
        doNotShowAgainCheckBox = new QCheckBox(panel);
        doNotShowAgainCheckBox->setObjectName(QStringLiteral("doNotShowAgainCheckBox"));
        verticalLayout->addWidget(doNotShowAgainCheckBox);

        headlineLabel->setText(VyPDFUnsupportedFeatureNotificationWidget::tr("Non supported features detected:"));
        featuresLabel->setText(QStringLiteral("..."));
        doNotShowAgainCheckBox->setText(VyPDFUnsupportedFeatureNotificationWidget::tr("Do not show again"));
        // Connects closeButton's clicked signal to on_closeButton_clicked. Renaming either one
        // breaks the link without a compile error.
        QMetaObject::connectSlotsByName(panel);
    }
};

VyPDFUnsupportedFeatureNotificationWidget::VyPDFUnsupportedFeatureNotificationWidget(QWidget *parent)
    : QWidget(parent), m_ui(new Ui)
{
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    m_ui->setupUi(this);
    setStyleSheet(loadStyleSheet(QStringLiteral(":style/msg_overlay/unsup_feature_widget.qss")));
    vyDecorateOverlayPanel(this, m_ui->scrollArea, m_ui->scrollAreaWidgetContents);
    // The map is still empty here, so this call hides the panel until a first report arrives.
    refresh();
    connect(VyPDFLibrary::instance(), &VyPDFLibrary::sUnsupportedFeatureReported, this,
            &VyPDFUnsupportedFeatureNotificationWidget::onUnsupportedFeatueReported);
}

VyPDFUnsupportedFeatureNotificationWidget::~VyPDFUnsupportedFeatureNotificationWidget()
{
    // Frees only the struct of pointers; the widgets in it belong to the panel's Qt object tree.
    delete m_ui;
}

QLabel *VyPDFUnsupportedFeatureNotificationWidget::featuresLabel() const
{
    return m_ui->featuresLabel;
}

QCheckBox *VyPDFUnsupportedFeatureNotificationWidget::doNotShowAgainCheckBox() const
{
    return m_ui->doNotShowAgainCheckBox;
}

QPushButton *VyPDFUnsupportedFeatureNotificationWidget::closeButton() const
{
    return m_ui->closeButton;
}

void VyPDFUnsupportedFeatureNotificationWidget::onUnsupportedFeatueReported(int p_featureType,
                                                                            QString p_featureDescription,
                                                                            bool p_isKnownFeature)
{
    // Unknown features are dropped, and while reporting is switched off nothing is collected for
    // later.
    if (!p_isKnownFeature || !reportingWanted())
        return;
    // The type is the key, so a feature reported again, by the same or another document, replaces
    // its text instead of adding a line.
    m_features.insert(p_featureType, p_featureDescription);
    refresh();
}

void VyPDFUnsupportedFeatureNotificationWidget::refresh()
{
    if (m_features.isEmpty() || !reportingWanted()) {
        hide();
        return;
    }
    setVisible(true);
    // Siblings created later would otherwise cover the panel, which is an ordinary child widget
    // and not a window.
    raise();
    placeInParent();
    QString text;
    // QMap iterates in ascending key order, so the lines are sorted by feature type and not by
    // time of arrival.
    for (const QString &description : m_features)
        text += description + QLatin1Char('\n');
    m_ui->featuresLabel->setText(text);
    // The box is cleared each time the panel is filled, also when a further report arrives while
    // it is open.
    m_ui->doNotShowAgainCheckBox->setChecked(false);
}

void VyPDFUnsupportedFeatureNotificationWidget::placeInParent()
{
    // Keeps 10 pixels from the left and bottom edges: in a parent 800 high the panel of 250 starts
    // at 800 - 250 - 10 = 540. The position is relative to the parent and has to be set again when
    // the parent's height changes.
    if (QWidget *parent = parentWidget())
        setGeometry(10, parent->height() - height() - 10, width(), height());
}

void VyPDFUnsupportedFeatureNotificationWidget::on_closeButton_clicked()
{
    // The setting says whether to show, so the box is stored inverted: ticked writes false,
    // unticked writes true.
    vyAppSettings()->setValue(QLatin1String(ShowKey), !m_ui->doNotShowAgainCheckBox->isChecked());
    // Emptying the map is what makes refresh hide the panel, whatever the setting says. Features
    // seen so far are forgotten and appear again only if reported anew.
    m_features.clear();
    refresh();
}
