/*
 * Puts questions to the user through one shared table of replaceable functions. Each asking
 * function looks up its entry at the time of the call, so a replacement counts from the next
 * question on, and an entry left empty gives a default answer instead of a dialog. Errors and
 * warnings are sent through message, so replacing that one entry covers them too. The table starts
 * out with the defaults built here, and reset assigns them again.
 */
#include "VyUserPrompts.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace {

VyUserPrompts::Functions defaultFunctions()
{
    VyUserPrompts::Functions f;
    // A std::function carries no default arguments, so these lambdas take and pass on every value;
    // the defaults for size, scrolling and format are filled in by the declaration of message().
    f.message = [](QWidget *p_parent, const QString &p_title, const QString &p_text, int p_buttons, int p_icon,
                   const QSize &p_size, bool p_scrollable, Qt::TextFormat p_format) {
        return VyMessageBox::exec(p_parent, p_title, p_text, p_buttons, p_icon, p_size, p_scrollable, p_format);
    };
    f.choice = [](QWidget *p_parent, const QString &p_title, const QString &p_text, const QStringList &p_choices,
                  int p_preselected, Qt::TextFormat p_format, bool p_listMode) {
        return VyMessageChoiceBox::exec(p_parent, p_title, p_text, p_choices, p_preselected, p_format, p_listMode);
    };
    f.input = [](QWidget *p_parent, const QString &p_title, const QString &p_text, const QString &p_initialText,
                 Qt::TextFormat p_format, bool p_password) {
        // The literal arguments have no counterpart in the input signature, so callers cannot
        // choose them and a replacement function does not receive them.
        return VyMessageInputBox::exec(p_parent, p_title, p_text, p_initialText, false, 3, -1, p_format, p_password,
                                       false);
    };
    f.openFileNames = [](QWidget *p_parent, const QString &p_caption, const QString &p_dir, const QString &p_filter) {
        return QFileDialog::getOpenFileNames(p_parent, p_caption, p_dir, p_filter);
    };
    f.openFileName = [](QWidget *p_parent, const QString &p_caption, const QString &p_dir, const QString &p_filter,
                        QString *p_selectedFilter) {
        return QFileDialog::getOpenFileName(p_parent, p_caption, p_dir, p_filter, p_selectedFilter);
    };
    f.saveFileName = [](QWidget *p_parent, const QString &p_caption, const QString &p_dir, const QString &p_filter,
                        QString *p_selectedFilter) {
        return QFileDialog::getSaveFileName(p_parent, p_caption, p_dir, p_filter, p_selectedFilter);
    };
    return f;
}

} // namespace

namespace VyUserPrompts {

// Built on the first call, so it can be used during static initialisation elsewhere. The reference
// leads to the shared table itself: assigning to functions().message changes the answer for all
// callers.
Functions &functions()
{
    static Functions current = defaultFunctions();
    return current;
}

void reset()
{
    // Overwrites the whole table, so every replaced member is lost, not just one. The table object
    // stays the same, and references obtained earlier remain valid.
    functions() = defaultFunctions();
}

int message(QWidget *p_parent, const QString &p_title, const QString &p_text, int p_buttons, int p_icon,
            const QSize &p_size, bool p_scrollable, Qt::TextFormat p_format)
{
    // This refers to the entry in the table, not to a copy, so a function must not replace its own
    // entry or call reset while it is running.
    const auto &f = functions().message;
    // Calling an empty std::function would throw, hence the test here and in the functions below;
    // 0 is the answer when no function is set.
    return f ? f(p_parent, p_title, p_text, p_buttons, p_icon, p_size, p_scrollable, p_format) : 0;
}

void error(QWidget *p_parent, const QString &p_text)
{
    // The button pressed is not reported back. Size, scrolling and format keep their declared
    // defaults, so the text is passed as Qt::PlainText.
    message(p_parent, QCoreApplication::translate("VyUserPrompts", "Error"), p_text, VyMessageBox::Ok,
            VyMessageBox::Error);
}

void warning(QWidget *p_parent, const QString &p_text)
{
    message(p_parent, QCoreApplication::translate("VyUserPrompts", "Warning"), p_text, VyMessageBox::Ok,
            VyMessageBox::Warning);
}

VyMessageChoiceResult choice(QWidget *p_parent, const QString &p_title, const QString &p_text,
                             const QStringList &p_choices, int p_preselected, Qt::TextFormat p_format, bool p_listMode)
{
    const auto &f = functions().choice;
    return f ? f(p_parent, p_title, p_text, p_choices, p_preselected, p_format, p_listMode) : VyMessageChoiceResult();
}

VyMessageInputResult input(QWidget *p_parent, const QString &p_title, const QString &p_text,
                           const QString &p_initialText, Qt::TextFormat p_format, bool p_password)
{
    const auto &f = functions().input;
    return f ? f(p_parent, p_title, p_text, p_initialText, p_format, p_password) : VyMessageInputResult();
}

QStringList openFileNames(QWidget *p_parent, const QString &p_caption, const QString &p_dir, const QString &p_filter)
{
    const auto &f = functions().openFileNames;
    // Without a function the caller gets an empty list, as after a cancelled dialog, and needs no
    // extra case for it.
    return f ? f(p_parent, p_caption, p_dir, p_filter) : QStringList();
}

QString openFileName(QWidget *p_parent, const QString &p_caption, const QString &p_dir, const QString &p_filter,
                     QString *p_selectedFilter)
{
    const auto &f = functions().openFileName;
    // If no function is set, the string behind p_selectedFilter is left as the caller filled it.
    return f ? f(p_parent, p_caption, p_dir, p_filter, p_selectedFilter) : QString();
}

QString saveFileName(QWidget *p_parent, const QString &p_caption, const QString &p_dir, const QString &p_filter,
                     QString *p_selectedFilter)
{
    const auto &f = functions().saveFileName;
    return f ? f(p_parent, p_caption, p_dir, p_filter, p_selectedFilter) : QString();
}

} // namespace VyUserPrompts
