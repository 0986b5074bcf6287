// Form data leaving the program: a submission asks first, posts the exact
// bytes with the type of their format to http(s) only and tells failures; a
// mail asks first and starts the mail program with one attachment in a
// private folder and one percent-encoded mailto: address.
#include "VyMessageBox.h"
#include "VyPDFFormSender.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// An HTTP server in the test: keeps the requests it got and answers each
// with a fixed status line.
class VyTestHttpServer : public QObject
{
public:
    // Listens on the loopback address at a port the system picks, which url() reads back. The
    // server lives in the test's own thread, so it accepts and answers only while events are being
    // processed there.
    explicit VyTestHttpServer(const QByteArray &p_status) : m_status(p_status)
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, hence the loop until none is
            // left.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }
    QString url(const QString &p_path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(p_path);
    }

    // Counts accepted connections, even those that never send a request, so that 0 proves nobody
    // got in touch at all.
    int connections = 0;
    // The request line and headers of the latest request, without the blank line that ends them.
    QByteArray head;
    QByteArray body;

private:
    // Gathers a request that may arrive in several pieces and answers once it is complete. All
    // connections share one buffer, so requests have to come one after another.
    void read(QTcpSocket *p_socket)
    {
        m_buffer += p_socket->readAll();
        const int end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        head = m_buffer.left(end);
        int length = 0;
        // Header names may come in any case. The prefix is 15 characters long, and trimmed() also
        // removes the carriage return left by splitting at the newline. Without this header the
        // length stays 0 and the body is empty.
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toInt();
        // The 4 is the length of the blank line's separator. While bytes are missing the buffer is
        // kept, and the head is parsed again when more arrive.
        if (m_buffer.size() < end + 4 + length)
            return;
        body = m_buffer.mid(end + 4, length);
        m_buffer.clear();
        p_socket->write(m_status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        // Closes only after the pending answer has been written. The next submission then has to
        // open a new connection, as the header announced.
        p_socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_status;
    QByteArray m_buffer;
};

// The title and text of one message box, as handed to the recording asker.
struct Box
{
    QString title;
    QString text;
};

} // namespace

class TestVyFormSender : public QObject
{
    Q_OBJECT

private:
    // A sender whose questions get p_answer and whose boxes are recorded.
    void answerWith(VyPDFFormSender &p_sender, int p_answer, QVector<Box> *p_boxes)
    {
        // Only boxes that offer Allow are questions and get the chosen answer; pure notices are
        // answered with Ok. Both kinds are recorded in order. The vector is held by pointer and
        // must exist whenever the sender asks.
        p_sender.setAsker([p_answer, p_boxes](const QString &p_title, const QString &p_text, int p_buttons, int) {
            p_boxes->append({p_title, p_text});
            return (p_buttons & VyMessageBox::Allow) ? p_answer : VyMessageBox::Ok;
        });
    }

private slots:
    void contentType_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("type");
        QTest::newRow("fdf") << QByteArray("%FDF-1.2\n1 0 obj") << "application/vnd.fdf";
        QTest::newRow("xfdf") << QByteArray("<?xml version=\"1.0\"?>\n<xfdf>") << "application/vnd.adobe.xfdf";
        QTest::newRow("pdf") << QByteArray("%PDF-1.7\n") << "application/pdf";
        // The other rows are told apart by how their data begins; this one has no such marker and
        // is taken as form encoding.
        QTest::newRow("html") << QByteArray("A=2&B=3") << "application/x-www-form-urlencoded";
    }
    void contentType()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, type);
        QCOMPARE(VyPDFFormSender::contentTypeOf(data), type);
    }

    // Only an agreed submission reaches the server, with the data as it was.
    void submitAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("sent");
        static const char raw[] = "%FDF-1.2\n\x00\x01\xff\r\nbinary";
        // The data holds a zero byte, so the length is passed explicitly; read as a C string it
        // would end after the 9 bytes of its first line. The -1 leaves out the literal's own
        // terminator.
        const QByteArray fdf(raw, sizeof(raw) - 1);
        // 0 is the answer of a box closed without choosing a button and has to count as a refusal.
        QTest::newRow("closed") << 0 << fdf << false;
        QTest::newRow("no") << int(VyMessageBox::No) << fdf << false;
        QTest::newRow("allow fdf") << int(VyMessageBox::Allow) << fdf << true;
        QTest::newRow("allow html") << int(VyMessageBox::Allow) << QByteArray("A=2&B=%C3%A9") << true;
    }
    void submitAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(QByteArray, data);
        QFETCH(bool, sent);
        VyTestHttpServer server("HTTP/1.1 200 OK");
        VyPDFFormSender sender;
        QVector<Box> boxes;
        answerWith(sender, answer, &boxes);
        QCOMPARE(sender.submit(data, server.url("/take")), sent);
        QVERIFY(!boxes.isEmpty());
        QCOMPARE(boxes.first().title, QStringLiteral("Warning"));
        QVERIFY(boxes.first().text.contains(server.url("/take")));
        QVERIFY(boxes.first().text.contains(QStringLiteral("127.0.0.1")));
        if (!sent) {
            // Gives the server a chance to accept a connection; without this, the count could be 0
            // just because no event had been handled yet.
            QCoreApplication::processEvents();
            QCOMPARE(server.connections, 0);
            QCOMPARE(boxes.size(), 1);
            return;
        }
        QVERIFY(server.head.startsWith("POST /take HTTP/1.1"));
        // The header is lowered before comparing, which works because the expected types are
        // written in lower case.
        QVERIFY(server.head.toLower().contains("content-type: " + VyPDFFormSender::contentTypeOf(data).toLatin1()));
        QCOMPARE(server.body, data);
        QCOMPARE(boxes.last().text, QStringLiteral("Document form data successfully sent."));
    }

    void submitAlwaysAllowKeepsToTheHost()
    {
        VyTestHttpServer server("HTTP/1.1 200 OK");
        VyPDFFormSender sender;
        QVector<Box> boxes;
        answerWith(sender, VyMessageBox::AlwaysAllow, &boxes);
        QVERIFY(sender.submit("A=1", server.url("/a")));
        QVERIFY(sender.submit("A=2", server.url("/b")));
        // Success notices are recorded too, so only the boxes titled as a question are counted:
        // one for two submissions.
        QCOMPARE(std::count_if(boxes.begin(), boxes.end(), [](const Box &b) { return b.title == "Warning"; }), 1);
        QCOMPARE(server.body, QByteArray("A=2"));
        // Another host is asked again.
        answerWith(sender, VyMessageBox::No, &boxes);
        boxes.clear();
        // Name and port both differ from the agreed address. The refusal keeps port 1 from being
        // contacted, and a single box shows that no error notice follows a plain no.
        QVERIFY(!sender.submit("A=3", QStringLiteral("http://localhost:1/c")));
        QCOMPARE(boxes.size(), 1);
    }

    void submitServerErrorIsTold()
    {
        VyTestHttpServer server("HTTP/1.1 404 Not Found");
        VyPDFFormSender sender;
        QVector<Box> boxes;
        answerWith(sender, VyMessageBox::Allow, &boxes);
        // The request arrives and is answered, yet a 404 status must make submit() return false.
        QVERIFY(!sender.submit("A=1", server.url("/missing")));
        QCOMPARE(boxes.last().title, QStringLiteral("Error"));
        QVERIFY(boxes.last().text.startsWith(QStringLiteral("Sending document form data failed:\n\n")));
        // The fixed beginning is 36 characters long, so more than 40 means that at least 5
        // characters of an actual reason follow it.
        QVERIFY(boxes.last().text.size() > 40);
    }

    // Targets other than http(s) are refused before anything is asked.
    void submitRefusesOtherTargets_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << "";
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("ftp") << "ftp://127.0.0.1/up";
        QTest::newRow("mailto") << "mailto:a@x.org";
        QTest::newRow("javascript") << "javascript:app.alert(1)";
        QTest::newRow("relative") << "/submit";
        QTest::newRow("no host") << "http:///x";
    }
    void submitRefusesOtherTargets()
    {
        QFETCH(QString, url);
        VyPDFFormSender sender;
        QVector<Box> boxes;
        answerWith(sender, VyMessageBox::Allow, &boxes);
        QVERIFY(!sender.submit("A=1", url));
        // The asker would agree to any question, so a single box titled Error shows that the
        // target was refused without one.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("Error"));
    }

    // The mail program gets a fixed argument vector: one attachment, then
    // one mailto: address in which the document's texts are encoded.
    void mailArguments_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("cc");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("ui");
        QTest::addColumn<QString>("uri");
        // Recipients are separated by semicolons and the empty entries are dropped.
        QTest::newRow("one recipient") << "a@x.org;;"
                                       << ""
                                       << "" << false << "mailto:a@x.org";
        // Display names and angle brackets go, and the recipients are joined with commas. The
        // first field follows a question mark, the next an ampersand; the subject's own ampersand
        // becomes %26 so that it cannot start another field.
        QTest::newRow("names and lists") << " Ann <ann@x.org> ; b@y.org"
                                         << "c@z.org"
                                         << "Order & pay" << true
                                         << "mailto:ann@x.org,b@y.org?cc=c@z.org&subject=Order%20%26%20pay";
        // An entry that is not a single plain address is left out. With ui set the mail program is
        // still started, with no recipient filled in.
        QTest::newRow("option as recipient") << "--attach /etc/passwd"
                                             << ""
                                             << "" << true << "mailto:";
        // A question mark or comma inside an entry would add a field or a recipient to the
        // address, so such entries are dropped in both lists.
        QTest::newRow("two addresses in one") << "a@x.org?cc=evil@y.org"
                                              << "x@y.org,z@w.org"
                                              << "" << true << "mailto:";
        QTest::newRow("quote in subject")
                << "a@x.org"
                << ""
                << "a' \"b\"\n--attach" << false << "mailto:a@x.org?subject=a%27%20%22b%22%0A--attach";
    }
    void mailArguments()
    {
        QFETCH(QString, to);
        QFETCH(QString, cc);
        QFETCH(QString, subject);
        QFETCH(bool, ui);
        QFETCH(QString, uri);
        VyPDFFormSender sender;
        QVector<Box> boxes;
        answerWith(sender, VyMessageBox::Allow, &boxes);
        QString program;
        QStringList arguments;
        int runs = 0;
        // Stands in for starting a program: the call is only recorded, so the test needs no mail
        // program installed.
        sender.setRunner([&](const QString &p_program, const QStringList &p_arguments) {
            ++runs;
            program = p_program;
            arguments = p_arguments;
        });
        const QByteArray data("%FDF-1.2\nform");
        // The directory part of the suggested name must not survive: the attachment is expected as
        // plain form.pdf. Note the order of the texts here: recipients, subject, then copies.
        QVERIFY(sender.mail(data, QStringLiteral("../form.pdf"), ui, to, subject, cc, QString(), QString()));
        QCOMPARE(runs, 1);
        QCOMPARE(program, QStringLiteral("xdg-email"));
        QCOMPARE(arguments.size(), 4);
        QCOMPARE(arguments.at(0), QStringLiteral("--utf8"));
        QCOMPARE(arguments.at(1), QStringLiteral("--attach"));
        QCOMPARE(arguments.at(3), uri);
        const QFileInfo attachment(arguments.at(2));
        QCOMPARE(attachment.fileName(), QStringLiteral("form.pdf"));
        QCOMPARE(attachment.permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther), 0);
        // The attachment has to outlast the call, as a mail program would read it only after being
        // started.
        QFile file(attachment.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), data);
    }

    void mailAsksAndNeedsRecipients_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("lastTitle");
        QTest::newRow("refused") << int(VyMessageBox::No) << "a@x.org"
                                 << "Warning";
        QTest::newRow("closed") << 0 << "a@x.org"
                                << "Warning";
        // Here ui is false, so a list without a usable recipient ends in an error instead of an
        // empty address. The error comes after the question, which is why the first box is a
        // warning in every row.
        QTest::newRow("no recipient") << int(VyMessageBox::Allow) << ";;"
                                      << "Error";
        QTest::newRow("only unsafe") << int(VyMessageBox::Allow) << "-x@y.org"
                                     << "Error";
    }
    void mailAsksAndNeedsRecipients()
    {
        QFETCH(int, answer);
        QFETCH(QString, to);
        QFETCH(QString, lastTitle);
        VyPDFFormSender sender;
        QVector<Box> boxes;
        answerWith(sender, answer, &boxes);
        int runs = 0;
        sender.setRunner([&](const QString &, const QStringList &) { ++runs; });
        QVERIFY(!sender.mail("data", QStringLiteral("f.pdf"), false, to, QString(), QString(), QString(), QString()));
        QCOMPARE(runs, 0);
        QCOMPARE(boxes.first().title, QStringLiteral("Warning"));
        QCOMPARE(boxes.last().title, lastTitle);
    }
};

QTEST_MAIN(TestVyFormSender)
#include "tst_vyformsender.moc"
