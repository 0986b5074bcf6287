/*
 * Lets the user edit a script in a modal window and hands the text back on OK alone. editScript()
 * creates window and editor, waits for the window to close and then reads m_cancelled, which
 * starts out true and is cleared by the OK slot, so closing the window by its title bar counts as
 * a cancel. Both button slots record the outcome before they close the window.
 */
#include "VyPDFJavaScriptCodeEditWidget.h"

#include "QCodeEditor.h"
#include "VyJavaScriptHighlighter.h"

#include "VyCustomTitlebarWindow.h"
#include "VyHelpers.h"
#include "VyPDFLibrary.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

VyPDFJavaScriptCodeEditWidget::VyPDFJavaScriptCodeEditWidget(QWidget *p_parent, const QString &p_script)
    : QWidget(p_parent)
{
    // This minimum holds for the first show; onFirstShown() lifts it so that the window can then
    // be made smaller.
    setMinimumSize(800, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    m_editor = new QCodeEditor(this);
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_highlighter = new VyJavaScriptHighlighter(m_editor->document());
    m_editor->setPlainText(p_script);
    layout->addWidget(m_editor);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addStretch(1);
    m_okButton = new QPushButton(loadIcon(QStringLiteral(":img/misc/checkbox_tick.svg")), tr("OK"), this);
    m_okButton->setIconSize(QSize(24, 24));
    m_okButton->setEnabled(false);
    m_cancelButton = new QPushButton(loadIcon(QStringLiteral(":img/misc/close.svg")), tr("Cancel"), this);
    m_cancelButton->setIconSize(QSize(24, 24));
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
    // Connected after setPlainText(), so loading the script does not enable OK. Undoing an edit
    // does not disable it again.
    connect(m_editor, &QPlainTextEdit::textChanged, m_okButton, [this]() { m_okButton->setEnabled(true); });
    connect(m_okButton, &QPushButton::clicked, this, &VyPDFJavaScriptCodeEditWidget::onOKButtonClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &VyPDFJavaScriptCodeEditWidget::onCancelButtonClicked);
}

void VyPDFJavaScriptCodeEditWidget::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The zero timer fires back in the event loop, after the show in progress has used the minimum
    // size.
    QTimer::singleShot(0, this, &VyPDFJavaScriptCodeEditWidget::onFirstShown);
}

void VyPDFJavaScriptCodeEditWidget::onFirstShown()
{
    setMinimumSize(0, 0);
}

void VyPDFJavaScriptCodeEditWidget::onOKButtonClicked()
{
    m_cancelled = false;
    closeHostTitlebarWindow(this);
}

void VyPDFJavaScriptCodeEditWidget::onCancelButtonClicked()
{
    m_cancelled = true;
    closeHostTitlebarWindow(this);
}

void VyPDFJavaScriptCodeEditWidget::editScript(QWidget *p_parent, QString &p_script, bool &p_cancelled)
{
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    p_cancelled = true;
    QPointer<VyCustomTitlebarWindow> window = newModalToolWindow(p_parent, tr("JavaScript Editor"), true);
    // The window outlives its closing so that the result can be read.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The pointer turns null if the editor is destroyed while the window is open; p_script then
    // stays as it was and the result is a cancel.
    QPointer<VyPDFJavaScriptCodeEditWidget> editor = new VyPDFJavaScriptCodeEditWidget(window, p_script);
    execModalTitlebarWindow(window, editor);
    if (editor && !editor->isCancelled()) {
        p_cancelled = false;
        p_script = editor->m_editor->toPlainText();
    }
    // Takes the editor, its child, along, so the text has to be read before.
    delete window.data();
}
