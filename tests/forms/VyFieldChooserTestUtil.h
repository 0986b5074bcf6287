#pragma once

// Answers the modal field chooser (VyPDFAcroFormFieldSelectionWidget::
// selectFields) from the event loop once it shows.

#include "VyPDFAcroFormFieldSelectionWidget.h"

#include "VyCustomTitlebarWindow.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

inline QTreeWidgetItem *itemNamed(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

inline void onNextChooser(const std::function<void(VyPDFAcroFormFieldSelectionWidget *)> &action)
{
    QTimer::singleShot(0, [action]() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<VyCustomTitlebarWindow *>(w))
                if (auto *chooser = qobject_cast<VyPDFAcroFormFieldSelectionWidget *>(window->centralWidget()))
                    if (window->isVisible()) {
                        action(chooser);
                        return;
                    }
    });
}
