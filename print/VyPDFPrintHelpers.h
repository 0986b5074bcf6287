#pragma once

#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;
class QWidget;
class VyCustomTitlebarWindow;
class VySettings;

// The application's settings store; null without one.
VySettings *printSettingsStore();
// The user's length unit ("measure/unit"), centimetres without a store.
int printLengthUnit();
// "%1 %3 x %2 %3": a size in points shown in the user's length unit.
QString printSizeText(const QSizeF &p_sizePts);

// A title-bar window for the print windows: no maximize, icon-menu or
// full-screen button, not resizeable, application-modal, deleted when closed.
VyCustomTitlebarWindow *createPrintWindow(QWidget *p_parent);

// Puts p_central into the window under the title, shows it centred on the
// screen and waits in a local event loop until it closes. A close that the
// window refuses (its close button is disabled, or a receiver of sClosing
// prevents it) does not end the wait.
// p_afterShow runs once the window shows, before the wait.
void execPrintWindow(VyCustomTitlebarWindow *p_window, QWidget *p_central, const QString &p_title,
                     const std::function<void()> &p_afterShow = nullptr);

// The host title-bar window of a widget put into one, else null.
VyCustomTitlebarWindow *hostPrintWindow(QWidget *p_widget);
// Closes the widget's host window, or the widget itself without one.
void closeHostPrintWindow(QWidget *p_widget);

// Draws the margins a sheet leaves unprinted over a drawing of the sheet:
// translucent orange bands and grey dashed lines along the print area's
// edges, on the sides whose margin is not 0. The paper size and margins are
// given for portrait paper in the drawing's pixels; with p_landscape the
// sheet is turned as the print placement turns it. Nothing when all margins
// are 0.
void drawPrintMarginBands(QPainter *p_painter, const QSizeF &p_portraitPaper, const QMarginsF &p_margins,
                          bool p_landscape);
