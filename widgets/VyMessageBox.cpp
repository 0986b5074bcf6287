/*
 * Builds three kinds of popup window (a message with buttons, a choice among several entries, a
 * text input) and the code that runs them modally. Each constructor takes its frame settings,
 * layout and buttons from the shared helpers and connects its buttons to slots. Those slots store
 * the outcome in members and then close the window. The static exec functions hand a new box to
 * runModal, which waits in a local event loop and copies result() when the box signals that it is
 * closing. So a slot must write its members before it calls close(), and the members' initial
 * values are what a caller gets when the box is closed without a button.
 */
#include "VyMessageBox.h"

#include "VyHelpers.h"
#include "VyModalLoop.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Applies the frame settings common to the three boxes: a title bar without its maximize,
// minimize, fullscreen and icon menu buttons, and a fixed size. Each constructor calls it first,
// before it adds content.
void setUpBox(VyCustomTitlebarWindow *box, const QString &title)
{
    box->setWindowTitle(title);
    VyCustomTitlebar *bar = box->titlebar();
    bar->setMaximizeButtonVisible(false);
    bar->setMinimizeButtonVisible(false);
    bar->setFullscreenButtonVisible(false);
    bar->setIconMenuButtonVisible(false);
    box->setResizeable(false);
    // Qt applies a change of modality only when a window is next shown, so this has to be set
    // before show(). It is set here and not in runModal, so it holds for showModeless() too.
    box->setWindowModality(Qt::ApplicationModal);
}

// Passing the central widget to the constructor installs the layout on it. A widget takes only one
// layout, so this may be called once per box; further rows are nested in the returned layout.
QVBoxLayout *contentLayout(VyCustomTitlebarWindow *box, int spacing)
{
    auto *layout = new QVBoxLayout(box->centralWidget());
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(spacing);
    return layout;
}

// The row is created without a parent. The caller has to pass it to addLayout(), which takes
// ownership; until then nothing would delete it.
QHBoxLayout *buttonRow()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 10, 0, 0);
    row->setSpacing(4);
    return row;
}

// The expanding item takes up the spare width, so whatever is added after it ends up at the right
// edge and whatever was added before it stays at the left. The row owns the item.
void addRowSpacer(QHBoxLayout *row)
{
    row->addSpacerItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

// Creates the button that Return triggers. The text goes in through the constructor, before the
// shortcut is set, because QAbstractButton::setText() replaces the shortcut with the text's
// mnemonic or clears it; changing the text later means setting the shortcut again.
QPushButton *makeOkLikeButton(QWidget *parent, const QString &text, const QString &icon)
{
    auto *button = new QPushButton(text, parent);
    button->setIconSize(QSize(24, 24));
    button->setIcon(loadIcon(icon));
    button->setDefault(true);
    button->setShortcut(QKeySequence(Qt::Key_Return));
    return button;
}

// Counterpart of makeOkLikeButton for the platform's cancel key, usually Escape. It leaves the
// default flag alone; VyMessageBox sets that itself when no other button claims Return.
QPushButton *makeCancelButton(QWidget *parent, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setIconSize(QSize(24, 24));
    button->setIcon(loadIcon(QStringLiteral(":img/misc/close.svg")));
    button->setShortcut(QKeySequence(QKeySequence::Cancel));
    return button;
}

// Runs the box in a local event loop, announced as a modal loop (the
// document library holds its render and pump blockers through it), and
// collects the result when the box closes.
template<typename Box, typename Result>
Result runModal(Box *box, Result result)
{
    // The guard is a local object, so the modal state lasts until this function returns, which
    // covers the whole nested loop.
    VyModalLoopGuard modalLoop;
    box->show();
    centerOnScreen(box);
    QEventLoop loop;
    // The result is read while the box is closing, whichever way that was started. The lambda
    // leaves the signal's bool argument untouched. With &loop as context object the connection
    // ends with the loop, so the captured references to locals are not used after this function
    // has returned.
    QObject::connect(box, &VyResizeableTitlebarlessWindow::sClosing, &loop, [&](bool &) {
        result = box->result();
        loop.quit();
    });
    loop.exec();
    // Deletion is left to the event loop, so a caller must not rely on the box being gone when
    // exec() returns. The result was copied by value and does not depend on it.
    box->deleteLater();
    return result;
}

} // namespace

