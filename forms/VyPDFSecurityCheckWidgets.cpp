/*
 * Asks the user whether an action or a script of the document may run, and how long the decision
 * is to be kept. The base widget builds the form; the two derived ones supply its texts and
 * options, and their ask() passes a new form to exec(), which shows it in a modal window and fills
 * the caller's answer on OK alone. updateRememberBox() keeps the allow choice, the remember box
 * and the "for all kinds" box consistent and has to run after a change to what they depend on. The
 * prompts object at the end forwards requests to these forms once install() has registered it.
 */
#include "VyPDFSecurityCheckWidgets.h"

#include "VyCustomTitlebarWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QWidget *spacing(QWidget *p_parent, const char *p_name)
{
    auto *w = new QWidget(p_parent);
    w->setObjectName(QLatin1String(p_name));
    w->setFixedHeight(10);
    return w;
}

// Returns the argument with its own type, so that creating and bolding a widget fit into one
// expression.
template<typename W>
W *bold(W *p_widget)
{
    QFont font = p_widget->font();
    font.setBold(true);
    p_widget->setFont(font);
    return p_widget;
}

} // namespace

VyPDFSecurityCheckWidget::VyPDFSecurityCheckWidget(QWidget *p_parent, const QString &p_headline,
                                                   const QString &p_description, const QString &p_question,
                                                   bool p_forAllKinds)
    : QWidget(p_parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *headline = new QLabel(p_headline, this);
    headline->setObjectName(QStringLiteral("headlineLabel"));
    layout->addWidget(headline);
    // Null and empty differ: a null description leaves the label and one spacer out, while an
    // empty one still gets its label.
    if (!p_description.isNull()) {
        layout->addWidget(spacing(this, "widget"));
        auto *description = new QLabel(p_description, this);
        description->setObjectName(QStringLiteral("actionDescriptionLabel"));
        description->setWordWrap(true);
        // Shown literally: markup in the description appears as text and is not rendered.
        description->setTextFormat(Qt::PlainText);
        layout->addWidget(description);
        layout->addWidget(spacing(this, "widget_2"));
    } else {
        layout->addWidget(spacing(this, "widget_2"));
    }
    auto *question = bold(new QLabel(p_question, this));
    question->setObjectName(QStringLiteral("questionLabel"));
    layout->addWidget(question);
    m_notAllow = bold(new QRadioButton(tr("Do not allow"), this));
    m_notAllow->setObjectName(QStringLiteral("notAllowRadioButton"));
    m_allow = bold(new QRadioButton(tr("Allow"), this));
    m_allow->setObjectName(QStringLiteral("allowRadioButton"));
    // Radio buttons with the same parent exclude each other, so m_allow alone tells the decision;
    // unchecked means "Do not allow".
    m_allow->setChecked(true);
    layout->addWidget(m_notAllow);
    layout->addWidget(m_allow);
    // Without a description the name "widget" is still free, as the spacer above took "widget_2".
    layout->addWidget(spacing(this, p_description.isNull() ? "widget" : "widget_3"));
    layout->addStretch(1);

    m_remember = new QComboBox(this);
    m_remember->setObjectName(QStringLiteral("rememberComboBox"));
    m_remember->setMinimumWidth(300);
    // The position is the meaning: answer() returns the index as the remember value, and 2 is
    // tested there and in updateRememberBox() as "forever". Reordering the entries would change
    // what is stored.
    m_remember->addItems({tr("Do not remember decision"), tr("Rember decision until document is closed"),
                          tr("Remember decision forever ")});
    m_remember->setToolTip(tr("Choose if and how long you want to remember the decision made in this dialog."));
    layout->addWidget(m_remember);
    if (p_forAllKinds) {
        m_forAll = new QCheckBox(tr("For all kinds of actions"), this);
        m_forAll->setObjectName(QStringLiteral("forAllCheckBox"));
        m_forAll->setToolTip(tr("If checked, settings will be changed for all types of actions, \n"
                                "not just the one presented in this dialog."));
        layout->addWidget(m_forAll);
    }

    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    m_ok = new QPushButton(QIcon(QStringLiteral(":/img/misc/checkbox_tick_24x24.png")), tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setIconSize(QSize(24, 24));
    m_ok->setShortcut(QKeySequence(Qt::Key_Return));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QIcon(QStringLiteral(":/img/misc/close_24x24.png")), tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setIconSize(QSize(24, 24));
    m_cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    layout->addLayout(row);

    connect(m_ok, &QPushButton::clicked, this, &VyPDFSecurityCheckWidget::on_okButton_clicked);
    connect(m_cancel, &QPushButton::clicked, this, &VyPDFSecurityCheckWidget::on_cancelButton_clicked);
    connect(m_remember, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyPDFSecurityCheckWidget::on_rememberComboBox_currentIndexChanged);
    // One connection covers both radio buttons, since choosing either one toggles m_allow.
    connect(m_allow, &QRadioButton::toggled, this, &VyPDFSecurityCheckWidget::updateRememberBox);
    // The remember box starts at index 0, so "for all kinds" begins disabled.
    updateRememberBox();
}

VyPDFSecurityAnswer VyPDFSecurityCheckWidget::answer() const
{
    VyPDFSecurityAnswer a;
    a.allow = m_allow->isChecked();
    // A disabled box keeps its index, so it must not be read. If the user picks "forever" under
    // "Do not allow" and then switches to an allow that may not be kept, the index is still 2 but
    // the answer carries 0.
    a.remember = m_remember->isEnabled() ? m_remember->currentIndex() : 0;
    a.forAllKinds = a.remember == 2 && m_forAll && m_forAll->isChecked();
    return a;
}

void VyPDFSecurityCheckWidget::on_okButton_clicked()
{
    m_cancelled = false;
    closeHostTitlebarWindow(this);
}

void VyPDFSecurityCheckWidget::on_cancelButton_clicked()
{
    m_cancelled = true;
    closeHostTitlebarWindow(this);
}

void VyPDFSecurityCheckWidget::on_rememberComboBox_currentIndexChanged(int)
{
    updateRememberBox();
}

void VyPDFSecurityCheckWidget::setAllowRememberable(bool p_rememberable)
{
    m_allowRememberable = p_rememberable;
    updateRememberBox();
}

void VyPDFSecurityCheckWidget::updateRememberBox()
{
    // An allow that may not be kept leaves only "Do not remember".
    const bool rememberable = m_allowRememberable || !m_allow->isChecked();
    // As the index survives disabling, going back to "Do not allow" brings the earlier choice
    // back.
    m_remember->setEnabled(rememberable);
    // Answers kept for the document hold for their target only: "for all
    // kinds" is offered with "forever" alone.
    if (m_forAll) {
        const bool forGood = rememberable && m_remember->currentIndex() == 2;
        m_forAll->setEnabled(forGood);
        // Clears the tick as well, so it does not return unnoticed when "forever" is chosen again.
        if (!forGood)
            m_forAll->setChecked(false);
    }
}

bool VyPDFSecurityCheckWidget::exec(QWidget *p_parent, VyPDFSecurityCheckWidget *p_form, VyPDFSecurityAnswer &p_answer)
{
    QPointer<VyCustomTitlebarWindow> window = newModalToolWindow(p_parent, tr("Warning"), false);
    // The window outlives its closing so that the answer can be read.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // ask() creates the form without a parent; from here the window owns it and destroys it below.
    p_form->setParent(window);
    // Turns null if the form is destroyed while the window is open, which counts as no answer.
    QPointer<VyPDFSecurityCheckWidget> form = p_form;
    execModalTitlebarWindow(window, p_form);
    const bool answered = form && !form->isCancelled();
    // Read before the window is deleted, because the form goes with it. On a cancel p_answer keeps
    // what the caller put in.
    if (answered)
        p_answer = form->answer();
    delete window.data();
    return answered;
}

// A null description is replaced by an empty, non-null one, so the base builds the description
// label in either case.
VyPDFActionSecurityCheckWidget::VyPDFActionSecurityCheckWidget(QWidget *p_parent, int, const QString &p_description,
                                                               bool p_mayRememberAllow)
    : VyPDFSecurityCheckWidget(p_parent, tr("An action was triggered by the current PDF document."),
                               p_description.isNull() ? QStringLiteral("") : p_description,
                               tr("Do you want to allow the action to be executed?"), true)
{
    resize(468, 300);
    // The base constructor has already set up the boxes, so the setter updates them again for this
    // value.
    setAllowRememberable(p_mayRememberAllow);
}

bool VyPDFActionSecurityCheckWidget::ask(QWidget *p_parent, int p_kind, const QString &p_description,
                                         bool p_mayRememberAllow, VyPDFSecurityAnswer &p_answer)
{
    return exec(p_parent, new VyPDFActionSecurityCheckWidget(nullptr, p_kind, p_description, p_mayRememberAllow),
                p_answer);
}

// The null description omits that label, and the final false omits the "for all kinds" box, so
// forAllKinds is false in each answer from this form.
VyPDFJavaScriptSecurityCheckWidget::VyPDFJavaScriptSecurityCheckWidget(QWidget *p_parent)
    : VyPDFSecurityCheckWidget(p_parent, tr("JavaScript is about to be executed for the current PDF document."),
                               QString(), tr("Do you want to allow the script execution?"), false)
{
    resize(356, 220);
}

bool VyPDFJavaScriptSecurityCheckWidget::ask(QWidget *p_parent, VyPDFSecurityAnswer &p_answer)
{
    return exec(p_parent, new VyPDFJavaScriptSecurityCheckWidget(nullptr), p_answer);
}

bool VyPDFSecurityCheckPrompts::askAction(QWidget *p_parent, int p_kind, const QString &p_description,
                                          bool p_mayRememberAllow, VyPDFSecurityAnswer &p_answer)
{
    return VyPDFActionSecurityCheckWidget::ask(p_parent, p_kind, p_description, p_mayRememberAllow, p_answer);
}

bool VyPDFSecurityCheckPrompts::askJavaScript(QWidget *p_parent, VyPDFSecurityAnswer &p_answer)
{
    return VyPDFJavaScriptSecurityCheckWidget::ask(p_parent, p_answer);
}

void VyPDFSecurityCheckPrompts::install()
{
    // Static because its address is registered: the object lives until the program ends, and a
    // repeated install() registers the same one.
    static VyPDFSecurityCheckPrompts prompts;
    VyPDFActionSecurityCheck::setPrompts(&prompts);
}
