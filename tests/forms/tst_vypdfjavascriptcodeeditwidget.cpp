// The JavaScript editor: gutter, OK and Cancel, the modal window, and the
// highlighting of the token kinds.

#include "QCodeEditor.h"
#include "VyJavaScriptHighlighter.h"
#include "VyPDFJavaScriptCodeEditWidget.h"

#include "VyCustomTitlebarWindow.h"

#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include <functional>

namespace {

// Runs p_action on the editor of the next "JavaScript Editor" window.
void onNextEditor(const std::function<void(VyPDFJavaScriptCodeEditWidget *)> &p_action)
{
    // The zero timer fires once an event loop runs, which here is the loop inside editScript. So
    // this has to be called before editScript, and the action is captured by value because it runs
    // after onNextEditor has returned.
    QTimer::singleShot(0, [p_action]() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<VyCustomTitlebarWindow *>(w))
                if (auto *editor = qobject_cast<VyPDFJavaScriptCodeEditWidget *>(window->centralWidget()))
                    if (window->isVisible()) {
                        // The action may close the window, so the walk over the widgets ends here.
                        p_action(editor);
                        return;
                    }
    });
}

// The highlighter's kind at a position of a line, -1 for plain text.
int kindAt(VyPDFJavaScriptCodeEditWidget &p_widget, int p_line, int p_column)
{
    // A syntax highlighter puts its formats into the block's layout and not into the document's
    // own character formats, so they are read from there. The kind is recovered by comparing
    // foreground colours: if two kinds shared one, the lower index would be reported.
    const QTextBlock block = p_widget.editor()->document()->findBlockByNumber(p_line);
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
        if (p_column >= range.start && p_column < range.start + range.length)
            for (int k = 0; k < VyJavaScriptHighlighter::KindCount; ++k)
                if (p_widget.highlighter()->format(VyJavaScriptHighlighter::Kind(k)).foreground()
                    == range.format.foreground())
                    return k;
    return -1;
}

} // namespace

// Gutter and highlighting are tested on a widget built directly. OK, Cancel and the title bar are
// tested through editScript, which blocks, so the user's part is queued with onNextEditor
// beforehand.
class TstVyPDFJavaScriptCodeEditWidget : public QObject
{
    Q_OBJECT

private slots:
    void gutterGrowsWithTheDigits()
    {
        // An empty script still has one block, hence one line number with one digit.
        VyPDFJavaScriptCodeEditWidget widget(nullptr, QString());
        QCodeEditor *editor = widget.editor();
        QCOMPARE(editor->blockCount(), 1);
        const int digit = editor->fontMetrics().horizontalAdvance(QLatin1Char('9'));
        QCOMPARE(editor->lineNumberAreaWidth(), 6 + digit);
        // The viewport has to start exactly where the gutter ends, or the numbers and the text
        // would overlap.
        QCOMPARE(editor->viewport()->x() - editor->contentsRect().left(), 6 + digit);
        editor->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
        QCOMPARE(editor->lineNumberAreaWidth(), 6 + digit);
        // The nine lines before needed one digit. The appended tenth line brings the second, so
        // the width goes from 6 + digit to 6 + 2 * digit.
        editor->appendPlainText(QStringLiteral("10"));
        QCOMPARE(editor->blockCount(), 10);
        QCOMPARE(editor->lineNumberAreaWidth(), 6 + 2 * digit);
        QCOMPARE(editor->viewport()->x() - editor->contentsRect().left(), 6 + 2 * digit);
        QCOMPARE(editor->lineWrapMode(), QPlainTextEdit::NoWrap);
        // The current line is marked across the whole width.
        const QList<QTextEdit::ExtraSelection> marks = editor->extraSelections();
        QCOMPARE(marks.size(), 1);
        QVERIFY(marks.first().format.property(QTextFormat::FullWidthSelection).toBool());
        QCOMPARE(marks.first().format.background().color(), QColor(255, 238, 201));
    }

    void typingEnablesOKAndOKReturnsTheText()
    {
        QString script = QStringLiteral("app.alert('hi');");
        // Starts at the opposite of the expected value, so the check below shows that editScript
        // wrote it.
        bool cancelled = true;
        onNextEditor([](VyPDFJavaScriptCodeEditWidget *editor) {
            QVERIFY(!editor->okButton()->isEnabled());
            // Typing a character and deleting it restores the text, yet OK stays enabled: the
            // button goes by an edit having happened and not by a difference in the text.
            QTest::keyClick(editor->editor(), Qt::Key_X);
            QTest::keyClick(editor->editor(), Qt::Key_Backspace);
            QVERIFY(editor->okButton()->isEnabled());
            editor->okButton()->click();
        });
        VyPDFJavaScriptCodeEditWidget::editScript(nullptr, script, cancelled);
        QVERIFY(!cancelled);
        QCOMPARE(script, QStringLiteral("app.alert('hi');"));

        // The script is both input and output, so this round starts from the text the first one
        // returned. appendPlainText begins a new paragraph, which gives the line break in the
        // result.
        onNextEditor([](VyPDFJavaScriptCodeEditWidget *editor) {
            editor->editor()->appendPlainText(QStringLiteral("x = 1;"));
            editor->okButton()->click();
        });
        VyPDFJavaScriptCodeEditWidget::editScript(nullptr, script, cancelled);
        QVERIFY(!cancelled);
        QCOMPARE(script, QStringLiteral("app.alert('hi');\nx = 1;"));
    }

