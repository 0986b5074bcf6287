/*
 * Builds an RFC 3161 time-stamp query, posts it over HTTP and hands back the token from the answer
 * as DER bytes. A request runs in a fixed order: address check, query, a network exchange that
 * blocks in a local event loop, then parsing and matching of the answer. The query object stays
 * alive until the end because the answer is matched against it. Each way out of a request stores
 * its result code in m_failure, so the callback for the signing engine, which can only return a
 * length, still leaves the reason behind.
 */
#include "VyPDFTimeStampClient.h"

#include "VyPDFSignExitCodes.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/ts.h>

#include <cstring>
#include <memory>

namespace {

// These deleters let unique_ptr release the OpenSSL objects on the many early returns in
// request(), which therefore needs no cleanup code of its own.
struct ReqFree
{
    void operator()(TS_REQ *p) const { TS_REQ_free(p); }
};
struct RespFree
{
    void operator()(TS_RESP *p) const { TS_RESP_free(p); }
};
struct VerifyFree
{
    void operator()(TS_VERIFY_CTX *p) const { TS_VERIFY_CTX_free(p); }
};

// The DER request for the bytes' SHA-256 imprint with a fresh nonce; empty
// on failure. *p_request keeps the request for checking the answer.
QByteArray makeRequest(const QByteArray &p_data, std::unique_ptr<TS_REQ, ReqFree> &p_request)
{
    unsigned char hash[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(p_data.constData()), size_t(p_data.size()), hash);
    p_request.reset(TS_REQ_new());
    TS_MSG_IMPRINT *imprint = TS_MSG_IMPRINT_new();
    X509_ALGOR *algorithm = X509_ALGOR_new();
    unsigned char nonceBytes[8];
    // Without random bytes there is no nonce, and the null pointer makes the chain below fail
    // instead of sending a predictable number.
    BIGNUM *nonceNumber = RAND_bytes(nonceBytes, sizeof nonceBytes) == 1 ? BN_bin2bn(nonceBytes, 8, nullptr) : nullptr;
    ASN1_INTEGER *nonce = nonceNumber ? BN_to_ASN1_INTEGER(nonceNumber, nullptr) : nullptr;
    // The chain stops at the first failure. The TS_ setters store copies of what they are given,
    // so the local algorithm, imprint and nonce still belong to this function and are freed below
    // whether or not the chain succeeded; the OpenSSL free functions accept null.
    bool ok = p_request && imprint && algorithm && nonce
              && X509_ALGOR_set0(algorithm, OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr)
              && TS_MSG_IMPRINT_set_algo(imprint, algorithm) && TS_MSG_IMPRINT_set_msg(imprint, hash, sizeof hash)
              && TS_REQ_set_version(p_request.get(), 1) && TS_REQ_set_msg_imprint(p_request.get(), imprint)
              && TS_REQ_set_nonce(p_request.get(), nonce) && TS_REQ_set_cert_req(p_request.get(), 1);
    X509_ALGOR_free(algorithm);
    TS_MSG_IMPRINT_free(imprint);
    ASN1_INTEGER_free(nonce);
    BN_free(nonceNumber);
    unsigned char *der = nullptr;
    // With der null, i2d allocates the buffer itself, so the bytes are copied into the QByteArray
    // and the buffer is returned with OPENSSL_free.
    const int size = ok ? i2d_TS_REQ(p_request.get(), &der) : 0;
    QByteArray bytes = size > 0 ? QByteArray(reinterpret_cast<char *>(der), size) : QByteArray();
    OPENSSL_free(der);
    return bytes;
}

} // namespace

// Blanks around the address are trimmed first because StrictMode would refuse them. A malformed
// address is not reported here but by check().
VyPDFTimeStampClient::VyPDFTimeStampClient(const QString &p_url, const QByteArray &p_user, const QByteArray &p_password)
    : m_url(p_url.trimmed(), QUrl::StrictMode), m_user(p_user), m_password(p_password)
{ }

VyPDFTimeStampClient::~VyPDFTimeStampClient()
{
    m_password.fill('\0');
}

int VyPDFTimeStampClient::check() const
{
    const QString scheme = m_url.scheme().toLower();
    if (!m_url.isValid() || m_url.host().isEmpty() || (scheme != "http" && scheme != "https"))
        return VyPDFSignExit::TsaUrlInvalid;
    if (!m_user.isEmpty() && scheme != "https")
        return VyPDFSignExit::TsaUrlInvalid;
    return VyPDFSignExit::Success;
}

