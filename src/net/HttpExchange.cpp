#include "net/HttpExchange.h"

#include "net/BoundedBody.h"
#include "net/NetworkSession.h"
#include "net/ReplyRegistry.h"
#include "net/RetryAfter.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslError>
#include <QThread>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Replies are released on the next turn of the event loop: deleting one that
// its time-out aborted, from inside the coroutine that awaited it, crashes
// QCoro 0.8 when the next request follows. One its session already deleted
// needs no release.
struct ReleaseLater
{
    QPointer<QNetworkReply> reply;
    ~ReleaseLater()
    {
        if (reply)
            reply->deleteLater();
    }
};

bool failedBeforeHttp(QNetworkReply::NetworkError error)
{
    // Connection and proxy problems: 1-199 in QNetworkReply's numbering.
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// Qt reports a body that ends before its announced length as complete when
// the peer closes the connection. Compressed bodies are announced by their
// compressed length, so only plain ones can be checked.
bool cutShort(const QNetworkReply &reply, qint64 received)
{
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return false;
    const std::optional<qint64> announced = announcedLength(reply);
    return announced && received < *announced;
}

// Qt names a body it could not unpack, but its message may end where the
// reason should stand.
QString describeFailure(const QNetworkReply &reply)
{
    const QString message = reply.errorString();
    if (!message.trimmed().endsWith(u':'))
        return message;
    const QString encoding = QString::fromLatin1(reply.rawHeader("Content-Encoding").trimmed());
    return QCoreApplication::translate("HttpExchange",
                                       "The answer could not be unpacked: its %1 data is damaged or incomplete.")
        .arg(encoding.isEmpty() ? u"compressed"_s : encoding);
}

// The most telling of what the certificate check found.
TransportError::Tls tlsProblem(const QList<QSslError> &errors)
{
    TransportError::Tls found = TransportError::Tls::handshake;
    for (const QSslError &error : errors) {
        switch (error.error()) {
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::CertificateUntrusted:
        case QSslError::InvalidCaCertificate:
            return TransportError::Tls::untrustedAuthority;
        case QSslError::CertificateExpired:
        case QSslError::CertificateNotYetValid:
            found = TransportError::Tls::expired;
            break;
        case QSslError::HostNameMismatch:
            if (found == TransportError::Tls::handshake)
                found = TransportError::Tls::wrongHost;
            break;
        default:
            break;
        }
    }
    return found;
}

// The scheme, host and port that a validator was given by: only they may be
// asked about it again.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == u"https"_s ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort) == b.port(defaultPort);
}

// What Qt would follow under its own rule (NoLessSafeRedirectPolicy): the web's
// schemes only, and never from https to plain http.
bool followable(const QUrl &from, const QUrl &to)
{
    const QString scheme = to.scheme().toLower();
    if (scheme != u"http"_s && scheme != u"https"_s)
        return false;
    return !(from.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0 && scheme == u"http"_s);
}

// A conditional request redirected to another origin: where it was sent on,
// and with which status, once the reply has been stopped there.
struct ElsewhereRedirect
{
    QUrl target;
    int status = 0;
};

QCoro::Task<Expected<HttpExchange::Answer, FetchError>> ready(Expected<HttpExchange::Answer, FetchError> outcome)
{
    co_return outcome;
}

