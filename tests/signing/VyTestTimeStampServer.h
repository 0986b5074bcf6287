#pragma once

// A time-stamp authority on the loopback interface for the signing tests:
// answers every HTTP POST with "openssl ts -reply" for the posted query
// (VySigningTestKeys::tsaConfig), from a thread of its own, so that a test
// may wait for a tool that asks it. With garbage() it answers with bytes
// that are no time-stamp response.

#include <QByteArray>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

class VyTestTimeStampServer : public QThread
{
public:
    explicit VyTestTimeStampServer(const QString &p_config) : m_config(p_config) { }
    ~VyTestTimeStampServer() override
    {
        quit();
        wait();
    }

    // Starts the thread and returns the port it listens on (0 on failure).
    quint16 listen()
    {
        start();
        while (!m_ready)
            QThread::yieldCurrentThread();
        return m_port;
    }
    void setGarbage(bool p_garbage) { m_garbage = p_garbage; }
    int requests() const { return m_requests; }

protected:
    void run() override
    {
        QTcpServer server;
        QTemporaryDir dir;
        if (server.listen(QHostAddress::LocalHost, 0))
            m_port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            QTcpSocket *socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [&, socket] { answer(socket, dir); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
        m_ready = true;
        exec();
    }

private:
    void answer(QTcpSocket *p_socket, const QTemporaryDir &p_dir)
    {
        QByteArray &request = m_buffers[p_socket];
        request += p_socket->readAll();
        const int end = request.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const int lengthAt = request.toLower().indexOf("content-length:");
        const int length = lengthAt < 0 ? 0
                                        : request.mid(lengthAt + 15, request.indexOf("\r\n", lengthAt) - lengthAt - 15)
                                                  .trimmed()
                                                  .toInt();
        if (request.size() < end + 4 + length)
            return;
        ++m_requests;
        QByteArray body = "no time-stamp response";
        if (!m_garbage) {
            QFile query(p_dir.filePath("q.tsq"));
            query.open(QIODevice::WriteOnly);
            query.write(request.mid(end + 4, length));
            query.close();
            QProcess openssl;
            openssl.start("openssl", {"ts", "-reply", "-config", m_config, "-queryfile", p_dir.filePath("q.tsq"),
                                      "-out", p_dir.filePath("r.tsr")});
            openssl.waitForFinished(20000);
            QFile reply(p_dir.filePath("r.tsr"));
            body = reply.open(QIODevice::ReadOnly) ? reply.readAll() : QByteArray();
        }
        m_buffers.remove(p_socket);
        p_socket->write("HTTP/1.0 200 OK\r\nContent-Type: application/timestamp-reply\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        p_socket->disconnectFromHost();
    }

    const QString m_config;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    std::atomic<bool> m_ready {false};
    std::atomic<bool> m_garbage {false};
    std::atomic<int> m_requests {0};
    quint16 m_port = 0;
};
