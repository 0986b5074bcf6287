#pragma once

// Texts a window shows cut: the visible labels, line edits, combo boxes (the
// text shown closed) and spin boxes below a widget whose text needs more room
// than they have.

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QWidget>

// One entry per cut text: "text (object name): needed > had".
inline QStringList vyCutTexts(QWidget *p_root)
{
    QStringList cut;
    const auto note = [&cut](const QWidget *p_widget, const QString &p_text, int p_needed, int p_had) {
        if (p_needed > p_had)
            cut << QStringLiteral("%1 (%2): %3 > %4").arg(p_text, p_widget->objectName()).arg(p_needed).arg(p_had);
    };
    for (QLabel *label : p_root->findChildren<QLabel *>()) {
        // A wrapped or rich text lays itself out.
        if (!label->isVisibleTo(p_root) || label->wordWrap() || label->text().isEmpty()
            || label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()))
            continue;
        note(label, label->text(), label->sizeHint().width(), label->width());
    }
    for (QLineEdit *edit : p_root->findChildren<QLineEdit *>()) {
        // The field of a combo or spin box is measured with its box.
        if (!edit->isVisibleTo(p_root) || edit->text().isEmpty() || qobject_cast<QComboBox *>(edit->parentWidget())
            || qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
            continue;
        // The inner margins of 2 pixels each side.
        note(edit, edit->text(), edit->fontMetrics().horizontalAdvance(edit->text()), edit->contentsRect().width() - 4);
    }
    for (QComboBox *box : p_root->findChildren<QComboBox *>()) {
        if (!box->isVisibleTo(p_root))
            continue;
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        const QRect field =
                box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        // The text the closed box shows (its list may be wider).
        note(box, box->currentText(), box->fontMetrics().horizontalAdvance(box->currentText()), field.width());
    }
    for (QAbstractSpinBox *box : p_root->findChildren<QAbstractSpinBox *>()) {
        const auto *edit = box->findChild<QLineEdit *>();
        if (!box->isVisibleTo(p_root) || !edit)
            continue;
        note(box, box->text(), edit->fontMetrics().horizontalAdvance(box->text()), edit->contentsRect().width() - 4);
    }
    return cut;
}