// ---------------------------------------------------------------- message box

VyMessageBox::VyMessageBox(QWidget *parent, const QString &title, const QString &text, int buttons, int icon,
                           const QSize &size, bool scrollable, Qt::TextFormat format, int pointSize,
                           bool showDoNotShowAgain)
    : VyCustomTitlebarWindow(parent)
{
    setUpBox(this, title);
    QWidget *central = centralWidget();
    QVBoxLayout *layout = contentLayout(this, 0);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (icon != None) {
        auto *iconLabel = new QLabel(central);
        iconLabel->setObjectName(QStringLiteral("iconLabel"));
        iconLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        QString path;
        switch (icon) {
        case Information:
            path = QStringLiteral(":img/messagebox/info.svg");
            break;
        case Question:
            path = QStringLiteral(":img/messagebox/question.svg");
            break;
        case Warning:
            path = QStringLiteral(":img/messagebox/warning.svg");
            break;
        case Error:
            path = QStringLiteral(":img/messagebox/error.svg");
            break;
        default:
            break;
        }
        // An icon value outside the enum leaves the path empty. The label is then still added to
        // the row, without a picture.
        if (!path.isEmpty())
            iconLabel->setPixmap(loadIcon(path).pixmap(64, 64));
        row->addWidget(iconLabel);
    }
    // Width and height fall back separately: a width of 0 or less becomes 300, while a height of 0
    // or less sets no fixed height. A size of (400, 0) therefore gives a text 400 pixels wide
    // whose height follows from its wrapped lines.
    const int textWidth = size.width() > 0 ? size.width() : 300;
    auto *textLabel = new QLabel(text, central);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    textLabel->setWordWrap(true);
    textLabel->setOpenExternalLinks(true);
    textLabel->setTextFormat(format);
    if (pointSize > 0) {
        QFont font = textLabel->font();
        font.setPointSize(pointSize);
        textLabel->setFont(font);
    }
    if (scrollable) {
        auto *area = new QScrollArea(central);
        area->setObjectName(QStringLiteral("scrollArea"));
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The area resizes the label to its own viewport, so the text wraps at the visible width.
        // This matters because the horizontal scroll bar is switched off and wider text could not
        // be reached.
        area->setWidgetResizable(true);
        area->setFixedWidth(textWidth);
        if (size.height() > 0)
            area->setFixedHeight(size.height());
        area->setWidget(textLabel);
        row->addWidget(area);
    } else {
        textLabel->setFixedWidth(textWidth);
        if (size.height() > 0)
            textLabel->setFixedHeight(size.height());
        row->addWidget(textLabel);
    }
    layout->addLayout(row);

    if (showDoNotShowAgain) {
        layout->addSpacerItem(new QSpacerItem(1, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));
        // This box exists only on request, so doNotShowAgainCheckBox() returns null otherwise. It
        // is unchecked before the signal is connected, and only a real change is reported.
        m_doNotShowAgain = new QCheckBox(tr("Do not show again"), central);
        m_doNotShowAgain->setChecked(false);
        connect(m_doNotShowAgain, &QCheckBox::stateChanged, this, &VyMessageBox::onDoNotShowAgainCheckBoxStateChanged);
        layout->addWidget(m_doNotShowAgain);
    }

    QHBoxLayout *buttonsRow = buttonRow();
    addRowSpacer(buttonsRow);
    // One row per possible button, in the order in which they appear from left to right. The codes
    // are single bits, tested against the buttons mask. A new button needs an unused bit in the
    // enum, a slot and a row here. QT_TR_NOOP only marks the text for translation; tr() looks it
    // up when the button is made.
    const struct
    {
        Button code;
        const char *text;
        const char *icon;
        bool okLike;
        void (VyMessageBox::*slot)();
    } table[] = {
            {Ok, QT_TR_NOOP("OK"), ":img/misc/checkbox_tick.svg", true, &VyMessageBox::onOkButtonClicked},
            {Yes, QT_TR_NOOP("Yes"), ":img/misc/checkbox_tick.svg", true, &VyMessageBox::onYesButtonClicked},
            {Allow, QT_TR_NOOP("Allow"), ":img/misc/checkbox_tick.svg", true, &VyMessageBox::onAllowButtonClicked},
            {AlwaysAllow, QT_TR_NOOP("Always allow"), ":img/misc/checkbox_tick.svg", true,
             &VyMessageBox::onAlwaysAllowButtonClicked},
            {Retry, QT_TR_NOOP("Retry"), ":img/misc/refresh.svg", true, &VyMessageBox::onRetryButtonClicked},
            {SaveAnyway, QT_TR_NOOP("Save anyway"), ":img/mainmenu/save.svg", false,
             &VyMessageBox::onSaveAnywayButtonClicked},
            {No, QT_TR_NOOP("No"), ":img/misc/no.svg", false, &VyMessageBox::onNoButtonClicked},
            {Cancel, QT_TR_NOOP("Cancel"), ":img/misc/close.svg", false, &VyMessageBox::onCancelButtonClicked},
    };
    // Found in a pass of its own, so the choice of default button does not depend on the order of
    // the table. With SaveAnyway | Cancel (128 + 2 = 130) no OK-like bit is set, so the flag stays
    // false and Return cancels instead of saving.
    bool hasOkLike = false;
    for (const auto &entry : table)
        hasOkLike = hasOkLike || (entry.okLike && (buttons & entry.code));
    for (const auto &entry : table) {
        if (!(buttons & entry.code))
            continue;
        QPushButton *button;
        if (entry.code == Cancel) {
            button = makeCancelButton(central, tr(entry.text));
            if (!hasOkLike) {
                button->setDefault(true);
                // A button holds a single shortcut, and this one already has the cancel key.
                // Return therefore needs a separate QShortcut, which clicks the button so that
                // both keys take the same path. The button owns it.
                auto *enter = new QShortcut(QKeySequence(Qt::Key_Return), button);
                connect(enter, &QShortcut::activated, button, &QPushButton::click);
            }
        } else if (entry.okLike) {
            button = makeOkLikeButton(central, tr(entry.text), QLatin1String(entry.icon));
        } else {
            button = new QPushButton(tr(entry.text), central);
            button->setIconSize(QSize(24, 24));
            button->setIcon(loadIcon(QLatin1String(entry.icon)));
            // Without a Cancel button, the cancel key goes to a button that is not OK-like. For
            // Yes | No (4 + 8 = 12), Return answers Yes and the cancel key answers No. When Cancel
            // is present it keeps the key for itself.
            if (!(buttons & Cancel))
                button->setShortcut(QKeySequence(QKeySequence::Cancel));
        }
        // Stores the code on the widget so that button() can find it again without comparing
        // translated texts.
        button->setProperty("vy_button_code", int(entry.code));
        connect(button, &QPushButton::clicked, this, entry.slot);
        buttonsRow->addWidget(button);
    }
    layout->addLayout(buttonsRow);
}