    void cancelAndTheTitleBarLeaveTheText_data()
    {
        QTest::addColumn<bool>("titleBar");
        QTest::newRow("Cancel") << false;
        QTest::newRow("title bar") << true;
    }

    void cancelAndTheTitleBarLeaveTheText()
    {
        QFETCH(bool, titleBar);
        QString script = QStringLiteral("var a;");
        bool cancelled = false;
        onNextEditor([titleBar](VyPDFJavaScriptCodeEditWidget *editor) {
            // The edit gives both ways of leaving something to throw away; the script must come
            // back without it.
            editor->editor()->appendPlainText(QStringLiteral("changed"));
            if (titleBar)
                QMetaObject::invokeMethod(hostTitlebarWindow(editor)->titlebar(), "on_closeButton_clicked");
            else
                editor->cancelButton()->click();
        });
        VyPDFJavaScriptCodeEditWidget::editScript(nullptr, script, cancelled);
        QVERIFY(cancelled);
        QCOMPARE(script, QStringLiteral("var a;"));
    }

    void highlighting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("kind");
        // The columns are declared as int, and the rows must supply that very type. It also lets
        // -1 stand for plain text next to the enum values.
        const int keyword = VyJavaScriptHighlighter::Keyword, number = VyJavaScriptHighlighter::Number,
                  string = VyJavaScriptHighlighter::String, templ = VyJavaScriptHighlighter::Template,
                  regexp = VyJavaScriptHighlighter::RegExp, comment = VyJavaScriptHighlighter::Comment;
        // Column 0 of the middle line is the start of "var", so the comment has to win over the
        // keyword. On the last line the comment ends at column 7, and column 13 is the 2.
        const QString block = QStringLiteral("a = 1; /* one\nvar two\nthree */ b = 2;");
        QTest::newRow("block comment, first line") << block << 0 << 9 << comment;
        QTest::newRow("block comment, middle line") << block << 1 << 0 << comment;
        QTest::newRow("block comment, last line") << block << 2 << 3 << comment;
        QTest::newRow("after the block comment") << block << 2 << 13 << number;
        // Column 12 lies between the quotes, column 22 just behind the second slash of the real
        // comment.
        const QString url = QStringLiteral("var u = \"http://x\"; // note");
        QTest::newRow("string with //") << url << 0 << 12 << string;
        QTest::newRow("keyword") << url << 0 << 0 << keyword;
        QTest::newRow("line comment after it") << url << 0 << 22 << comment;
        // The escaped quote is at column 8. If it ended the string, the slashes at column 11 would
        // start a comment and column 14 would be part of it.
        QTest::newRow("escaped quote") << QStringLiteral("s = 'it\\'s // no';") << 0 << 14 << string;
        // Column 12 is the c. It belongs to the expression only if neither the escaped slash at
        // column 7 nor the one in brackets at column 10 ends it.
        QTest::newRow("regular expression") << QStringLiteral("r = /a\\/b[/]c/g.test(s);") << 0 << 12 << regexp;
        // The b stands between two slashes, but after the operand a the first slash divides and
        // opens no expression.
        QTest::newRow("division") << QStringLiteral("x = a / b / c;") << 0 << 8 << -1;
        const QString tpl = QStringLiteral("t = `first\nsecond ${x}\nthird` + 2;");
        QTest::newRow("template, next line") << tpl << 1 << 2 << templ;
        QTest::newRow("after the template") << tpl << 2 << 9 << number;
        QTest::newRow("hex number") << QStringLiteral("n = 0x1F;") << 0 << 6 << number;
        // The word begins with "return", so this fails if keywords are matched without a word
        // boundary at their end.
        QTest::newRow("identifier") << QStringLiteral("returned = 1;") << 0 << 2 << -1;
    }

    void highlighting()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(int, kind);
        // The widget is not shown and no event loop runs before the lookup, so the formats must be
        // in place when the constructor returns.
        VyPDFJavaScriptCodeEditWidget widget(nullptr, text);
        QCOMPARE(kindAt(widget, line, column), kind);
    }

    void editingReopensAComment()
    {
        // Closing a block comment on one line re-highlights the lines below.
        VyPDFJavaScriptCodeEditWidget widget(nullptr, QStringLiteral("/* open\nx = 1;\ny = 2;"));
        QCOMPARE(kindAt(widget, 2, 0), int(VyJavaScriptHighlighter::Comment));
        QTextCursor cursor(widget.editor()->document()->findBlockByNumber(0));
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertText(QStringLiteral(" */"));
        QCOMPARE(kindAt(widget, 2, 0), -1);
        QCOMPARE(kindAt(widget, 1, 4), int(VyJavaScriptHighlighter::Number));
    }
};

QTEST_MAIN(TstVyPDFJavaScriptCodeEditWidget)
#include "tst_vypdfjavascriptcodeeditwidget.moc"