int VyPDFTimeStampClient::request(const QByteArray &p_data, QByteArray *p_token)
{
    // Overwrites the code of an earlier request, so failure() speaks of the latest one. *p_token
    // is written only on success.
    m_failure = check();
    if (m_failure)
        return m_failure;
    std::unique_ptr<TS_REQ, ReqFree> request;
    const QByteArray query = makeRequest(p_data, request);
    if (query.isEmpty())
        return m_failure = VyPDFSignExit::TsaHashAlgorithm;

    QNetworkAccessManager network;
    QNetworkRequest post(m_url);
    post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/timestamp-query"));
    // A redirect is not followed: it comes back as a plain answer with a status such as 302 and is
    // refused by the test for 200 below. The query and the account data thus go to the configured
    // address only.
    post.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!m_user.isEmpty()) {
        QByteArray credentials = m_user + ':' + m_password;
        post.setRawHeader("Authorization", "Basic " + credentials.toBase64());
        credentials.fill('\0');
    }
    QNetworkReply *reply = network.post(post, query);
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    bool timedOut = false;
    // The flag is set before abort() because abort() makes the reply emit finished, which ends the
    // loop; the code after the loop could not otherwise tell a timeout from another cancelled
    // request. The lambda uses reply, so no event loop may run here once the reply is deleted.
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timeout.start(TimeoutMs);
    // A reply that has already finished sends no further signal, and the loop would then wait for
    // the timer.
    if (!reply->isFinished())
        loop.exec();
    const QNetworkReply::NetworkError error = reply->error();
    // The status is 0 when no HTTP status line arrived. The codes below use this to tell a server
    // that answered from one that was never reached.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    // Everything needed has been read out by now. The reply is deleted directly, while its network
    // manager still exists.
    delete reply;
    if (timedOut)
        return m_failure = status ? VyPDFSignExit::TsaResponseUnread : VyPDFSignExit::TsaNotConnected;
    switch (error) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return m_failure = VyPDFSignExit::TsaNotConnected;
    case QNetworkReply::RemoteHostClosedError:
        return m_failure = VyPDFSignExit::TsaResponseUnread;
    default:
        // HTTP errors end here too: a 404 has a status and gives TsaResponseUnread, while an error
        // before any status gives TsaRequestNotSent.
        return m_failure = status ? VyPDFSignExit::TsaResponseUnread : VyPDFSignExit::TsaRequestNotSent;
    }
    if (status != 200)
        return m_failure = VyPDFSignExit::TsaResponseUnread;

    // d2i moves the pointer it is given forward, so it gets p and not the start of the buffer.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(answer.constData());
    std::unique_ptr<TS_RESP, RespFree> response(d2i_TS_RESP(nullptr, &p, long(answer.size())));
    if (!response)
        return m_failure = VyPDFSignExit::TsaResponseInvalid;
    // In RFC 3161, 0 means granted and 1 granted with changes; 2 and above, such as a rejection,
    // carry no usable token.
    const long granted = ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(response.get())));
    if (granted != 0 && granted != 1)
        return m_failure = VyPDFSignExit::TsaResponseInvalid;
    // The token still belongs to response and must not be freed here; it is valid only as long as
    // response lives.
    PKCS7 *token = TS_RESP_get_token(response.get());
    if (!token)
        return m_failure = VyPDFSignExit::TsaNoToken;
    // The answer belongs to this request: nonce, imprint and version.
    std::unique_ptr<TS_VERIFY_CTX, VerifyFree> verify(TS_REQ_to_TS_VERIFY_CTX(request.get(), nullptr));
    // The context is built from the kept request, so an answer to a different query fails here.
    // The OpenSSL error queue is emptied so that later calls do not come across this failure.
    if (!verify || TS_RESP_verify_response(verify.get(), response.get()) != 1) {
        ERR_clear_error();
        return m_failure = VyPDFSignExit::TsaResponseInvalid;
    }
    unsigned char *der = nullptr;
    const int size = i2d_PKCS7(token, &der);
    if (size <= 0)
        return m_failure = VyPDFSignExit::TsaNoToken;
    *p_token = QByteArray(reinterpret_cast<char *>(der), size);
    OPENSSL_free(der);
    return m_failure = VyPDFSignExit::Success;
}

// The result is the number of bytes written to p_token, with 0 for failure; the caller then finds
// the reason in failure().
unsigned long VyPDFTimeStampClient::engineTimeStamp(void *p_user, const unsigned char *p_value, unsigned long p_size,
                                                    unsigned char *p_token, unsigned long p_capacity)
{
    auto *client = static_cast<VyPDFTimeStampClient *>(p_user);
    QByteArray token;
    if (client->request(QByteArray(reinterpret_cast<const char *>(p_value), int(p_size)), &token) != 0)
        return 0;
    // request() has succeeded at this point and set m_failure to Success, so the code is replaced
    // by hand. With a capacity of 4096, a token of 5000 bytes is refused whole and nothing is
    // copied.
    if (token.isEmpty() || (unsigned long)token.size() > p_capacity) {
        client->m_failure = VyPDFSignExit::TsaResponseInvalid;
        return 0;
    }
    memcpy(p_token, token.constData(), size_t(token.size()));
    return (unsigned long)token.size();
}