// Searches the central widget's children for the stored code and returns null when the box was
// built without that button. A button lacking the property reads as 0, which matches none of the
// codes.
QPushButton *VyMessageBox::button(Button code) const
{
    const QList<QPushButton *> buttons = centralWidget()->findChildren<QPushButton *>();
    for (QPushButton *b : buttons)
        if (b->property("vy_button_code").toInt() == int(code))
            return b;
    return nullptr;
}

// Common end of the button slots. The code is stored first because runModal's handler reads
// result() during the close; in the opposite order exec() would return the initial 0.
void VyMessageBox::finish(int code)
{
    m_result = code;
    close();
}

// This slot and the seven like it below differ only in the code they pass on. The table in the
// constructor ties each one to its button.
void VyMessageBox::onOkButtonClicked()
{
    finish(Ok);
}
void VyMessageBox::onYesButtonClicked()
{
    finish(Yes);
}
void VyMessageBox::onNoButtonClicked()
{
    finish(No);
}
void VyMessageBox::onCancelButtonClicked()
{
    finish(Cancel);
}
void VyMessageBox::onAllowButtonClicked()
{
    finish(Allow);
}
void VyMessageBox::onAlwaysAllowButtonClicked()
{
    finish(AlwaysAllow);
}
void VyMessageBox::onRetryButtonClicked()
{
    finish(Retry);
}
void VyMessageBox::onSaveAnywayButtonClicked()
{
    finish(SaveAnyway);
}

