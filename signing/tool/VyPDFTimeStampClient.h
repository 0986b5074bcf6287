#pragma once

#include <QByteArray>
#include <QUrl>

// Asks a time-stamp authority (RFC 3161 over HTTP) for a token over some
// bytes: a SHA-256 imprint with a random nonce, the TSA's certificate asked
// for; the answer must be granted, carry a token, and match the nonce and
// the imprint. Every step ends after 30 s at the latest.
class VyPDFTimeStampClient
{
public:
    // An account's password only travels over https: check() refuses it
    // otherwise.
    VyPDFTimeStampClient(const QString &p_url, const QByteArray &p_user, const QByteArray &p_password);
    ~VyPDFTimeStampClient();

    // 0 when the address can be used, else 27.
    int check() const;
    // The DER token for the bytes; 0, or a result code of the tool (59 to
    // 63).
    int request(const QByteArray &p_data, QByteArray *p_token);
    // The code of the last failed request (0 when none failed).
    int failure() const { return m_failure; }

    // A time stamper for the engine's signing (user: the client).
    static unsigned long engineTimeStamp(void *p_user, const unsigned char *p_value, unsigned long p_size,
                                         unsigned char *p_token, unsigned long p_capacity);

    static constexpr int TimeoutMs = 30000;

private:
    QUrl m_url;
    QByteArray m_user;
    QByteArray m_password;
    int m_failure = 0;
};
