/*
 * Fetches one archive URL over Qt Network and follows redirects by hand, so that each hop is
 * checked again for scheme, origin and plain-HTTP permission. Get makes a manager for this call,
 * and for each hop it sends a request, waits in a local event loop, hands the status and content
 * type to onHeaders once, and hands the body to onBody in chunks as it arrives. A timer polls the
 * stop token, and any callback that returns false ends the transfer. AllowedScheme keeps the
 * plain-HTTP answers per host in two sets that all calling threads share under a mutex.
 */
#include "dicomweb/CQtArchiveHttp.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslError>

#include <memory>

namespace {

// The loop makes at most six requests, so five redirects are followed and the sixth ends with the
// message after the loop.
constexpr int kMaxRedirects = 5;

bool SameOrigin(const QUrl& a, const QUrl& b) {
    // Scheme and host are compared without case, and an absent port counts as the scheme's
    // default, so an https URL that names port 443 and one that names no port are the same origin.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// Where the archive is, for messages: scheme, host and port, never a path, query or user.
std::string Where(const QUrl& url) {
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString()
        .toStdString();
}

std::string NetworkMessage(QNetworkReply::NetworkError code, const QUrl& url) {
    const std::string where = Where(url);
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        return "The archive at " + where + " refuses connections.";
    case QNetworkReply::RemoteHostClosedError:
        return "The archive at " + where + " closed the connection before its answer was complete.";
    case QNetworkReply::HostNotFoundError:
        return "The archive's host " + where + " is not known.";
    case QNetworkReply::TimeoutError:
    // The stop token and a refusing callback both return before this is reached, so a
    // cancelled-operation code here does not come from them; it is worded like a server that went
    // silent.
    case QNetworkReply::OperationCanceledError:
        return "The archive at " + where + " stopped answering.";
    case QNetworkReply::SslHandshakeFailedError:
        return "The secure connection to " + where + " failed: its certificate is not trusted.";
    default:
        return "The archive at " + where + " cannot be reached (network error " + std::to_string(code) + ").";
    }
}

} // namespace

CQtArchiveHttp::CQtArchiveHttp(std::string baseUrl, CArchiveCredentials credentials,
                               PlainHttpQuestion askPlainHttp)
    : m_baseUrl(std::move(baseUrl)), m_credentials(std::move(credentials)),
      m_askPlainHttp(std::move(askPlainHttp)) {}

// Only the name localhost and literal loopback addresses count: any other name does not parse as
// an address and yields false without a lookup, so a name that merely resolves to this machine is
// still asked about.
bool CQtArchiveHttp::IsLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool CQtArchiveHttp::AllowedScheme(const QUrl& url, std::string& error) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http")) {
        error = "The archive's URL must start with https:// or http://.";
        return false;
    }
    if (IsLoopbackHost(url.host()))
        return true;
    const std::string host = url.host().toStdString();
    std::unique_lock lock(m_mutex);
    if (m_plainHttpAllowed.count(host) != 0)
        return true;
    // The host is marked as asked before the lock is dropped, so only one thread ever asks. A
    // second thread that arrives while the question is open, and any call after a no, is refused
    // without asking again.
    if (m_plainHttpAsked.insert(host).second) {
        // The lock is not held across the question, which may wait on the owner, so that other
        // threads' checks can go on meanwhile.
        lock.unlock();
        const bool allowed = m_askPlainHttp && m_askPlainHttp(host);
        lock.lock();
        if (allowed) {
            m_plainHttpAllowed.insert(host);
            return true;
        }
    }
    error = "Plain HTTP to " + host + " was not allowed: the archive would see no encryption.";
    return false;
}

