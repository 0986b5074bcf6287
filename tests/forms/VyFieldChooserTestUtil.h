#pragma once

// Answers the modal field chooser (VyPDFAcroFormFieldSelectionWidget::
// selectFields) from the event loop once it shows.

#include "VyPDFAcroFormFieldSelectionWidget.h"
#include "VyTestModalAnswers.h"

#include <QTreeWidget>

#include <functional>

inline QTreeWidgetItem *itemNamed(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

inline void onNextChooser(const std::function<void(VyPDFAcroFormFieldSelectionWidget *)> &action)
{
    vyWhenOpen<VyPDFAcroFormFieldSelectionWidget>(vyOpenWindowContent<VyPDFAcroFormFieldSelectionWidget>, action);
}