QCoro::Task<Expected<HttpExchange::Answer, FetchError>> exchangeHere(QPointer<QNetworkAccessManager> session,
                                                                     QNetworkRequest request, qint64 maxBodySize,
                                                                     const QObject *cancelWith,
                                                                     HttpExchange::Progress progress)
{
    using namespace HttpExchange;
    if (!session || ReplyRegistry::of(*session).isClosing())
        co_return unavailableError();

    const bool cancellable = cancelWith != nullptr;
    const QPointer<const QObject> token(cancelWith);
    // Qt refuses a body that unpacks at a high ratio; the ceiling already
    // bounds what a body may unpack to, which is what that check guards.
    request.setDecompressedSafetyCheckThreshold(-1);

    // Held weakly: the registry goes with the session, which may go first.
    const QPointer<ReplyRegistry> watching(&ReplyRegistry::of(*session));
    watching->renewIfDue(*session);
    if (HttpValidators::isConditional(request))
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    const ReleaseLater reply{session->get(request)};
    QNetworkReply *raw = reply.reply;
    const std::shared_ptr<BoundedBody> body = BoundedBody::attach(*raw, maxBodySize);
    watching->watch(raw);
    const auto tlsErrors = std::make_shared<QList<QSslError>>();
    QObject::connect(raw, &QNetworkReply::sslErrors, raw,
                     [tlsErrors](const QList<QSslError> &errors) { *tlsErrors = errors; });
    if (cancellable)
        QObject::connect(cancelWith, &QObject::destroyed, raw, &QNetworkReply::abort);
    // Validators go only to the origin that gave them: Qt would copy every
    // header to wherever a redirect points. A redirect within the origin is
    // followed as Qt would; one elsewhere stops here and is asked afresh,
    // without them, so that a 304 from there can't pass for "unchanged".
    const auto elsewhere = std::make_shared<std::optional<ElsewhereRedirect>>();
    // Qt 6.4 keeps none of an answer's headers when they are more than it
    // reads (a field over about 100 KiB), and then waits for a body it can't
    // frame until the time-out: a status with no header at all is that.
    const auto headersTooLarge = std::make_shared<bool>(false);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, headersTooLarge] {
        if (raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && raw->rawHeaderPairs().isEmpty()) {
            *headersTooLarge = true;
            raw->abort();
        }
    });
    if (HttpValidators::isConditional(request)) {
        QObject::connect(
            raw, &QNetworkReply::redirected, raw, [raw, elsewhere, origin = request.url()](const QUrl &to) {
                if (sameOrigin(origin, to) && followable(raw->url(), to)) {
                    Q_EMIT raw->redirectAllowed();
                    return;
                }
                *elsewhere = ElsewhereRedirect{to, raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()};
                raw->abort();
            });
    }
    if (progress) {
        QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [progress](qint64 received, qint64 total) {
            progress(received, total > 0 ? std::optional(total) : std::nullopt);
        });
    }

    co_await watching->finished(raw);
    if (!reply.reply)
        co_return unavailableError();
    if (cancellable && !token)
        co_return cancelledError();
    if (*headersTooLarge)
        co_return APIClientError::headersTooLarge();
    if (*elsewhere) {
        const ElsewhereRedirect redirect = **elsewhere;
        // A redirect Qt would not follow is the answer, as it is without validators.
        if (!followable(raw->url(), redirect.target))
            co_return APIClientError::serverStatus(redirect.status);
        QNetworkRequest unconditional = request;
        unconditional.setUrl(redirect.target);
        unconditional.setRawHeader("If-None-Match", QByteArray());
        unconditional.setRawHeader("If-Modified-Since", QByteArray());
        co_return co_await exchangeHere(session, std::move(unconditional), maxBodySize, cancelWith,
                                        std::move(progress));
    }
    if (body->isTooLarge())
        co_return APIClientError::responseTooLarge(maxBodySize);

    const QNetworkReply::NetworkError error = raw->error();
    if (failedBeforeHttp(error)) {
        // Aborted because the application is closing: no time-out.
        const bool timedOut = error == QNetworkReply::OperationCanceledError && !(watching && watching->isClosing());
        // The connection it waited on may be dead; the next load does not wait on it again.
        if (timedOut && watching && session)
            watching->renewConnections(*session);
        TransportError failure{error, raw->errorString(), timedOut};
        if (error == QNetworkReply::SslHandshakeFailedError)
            failure.tls = tlsProblem(*tlsErrors);
        co_return failure;
    }
    const QVariant statusAttribute = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid()) {
        if (error != QNetworkReply::NoError)
            co_return TransportError{error, describeFailure(*raw), false};
        co_return APIClientError::invalidResponse();
    }
    const int status = statusAttribute.toInt();
    // Only a question that named a version may be told it is unchanged.
    if (status == 304 && HttpValidators::isConditional(request))
        co_return Answer{{}, HttpValidators::of(*raw), true, raw->rawHeader("Cache-Control"), {}};
    if (status == 429 || status == 503)
        co_return APIClientError::serverStatus(
            status, RetryAfter::read(raw->rawHeader("Retry-After"), QDateTime::currentDateTimeUtc()));
    if (status < 200 || status > 299)
        co_return APIClientError::serverStatus(status);
    if (error != QNetworkReply::NoError)
        co_return TransportError{error, describeFailure(*raw), false};

    body->drain(*raw);
    if (body->isTooLarge())
        co_return APIClientError::responseTooLarge(maxBodySize);
    if (cutShort(*raw, body->size()))
        co_return TransportError{
            QNetworkReply::RemoteHostClosedError,
            QCoreApplication::translate("HttpExchange", "The connection closed before the whole answer arrived."),
            false};
    co_return Answer{body->take(), HttpValidators::of(*raw), false, raw->rawHeader("Cache-Control"),
                     raw->rawHeader("Content-Encoding").trimmed()};
}

} // namespace

namespace HttpExchange {

bool Answer::forbidsStoring() const
{
    // Directives are tokens, in any case, some with an argument after "=".
    for (const QByteArray &directive : cacheControl.split(',')) {
        const qsizetype argument = directive.indexOf('=');
        const QByteArray name = (argument < 0 ? directive : directive.left(argument)).trimmed().toLower();
        if (name == "no-store")
            return true;
    }
    return false;
}

FetchError cancelledError()
{
    return TransportError{QNetworkReply::OperationCanceledError, u"Replaced by a newer request."_s, false,
                          TransportError::Tls::none, TransportError::Kind::cancelled};
}

void renewConnections(QPointer<QNetworkAccessManager> session)
{
    if (session)
        QMetaObject::invokeMethod(session, [session] {
            if (session)
                ReplyRegistry::of(*session).renewConnections(*session);
        });
}

FetchError unavailableError()
{
    return TransportError{QNetworkReply::OperationCanceledError,
                          QCoreApplication::translate("HttpExchange", "The network is not available."), false};
}

QCoro::Task<Expected<Answer, FetchError>> get(QPointer<QNetworkAccessManager> session, QNetworkRequest request,
                                              qint64 maxBodySize, const QObject *cancelWith, Progress progress)
{
    const QUrl url = request.url();
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http"_s && scheme != u"https"_s)
        return ready(APIClientError::unsupportedScheme());
    if (url.host().isEmpty())
        return ready(APIClientError::invalidBaseURL());
    if (!session)
        return ready(unavailableError());
    if (session->thread() != QThread::currentThread())
        return NetworkSession::across(&exchangeHere, std::move(session), std::move(request), maxBodySize, cancelWith,
                                      std::move(progress));
    return exchangeHere(std::move(session), std::move(request), maxBodySize, cancelWith, std::move(progress));
}

} // namespace HttpExchange
