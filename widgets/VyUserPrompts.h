#pragma once

#include "VyMessageBox.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The questions commands and the main widget ask the user: message boxes,
// choices, text input and the file dialogs. Each goes through a replaceable
// function, so that a test (or a scripted run) answers without a user; the
// defaults show the widget kit's boxes and the standard file dialogs.
namespace VyUserPrompts {

struct Functions
{
    std::function<int(QWidget *p_parent, const QString &p_title, const QString &p_text, int p_buttons, int p_icon,
                      const QSize &p_size, bool p_scrollable, Qt::TextFormat p_format)>
            message;
    std::function<VyMessageChoiceResult(QWidget *p_parent, const QString &p_title, const QString &p_text,
                                        const QStringList &p_choices, int p_preselected, Qt::TextFormat p_format,
                                        bool p_listMode)>
            choice;
    std::function<VyMessageInputResult(QWidget *p_parent, const QString &p_title, const QString &p_text,
                                       const QString &p_initialText, Qt::TextFormat p_format, bool p_password)>
            input;
    // Null list or string when the dialog was cancelled.
    std::function<QStringList(QWidget *p_parent, const QString &p_caption, const QString &p_dir,
                              const QString &p_filter)>
            openFileNames;
    // One file; p_selectedFilter (may be null) preselects a filter and gets
    // the chosen one. Empty when the dialog was cancelled.
    std::function<QString(QWidget *p_parent, const QString &p_caption, const QString &p_dir, const QString &p_filter,
                          QString *p_selectedFilter)>
            openFileName;
    // p_selectedFilter as for openFileName.
    std::function<QString(QWidget *p_parent, const QString &p_caption, const QString &p_dir, const QString &p_filter,
                          QString *p_selectedFilter)>
            saveFileName;
};

// The functions in use; replace members to answer differently.
Functions &functions();
// Puts the default functions back.
void reset();

int message(QWidget *p_parent, const QString &p_title, const QString &p_text, int p_buttons, int p_icon,
            const QSize &p_size = QSize(0, 0), bool p_scrollable = false, Qt::TextFormat p_format = Qt::PlainText);
// An error or warning with one OK button, title "Error" or "Warning".
void error(QWidget *p_parent, const QString &p_text);
void warning(QWidget *p_parent, const QString &p_text);
VyMessageChoiceResult choice(QWidget *p_parent, const QString &p_title, const QString &p_text,
                             const QStringList &p_choices, int p_preselected, Qt::TextFormat p_format, bool p_listMode);
VyMessageInputResult input(QWidget *p_parent, const QString &p_title, const QString &p_text,
                           const QString &p_initialText, Qt::TextFormat p_format, bool p_password);
QStringList openFileNames(QWidget *p_parent, const QString &p_caption, const QString &p_dir, const QString &p_filter);
QString openFileName(QWidget *p_parent, const QString &p_caption, const QString &p_dir, const QString &p_filter,
                     QString *p_selectedFilter = nullptr);
QString saveFileName(QWidget *p_parent, const QString &p_caption, const QString &p_dir, const QString &p_filter,
                     QString *p_selectedFilter = nullptr);

} // namespace VyUserPrompts
