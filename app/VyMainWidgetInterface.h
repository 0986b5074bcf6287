#pragma once

class QKeySequence;
class QWidget;

// What the application object needs of the main widget, which the main
// window library above implements: VyApplication::findMainWindow finds the
// main widget through it among the top-level windows, and the application's
// shortcut filter hands it the key sequences typed in its window.
class VyMainWidgetInterface
{
public:
    virtual ~VyMainWidgetInterface();

    // The title-bar window that shows this main widget; null while it sits
    // in no such window.
    virtual QWidget *mainWindow() const = 0;
    // Runs the command whose action carries the shortcut; false when none does.
    virtual bool triggerShortcut(const QKeySequence &p_sequence) = 0;
};
