/*
 * Paints a start-up form into a splash window and keeps its loading line current. The form is a
 * separate widget whose labels hold the texts; the splash window renders it afresh each time its
 * contents are drawn. Changing a label therefore shows only after the splash window is redrawn,
 * which its own message and text methods trigger. The progress reporter sits on top: each report
 * builds a prefix with dots and sends it down the same path.
 */
#include "VySplashScreen.h"

#include "VyProductLinks.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTime>

namespace {

// p_pointSize 0 keeps the default font size and weight.
QLabel *makeLabel(QWidget *p_parent, const QString &p_name, const QRect &p_geometry, const QString &p_styleSheet,
                  int p_indent, int p_pointSize = 0, int p_weight = QFont::Normal)
{
    auto *label = new QLabel(p_parent);
    label->setObjectName(p_name);
    label->setGeometry(p_geometry);
    label->setStyleSheet(p_styleSheet);
    label->setIndent(p_indent);
    QFont font = label->font();
    font.setStyleStrategy(QFont::PreferAntialias);
    // The weight counts only together with a point size; with size 0 a passed weight has no
    // effect.
    if (p_pointSize > 0) {
        font.setPointSize(p_pointSize);
        font.setWeight(p_weight);
    }
    label->setFont(font);
    return label;
}

} // namespace

VySplashWidget::VySplashWidget(QWidget *p_parent) : QWidget(p_parent)
{
    setObjectName(QStringLiteral("VySplashWidget"));
    // The splash pixmap takes its size from here, and the label rectangles below are laid out for
    // it.
    setFixedSize(550, 385);
    setAutoFillBackground(false);
    setStyleSheet(QString());
    setWindowTitle(QString());

    // Created bottom to top, which is their stacking order.
    auto *bgImage = new QLabel(this);
    bgImage->setObjectName(QStringLiteral("bgImage"));
    bgImage->setGeometry(0, 0, 550, 385);
    bgImage->setPixmap(QPixmap(QStringLiteral(":img/splash/splash_pdfquillmark.png")));

    m_loadingInfoLabel = makeLabel(this, QStringLiteral("loadingInfoLabel"), QRect(0, 354, 550, 31),
                                   QStringLiteral("color: #2B4087;"), 10);
    m_loadingInfoLabel->setText(tr("Loading ..."));

    m_appTitleLabel = makeLabel(this, QStringLiteral("appTitleLabel"), QRect(0, 130, 550, 50),
                                QStringLiteral("color: #F28943;"), 8, 25, QFont::Bold);

    m_appVersionLabel = makeLabel(this, QStringLiteral("appVersionLabel"), QRect(0, 180, 550, 20),
                                  QStringLiteral("color: #CE6135;"), 10, 10, QFont::Normal);

    m_rightsLabel = makeLabel(this, QStringLiteral("rightsLabel"), QRect(0, 320, 350, 31),
                              QStringLiteral("color: #BC6847;"), 10);

    m_websiteLabel = makeLabel(this, QStringLiteral("websiteLabel"), QRect(350, 320, 200, 31),
                               QStringLiteral("color: #2B4087;"), 10);
    m_websiteLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_websiteLabel->setOpenExternalLinks(false);
    m_websiteLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    m_websiteLabel->setTextFormat(Qt::RichText);

    // Needs all the labels, so it comes last.
    updateTexts();
}

void VySplashWidget::updateTexts()
{
    m_appTitleLabel->setText(VyProductInfo::productTitle());
    m_appVersionLabel->setText(tr("Version") + QLatin1Char(' ') + VyProductInfo::versionNumber()
                               + VyProductInfo::architectureText());
    // One arg call fills both markers in a single pass, so an escape such as "%20" in the address
    // is not taken for a marker, as it could be with chained calls.
    m_websiteLabel->setText(
            QStringLiteral("<a href=\"%2\">%1</a>")
                    .arg(tr("Product website"), VyProductLinks::instance().linksForCurrentLanguage().productSite));
    m_rightsLabel->setText(VyProductInfo::rightsNotice());
}

void VySplashWidget::setLoadingMessage(const QString &p_text)
{
    m_loadingInfoLabel->setText(p_text);
}

QString VySplashWidget::loadingMessage() const
{
    return m_loadingInfoLabel->text();
}

// The form has no parent, so it doesn't appear as a child of the splash window and the destructor
// must delete it.
VySplashScreen::VySplashScreen() : QSplashScreen(), m_widget(new VySplashWidget())
{
    setCursor(Qt::BusyCursor);
    QPixmap pixmap(m_widget->size());
    pixmap.fill(Qt::white);
    setPixmap(pixmap);
}

VySplashScreen::~VySplashScreen()
{
    delete m_widget;
}

void VySplashScreen::showLoadingMessage(const QString &p_text)
{
    m_widget->setLoadingMessage(p_text);
    // Draws at once, because start-up steps can block the event loop for long.
    repaint();
}

QString VySplashScreen::loadingMessage() const
{
    return m_widget->loadingMessage();
}

void VySplashScreen::updateTexts()
{
    m_widget->updateTexts();
    update();
}

VySplashWidget *VySplashScreen::splashWidget() const
{
    return m_widget;
}

void VySplashScreen::drawContents(QPainter *p_painter)
{
    QSplashScreen::drawContents(p_painter);
    // Renders labels and background without the form ever being shown.
    m_widget->render(p_painter, QPoint(0, 0), QRegion(),
                     QWidget::RenderFlags(QWidget::DrawWindowBackground | QWidget::DrawChildren));
}

void VySplashScreen::mousePressEvent(QMouseEvent *p_event)
{
    // Clicking must not hide the splash screen while the program starts.
    p_event->accept();
}

VySplashProgressReporting::VySplashProgressReporting(VySplashScreen *p_splash, const QString &p_prefix)
    : VyProgressReportInterface(-1), m_splash(p_splash), m_prefix(p_prefix)
{
    setThrottling(true, QTime(0, 0).addMSecs(IntervalMs));
}

void VySplashProgressReporting::report()
{
    // Start-up may run without a splash screen; the dots then stay unchanged.
    if (!m_splash)
        return;
    // Starting from three dots, successive reports show 4, 0, 1, 2, 3, 4 and again 0 dots.
    m_dots.append(QLatin1Char('.'));
    if (m_dots.size() > 4)
        m_dots.clear();
    m_splash->showLoadingMessage(m_prefix + QLatin1Char(' ') + m_dots);
    // Other event handlers can run in here, before the long step that reported goes on.
    QCoreApplication::processEvents();
}

QString VySplashProgressReporting::dots() const
{
    return m_dots;
}
