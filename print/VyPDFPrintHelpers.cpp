#include "VyPDFPrintHelpers.h"

#include "VyApplication.h"
#include "VyCustomTitlebarWindow.h"
#include "VyGeometry.h"
#include "VyHelpers.h"
#include "VyPDFConversionUtils.h"
#include "VyPDFPrintPagePlacement.h"
#include "VySettings.h"

#include <QEventLoop>
#include <QPainter>
#include <QPointer>

#include <cmath>

VySettings *printSettingsStore()
{
    VyApplication *application = VyApplication::instance();
    return application ? application->settings() : nullptr;
}

int printLengthUnit()
{
    VySettings *settings = printSettingsStore();
    const int unit = settings ? settings->value(QStringLiteral("measure/unit")).toInt() : VyLengthUnitCentimeter;
    return unit >= 0 && unit < VyLengthUnitCount ? unit : VyLengthUnitCentimeter;
}

QString printSizeText(const QSizeF &p_sizePts)
{
    const int unit = printLengthUnit();
    return QStringLiteral("%1 %3 x %2 %3")
            .arg(formatNumber(convertLength(p_sizePts.width(), VyLengthUnitPoint, unit), 'h', 2),
                 formatNumber(convertLength(p_sizePts.height(), VyLengthUnitPoint, unit), 'h', 2),
                 lengthUnitName(unit));
}

VyCustomTitlebarWindow *createPrintWindow(QWidget *p_parent)
{
    auto *window = new VyCustomTitlebarWindow(p_parent);
    window->titlebar()->setMaximizeButtonVisible(false);
    window->titlebar()->setIconMenuButtonVisible(false);
    window->titlebar()->setFullscreenButtonVisible(false);
    window->setResizeable(false);
    window->setWindowModality(Qt::ApplicationModal);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

void execPrintWindow(VyCustomTitlebarWindow *p_window, QWidget *p_central, const QString &p_title,
                     const std::function<void()> &p_afterShow)
{
    QPointer<VyCustomTitlebarWindow> window(p_window);
    window->setCentralWidget(p_central);
    window->setWindowTitle(p_title);
    QEventLoop loop;
    QObject::connect(window, &VyResizeableTitlebarlessWindow::sClosing, &loop, [&loop, window](bool &p_prevent) {
        if (!p_prevent && window && window->canClose())
            loop.quit();
    });
    window->show();
    centerOnScreen(window);
    if (p_afterShow)
        p_afterShow();
    loop.exec();
}

VyCustomTitlebarWindow *hostPrintWindow(QWidget *p_widget)
{
    return p_widget ? qobject_cast<VyCustomTitlebarWindow *>(p_widget->parentWidget()) : nullptr;
}

void closeHostPrintWindow(QWidget *p_widget)
{
    if (VyCustomTitlebarWindow *host = hostPrintWindow(p_widget))
        host->close();
    else if (p_widget)
        p_widget->close();
}

void drawPrintMarginBands(QPainter *p_painter, const QSizeF &p_portraitPaper, const QMarginsF &p_margins,
                          bool p_landscape)
{
    const auto isZero = [](double p_value) { return std::fabs(p_value) <= 1e-12; };
    if (isZero(p_margins.left()) && isZero(p_margins.top()) && isZero(p_margins.right()) && isZero(p_margins.bottom()))
        return;
    const QMarginsF margins = clampMarginsToSize(p_margins, p_portraitPaper);
    QRectF paper(QPointF(0, 0), p_portraitPaper);
    QRectF inner = paper.marginsRemoved(margins);
    if (p_landscape) {
        inner = turnPortraitRectToLandscape(inner, paper.width());
        paper = QRectF(0, 0, paper.height(), paper.width());
    }
    const double w = paper.width();
    const double h = paper.height();
    const bool left = inner.left() != 0.0;
    const bool top = inner.top() != 0.0;
    const bool right = w - inner.right() != 0.0;
    const bool bottom = h - inner.bottom() != 0.0;

    const QColor band(255, 200, 150, 150);
    if (left)
        p_painter->fillRect(QRectF(0, 0, inner.left(), h), band);
    if (right)
        p_painter->fillRect(QRectF(inner.right(), 0, w - inner.right(), h), band);
    if (top)
        p_painter->fillRect(QRectF(0, 0, w, inner.top()), band);
    if (bottom)
        p_painter->fillRect(QRectF(0, inner.bottom(), w, h - inner.bottom()), band);

    p_painter->setPen(QPen(QBrush(Qt::gray), 1.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    if (left)
        p_painter->drawLine(int(inner.left()), 0, int(inner.left()), int(h));
    if (right)
        p_painter->drawLine(int(inner.right()), 0, int(inner.right()), int(h));
    if (top)
        p_painter->drawLine(0, int(inner.top()), int(w), int(inner.top()));
    if (bottom)
        p_painter->drawLine(0, int(inner.bottom()), int(w), int(inner.bottom()));
}