// Reduces Qt's check state to a bool. exec() forwards the signal to the caller's flag; users of
// showModeless() connect to it themselves.
void VyMessageBox::onDoNotShowAgainCheckBoxStateChanged(int p_state)
{
    emit sDoNotShowAgainChanged(p_state == Qt::Checked);
}

int VyMessageBox::exec(QWidget *parent, const QString &title, const QString &text, int buttons, int icon,
                       const QSize &size, bool scrollable, Qt::TextFormat format, int pointSize,
                       bool showDoNotShowAgain, bool *doNotShowAgain)
{
    auto *box = new VyMessageBox(parent, title, text, buttons, icon, size, scrollable, format, pointSize,
                                 showDoNotShowAgain);
    // The caller's flag lives on the caller's stack for the whole wait; it is
    // written only when the user changes the check box.
    if (doNotShowAgain)
        connect(box, &VyMessageBox::sDoNotShowAgainChanged, box,
                [doNotShowAgain](bool checked) { *doNotShowAgain = checked; });
    // The 0 is only a starting value and is replaced by box->result() on closing. A box closed
    // without a button also yields 0, since m_result starts at 0.
    return runModal(box, 0);
}

// Returns at once with a visible box and starts no local loop and no modal loop guard. Nothing
// here deletes the box after it closes, so its lifetime rests with the parent or the caller. The
// window is still application-modal through setUpBox.
VyMessageBox *VyMessageBox::showModeless(QWidget *parent, const QString &title, const QString &text, int buttons,
                                         int icon, const QSize &size, bool scrollable, Qt::TextFormat format,
                                         int pointSize, bool showDoNotShowAgain)
{
    auto *box = new VyMessageBox(parent, title, text, buttons, icon, size, scrollable, format, pointSize,
                                 showDoNotShowAgain);
    box->show();
    centerOnScreen(box);
    return box;
}

// ---------------------------------------------------------------- choice box