bool CQtArchiveHttp::Get(const std::string& url, const std::string& accept, const HeadersCallback& onHeaders,
                         const BodyCallback& onBody, std::string& error, std::stop_token stop) {
    const QUrl base(QString::fromStdString(m_baseUrl));
    QUrl target(QString::fromStdString(url));
    if (!target.isValid() || !base.isValid() || target.host().isEmpty()) {
        error = "The archive's URL is not valid.";
        return false;
    }
    if (!target.userInfo().isEmpty() || !base.userInfo().isEmpty()) {
        error = "The archive's URL holds a user name: put credentials in the archive's settings instead.";
        return false;
    }
    // The manager lives only for this call, on the calling thread, and outlives every reply made
    // in the loop below. Because it never follows redirects itself, each hop comes back to this
    // loop and is checked again.
    QNetworkAccessManager manager;
    // Credentials never go through Qt's own authentication: a refused one is answered once.
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager.setStrictTransportSecurityEnabled(true);

    // AllowedScheme runs on every hop, so a redirect to plain HTTP on another host needs its own
    // yes.
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        if (!AllowedScheme(target, error))
            return false;
        QNetworkRequest request(target);
        request.setRawHeader("Accept", QByteArray::fromStdString(accept));
        request.setTransferTimeout(m_timeoutMs);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // Sent only while the hop's origin equals the base URL's: a redirect elsewhere drops the
        // header, and a later redirect back to the base origin sends it again.
        const std::string authorization = AuthorizationHeader(m_credentials);
        if (!authorization.empty() && SameOrigin(target, base))
            request.setRawHeader("Authorization", QByteArray::fromStdString(authorization));

        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        // Memory stays bounded however large the answer: the socket is read as the body is taken.
        reply->setReadBufferSize(1 << 20);
        QEventLoop loop;
        bool headersSeen = false;
        bool redirect = false;
        bool failed = false;
        std::string why;
        // Does its work once per hop, for whichever caller reaches it first: the metadata signal,
        // the data signal or the final read after the loop. A 3xx with a Location is a redirect
        // that the caller never sees; a 3xx without one, such as 304, reaches onHeaders as an
        // answer.
        auto takeHeaders = [&] {
            if (headersSeen || failed)
                return;
            headersSeen = true;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status >= 300 && status < 400 && reply->hasRawHeader("Location")) {
                redirect = true;
                return;
            }
            CHttpAnswer answer;
            answer.status = status;
            answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().toStdString();
            if (!onHeaders(answer, why)) {
                failed = true;
                loop.quit();
            }
        };
        // During a redirect or after a refusal, data is still read and dropped, so that the
        // bounded read buffer does not stay full and the reply can finish.
        auto takeBody = [&] {
            takeHeaders();
            if (failed || redirect) {
                reply->readAll();
                return;
            }
            while (reply->bytesAvailable() > 0 && !failed) {
                const QByteArray chunk = reply->read(256 * 1024);
                if (!onBody(std::span(reinterpret_cast<const std::uint8_t*>(chunk.constData()),
                                      static_cast<std::size_t>(chunk.size())),
                            why)) {
                    failed = true;
                    loop.quit();
                }
            }
        };
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                takeHeaders();
        });
        QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, takeBody);
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The stop token gives no signal to Qt's loop, so it is polled, and a stop is noticed
        // within about 50 ms.
        QTimer poll;
        poll.setInterval(50);
        bool cancelled = false;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (stop.stop_requested()) {
                cancelled = true;
                loop.quit();
            }
        });
        poll.start();
        // An already finished reply needs no waiting; its headers and data are taken after the
        // loop.
        if (!reply->isFinished())
            loop.exec();
        poll.stop();
        // Aborted here, outside the reply's own signals, which must not see it.
        if ((cancelled || failed) && !reply->isFinished())
            reply->abort();

        if (cancelled) {
            error = "Cancelled.";
            return false;
        }
        if (failed) {
            error = why.empty() ? "Stopped." : why;
            return false;
        }
        const auto code = reply->error();
        const bool hasStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        // Content and server errors are answers with a status, which the caller judges; any
        // other error means there was no whole answer.
        const bool statusError =
            (code >= QNetworkReply::ContentAccessDenied && code < QNetworkReply::ProtocolUnknownError) ||
            code >= QNetworkReply::InternalServerError;
        if (!hasStatus || (code != QNetworkReply::NoError && !statusError)) {
            // No HTTP answer at all, or one that broke off.
            error = NetworkMessage(code, target);
            return false;
        }
        // Takes any data still buffered after finished, and the headers too when no signal
        // delivered them; for a redirect it only drains.
        takeBody();
        if (failed) {
            error = why.empty() ? "Stopped." : why;
            return false;
        }
        // Any answer that is not a redirect counts as success here, 4xx and 5xx included, because
        // the caller judged the status in onHeaders.
        if (!redirect)
            return true;
        const QUrl next = target.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
        if (!next.isValid() || next.host().isEmpty()) {
            error = "The archive at " + Where(target) + " redirected to an address that is not valid.";
            return false;
        }
        if (target.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https")) {
            error = "The archive at " + Where(target) + " redirected from HTTPS to plain HTTP; not followed.";
            return false;
        }
        target = next;
    }
    error = "The archive redirected more than " + std::to_string(kMaxRedirects) + " times.";
    return false;
}
