/*
 * Builds the about box in code: the constructor creates the labels, the button and their layouts,
 * and updateTexts() then fills in the wording, the links and the shortcut. The Close button
 * reaches its slot through its object name, not through an explicit connect. Closing looks up the
 * parent chain for a title-bar window and falls back on the widget itself.
 */
#include "VyAboutWidget.h"

#include "VyCustomTitlebarWindow.h"
#include "VyProductLinks.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

VyAboutWidget::VyAboutWidget(QWidget *p_parent) : QWidget(p_parent)
{
    setObjectName(QStringLiteral("VyAboutWidget"));
    resize(438, 250);
    setMinimumSize(400, 250);

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    auto *gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("iconLabel"));
    m_iconLabel->setFixedSize(128, 128);
    m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/img/Icon_128x128.png")));
    // The picture is scaled to the fixed 128 x 128 label, whatever its own size.
    m_iconLabel->setScaledContents(true);
    // The icon spans rows 0 to 3 of the left column, beside the name, version, links and the
    // spacer in row 3.
    gridLayout->addWidget(m_iconLabel, 0, 0, 4, 1, Qt::AlignHCenter);

    m_appNameLabel = new QLabel(this);
    m_appNameLabel->setObjectName(QStringLiteral("appNameLabel"));
    QFont nameFont = m_appNameLabel->font();
    nameFont.setPointSize(20);
    nameFont.setBold(true);
    // Sets the same font property as setBold(), so this later call decides the weight.
    nameFont.setWeight(75);
    m_appNameLabel->setFont(nameFont);
    m_appNameLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    gridLayout->addWidget(m_appNameLabel, 0, 1);

    m_versionLabel = new QLabel(this);
    m_versionLabel->setObjectName(QStringLiteral("versionLabel"));
    gridLayout->addWidget(m_versionLabel, 1, 1);

    m_websiteLabel = new QLabel(this);
    m_websiteLabel->setObjectName(QStringLiteral("websiteLabel"));
    m_websiteLabel->setTextFormat(Qt::RichText);
    // The label opens clicked links itself, so no slot for linkActivated is needed.
    m_websiteLabel->setOpenExternalLinks(true);
    m_websiteLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    gridLayout->addWidget(m_websiteLabel, 2, 1);

    // Takes up the spare height, so the three text rows stay together at the top beside the icon.
    gridLayout->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 1);
    verticalLayout->addLayout(gridLayout);

    verticalLayout->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_extraLabel = new QLabel(this);
    m_extraLabel->setObjectName(QStringLiteral("extraLabel"));
    verticalLayout->addWidget(m_extraLabel);

    m_rightsLabel = new QLabel(this);
    m_rightsLabel->setObjectName(QStringLiteral("rightsLabel"));
    m_rightsLabel->setWordWrap(true);
    verticalLayout->addWidget(m_rightsLabel);

    auto *horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_closeButton = new QPushButton(this);
    // This name is part of the connection: it must match the middle of on_closeButton_clicked.
    // Renaming either one breaks the button without a compile error.
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setIcon(QIcon(QStringLiteral(":/img/misc/close_24x24.png")));
    m_closeButton->setIconSize(QSize(24, 24));
    m_closeButton->setDefault(true);
    horizontalLayout->addWidget(m_closeButton);
    verticalLayout->addLayout(horizontalLayout);

    // Connects on_closeButton_clicked by name, as a designer form would.
    QMetaObject::connectSlotsByName(this);

    // Must come last, as it writes to labels and a button created above.
    updateTexts();
}

void VyAboutWidget::updateTexts()
{
    const VyProductLinks::LinkSet links = VyProductLinks::instance().linksForCurrentLanguage();

    m_closeButton->setText(tr("Close"));
    // Set after the text, because QAbstractButton::setText() replaces the shortcut. A translation
    // of "Esc" must still be a key name that QKeySequence can parse.
    m_closeButton->setShortcut(QKeySequence(tr("Esc")));

    m_appNameLabel->setText(VyProductInfo::productTitle());
    m_versionLabel->setText(tr("Version") + QLatin1Char(' ') + VyProductInfo::versionNumber()
                            + VyProductInfo::architectureText());
    // After the heading %1, the arguments come in pairs of link text and address: %2 is shown and
    // %3 is its target. The single arg() call with all strings replaces them in one pass, so a
    // "%20" inside an address is not taken for a placeholder.
    m_websiteLabel->setText(
            QStringLiteral("%1:&nbsp;&nbsp;&nbsp;<a href=\"%3\">%2</a>&nbsp;&nbsp;&nbsp;<a href=\"%5\">%4</a>"
                           "&nbsp;&nbsp;&nbsp;<a href=\"%7\">%6</a>")
                    .arg(tr("Websites"), tr("Product"), links.productSite, tr("Developer"), links.developerSite,
                         tr("Publisher"), links.publisherSite));
    m_extraLabel->setText(QStringLiteral("%1: %2").arg(tr("Sole distributor"), VyProductInfo::distributorName()));
    m_rightsLabel->setText(VyProductInfo::rightsNotice());
    setWindowTitle(QString());
}

void VyAboutWidget::on_closeButton_clicked()
{
    // Hosted in a title-bar window (directly or inside its content area), the
    // whole window closes.
    for (QWidget *host = parentWidget(); host; host = host->parentWidget()) {
        // The nearest title-bar window wins, and the search stops there.
        if (auto *window = qobject_cast<VyCustomTitlebarWindow *>(host)) {
            window->close();
            return;
        }
    }
    // Reached without such a window above. close() only hides the widget unless it is set to
    // delete itself on close.
    close();
}