VyMessageChoiceBox::VyMessageChoiceBox(QWidget *parent, const QString &title, const QString &text,
                                       const QStringList &choices, int preselected, Qt::TextFormat format,
                                       bool listMode, bool showCheckBox, const QString &checkBoxText,
                                       bool checkBoxChecked)
    : VyCustomTitlebarWindow(parent), m_listMode(listMode)
{
    setUpBox(this, title);
    QWidget *central = centralWidget();
    QVBoxLayout *layout = contentLayout(this, 0);

    auto *textLabel = new QLabel(text, central);
    textLabel->setFixedWidth(300);
    textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    textLabel->setWordWrap(true);
    textLabel->setTextFormat(format);
    layout->addWidget(textLabel);

    if (listMode) {
        auto *list = new QListWidget(central);
        list->addItems(choices);
        // The row is selected before the signal is connected. The handler uses m_okButton, which
        // is still null at this point.
        if (preselected >= 0 && preselected < choices.size())
            list->setCurrentRow(preselected);
        connect(list, &QListWidget::currentRowChanged, this, &VyMessageChoiceBox::onChoiceListCurrentRowChanged);
        layout->addWidget(list);
    } else {
        for (int i = 0; i < choices.size(); ++i) {
            // Radio buttons exclude one another when they share a parent, so all of them must be
            // children of the central widget. Their order of creation also matters, because
            // onOkButtonClicked takes a button's position as the index of the choice.
            auto *radio = new QRadioButton(choices.at(i), central);
            radio->setChecked(i == preselected);
            connect(radio, &QRadioButton::toggled, this, &VyMessageChoiceBox::onChoiceButtonToggled);
            layout->addWidget(radio);
        }
    }

    QHBoxLayout *row = buttonRow();
    if (showCheckBox) {
        m_checkBox = new QCheckBox(checkBoxText, central);
        m_checkBox->setChecked(checkBoxChecked);
        // Added ahead of the spacer, so the check box stands at the left while OK and Cancel go to
        // the right.
        row->addWidget(m_checkBox);
    }
    addRowSpacer(row);
    m_okButton = makeOkLikeButton(central, tr("OK"), QStringLiteral(":img/misc/checkbox_tick.svg"));
    // OK starts enabled only if the preselected index is a valid one. With three choices, 0 to 2
    // enable it, while -1 or 3 leave it disabled until the user picks something.
    m_okButton->setEnabled(preselected >= 0 && preselected < choices.size());
    connect(m_okButton, &QPushButton::clicked, this, &VyMessageChoiceBox::onOkButtonClicked);
    row->addWidget(m_okButton);
    QPushButton *cancel = makeCancelButton(central, tr("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &VyMessageChoiceBox::onCancelButtonClicked);
    row->addWidget(cancel);
    layout->addLayout(row);
}

// Changing the choice makes two buttons toggle, one off and one on. Only the one switched on
// counts, and since a group of radio buttons cannot be cleared by clicking, OK never needs
// disabling again.
void VyMessageChoiceBox::onChoiceButtonToggled(bool p_checked)
{
    if (p_checked)
        m_okButton->setEnabled(true);
}

// Unlike the radio buttons, a list can lose its current row, reported as -1, so this slot can also
// disable OK again.
void VyMessageChoiceBox::onChoiceListCurrentRowChanged(int p_row)
{
    auto *list = centralWidget()->findChild<QListWidget *>();
    m_okButton->setEnabled(list && p_row >= 0 && p_row < list->count());
}

// Collects the outcome before closing, because runModal copies it during the close. The index is
// reset to -1 first, so it stays -1 if no entry is found selected. The check box counts as
// unchecked when the box was built without one.
void VyMessageChoiceBox::onOkButtonClicked()
{
    m_cancelled = false;
    m_chosenIndex = -1;
    m_checkBoxState = m_checkBox && m_checkBox->isChecked();
    if (m_listMode) {
        if (auto *list = centralWidget()->findChild<QListWidget *>()) {
            const int row = list->currentRow();
            if (row >= 0 && row < list->count())
                m_chosenIndex = row;
        }
    } else {
        const QList<QRadioButton *> radios = centralWidget()->findChildren<QRadioButton *>();
        for (int i = 0; i < radios.size(); ++i)
            if (radios.at(i)->isChecked())
                m_chosenIndex = i;
    }
    close();
}

// Sets the same values the members start with, so Cancel and closing the window look alike to the
// caller. The state of the check box is dropped and reported as false.
void VyMessageChoiceBox::onCancelButtonClicked()
{
    m_cancelled = true;
    m_chosenIndex = -1;
    m_checkBoxState = false;
    close();
}

VyMessageChoiceResult VyMessageChoiceBox::exec(QWidget *parent, const QString &title, const QString &text,
                                               const QStringList &choices, int preselected, Qt::TextFormat format,
                                               bool listMode, bool showCheckBox, const QString &checkBoxText,
                                               bool checkBoxChecked)
{
    auto *box = new VyMessageChoiceBox(parent, title, text, choices, preselected, format, listMode, showCheckBox,
                                       checkBoxText, checkBoxChecked);
    return runModal(box, VyMessageChoiceResult());
}

// ---------------------------------------------------------------- input box

VyMessageInputBox::VyMessageInputBox(QWidget *parent, const QString &title, const QString &text,
                                     const QString &initialText, bool multiLine, int lineCount, int maximumLength,
                                     Qt::TextFormat format, bool password, bool passwordToggle)
    : VyCustomTitlebarWindow(parent), m_maximumLength(maximumLength)
{
    setUpBox(this, title);
    QWidget *central = centralWidget();
    QVBoxLayout *layout = contentLayout(this, 5);

    if (!text.isEmpty()) {
        auto *label = new QLabel(text, central);
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        label->setWordWrap(true);
        label->setTextFormat(format);
        layout->addWidget(label);
    }
    // Exactly one of the two editors is created, and the other pointer stays null; the slots and
    // the focus code below rely on this. The password options take effect only in the single-line
    // branch.
    if (multiLine) {
        m_textEdit = new QPlainTextEdit(initialText, central);
        m_textEdit->setFixedWidth(300);
        m_textEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                            | Qt::TextEditable);
        // A line count below 1 becomes 3. With a line spacing of 16 pixels that gives a height of
        // 3 * 16 + 10 = 58.
        const int lines = lineCount < 1 ? 3 : lineCount;
        m_textEdit->setFixedHeight(lines * m_textEdit->fontMetrics().lineSpacing() + 10);
        if (maximumLength >= 0) {
            connect(m_textEdit, &QPlainTextEdit::textChanged, this, &VyMessageInputBox::onMessageTextEditTextChanged);
            // The initial text was set before the connection existed, so the slot is called once
            // by hand to cut it to the limit. A negative limit means no limit and skips both
            // steps; 0 is a real limit and allows no text.
            onMessageTextEditTextChanged();
        }
        layout->addWidget(m_textEdit);
    } else {
        m_lineEdit = new QLineEdit(initialText, central);
        m_lineEdit->setFixedWidth(300);
        m_lineEdit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // QLineEdit enforces the limit itself and also shortens the text it already holds, so this
        // branch needs no slot.
        if (maximumLength >= 0)
            m_lineEdit->setMaxLength(maximumLength);
        if (password)
            m_lineEdit->setEchoMode(QLineEdit::Password);
        if (password && passwordToggle) {
            auto *row = new QHBoxLayout;
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(5);
            row->addWidget(m_lineEdit);
            auto *toggle = new QPushButton(central);
            toggle->setObjectName(QStringLiteral("passwordVisibleSwitch"));
            toggle->setCheckable(true);
            toggle->setChecked(false);
            toggle->setIcon(loadIcon(QStringLiteral(":img/misc/password_visible.svg")));
            toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            toggle->setToolTip(tr("Toggle password visibilty on or off."));
            connect(toggle, &QPushButton::clicked, this, &VyMessageInputBox::onPasswordVisibleSwitchClicked);
            row->addWidget(toggle);
            layout->addLayout(row);
        } else {
            layout->addWidget(m_lineEdit);
        }
    }

    QHBoxLayout *row = buttonRow();
    addRowSpacer(row);
    QPushButton *ok = makeOkLikeButton(central, tr("OK"), QStringLiteral(":img/misc/checkbox_tick.svg"));
    connect(ok, &QPushButton::clicked, this, &VyMessageInputBox::onOkButtonClicked);
    row->addWidget(ok);
    QPushButton *cancel = makeCancelButton(central, tr("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &VyMessageInputBox::onCancelButtonClicked);
    row->addWidget(cancel);
    layout->addLayout(row);

    if (m_lineEdit)
        m_lineEdit->setFocus();
    else
        m_textEdit->setFocus();
}

// QPlainTextEdit has no length limit of its own, so the text is cut after each change.
// setPlainText() emits textChanged again and re-enters this slot, but by then the length equals
// the limit and the second call does nothing. With a limit of 5, "abcdefgh" becomes "abcde".
// Lengths are in QString's UTF-16 units.
void VyMessageInputBox::onMessageTextEditTextChanged()
{
    if (!m_textEdit || m_maximumLength < 0)
        return;
    const QString text = m_textEdit->toPlainText();
    if (text.size() > m_maximumLength)
        m_textEdit->setPlainText(text.left(m_maximumLength));
}

// Reads whichever editor exists and stores its text before closing. An empty text is accepted, so
// a caller must look at the cancelled flag to tell it from a cancelled box.
void VyMessageInputBox::onOkButtonClicked()
{
    m_cancelled = false;
    m_text = m_lineEdit ? m_lineEdit->text() : m_textEdit->toPlainText();
    close();
}

// m_text is written only by the OK slot, so after a cancel the result holds an empty string and
// not what the user had typed.
void VyMessageInputBox::onCancelButtonClicked()
{
    m_cancelled = true;
    close();
}

// Changes only how the characters are displayed. text() returns the typed text in either mode, so
// the result does not depend on the switch.
void VyMessageInputBox::onPasswordVisibleSwitchClicked(bool p_checked)
{
    if (m_lineEdit)
        m_lineEdit->setEchoMode(p_checked ? QLineEdit::Normal : QLineEdit::Password);
}

VyMessageInputResult VyMessageInputBox::exec(QWidget *parent, const QString &title, const QString &text,
                                             const QString &initialText, bool multiLine, int lineCount,
                                             int maximumLength, Qt::TextFormat format, bool password,
                                             bool passwordToggle)
{
    auto *box = new VyMessageInputBox(parent, title, text, initialText, multiLine, lineCount, maximumLength, format,
                                      password, passwordToggle);
    return runModal(box, VyMessageInputResult());
}
