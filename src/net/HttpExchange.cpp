#include "net/HttpExchange.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <simdjson.h>

#include <coroutine>
#include <memory>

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

// Exchanges still waiting for their answer. When the application quits, or is
// torn down without its loop quitting, each of them is aborted while the
// session still lives: every operation waiting on one then finishes instead
// of staying suspended for good, and requests made after that fail at once.
// Used on the UI thread only, like the session.
struct Pending
{
    QList<QPointer<QNetworkReply>> replies;
    bool closing = false;
    int abandoned = 0; // operations resumed from inside a dying session
    bool hooked = false;
};

Pending &pending()
{
    static Pending state;
    return state;
}

void abortPending()
{
    Pending &state = pending();
    state.closing = true;
    const auto replies = std::exchange(state.replies, {});
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (reply && reply->isRunning())
            reply->abort();
    }
}

void watch(QNetworkReply *reply)
{
    Pending &state = pending();
    if (!state.hooked) {
        state.hooked = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &abortPending);
        qAddPostRoutine(&abortPending);
    }
    state.replies.removeIf([](const QPointer<QNetworkReply> &r) { return !r || r->isFinished(); });
    state.replies.append(reply);
}

// Resumes the waiting operation when the reply has finished, or when it is
// destroyed unfinished: a session deletes its replies without finishing them
// when it goes away, and a wait on `finished` alone would never end then.
class Finished
{
public:
    explicit Finished(QNetworkReply *reply)
        : m_reply(reply)
    {
    }

    bool await_ready() const { return !m_reply || m_reply->isFinished(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        auto resumed = std::make_shared<bool>(false);
        QNetworkReply *reply = m_reply;
        QObject::connect(reply, &QNetworkReply::finished, reply, [waiting, resumed] {
            if (!std::exchange(*resumed, true))
                waiting.resume();
        });
        QObject::connect(reply, &QObject::destroyed, [waiting, resumed] {
            if (std::exchange(*resumed, true))
                return;
            // The session is in the middle of its teardown: nothing the
            // resumed operation asks for next may reach it.
            ++pending().abandoned;
            waiting.resume();
            --pending().abandoned;
        });
    }

    void await_resume() const {}

private:
    QPointer<QNetworkReply> m_reply;
};

bool failedBeforeHttp(QNetworkReply::NetworkError error)
{
    // Connection and proxy problems: 1-199 in QNetworkReply's numbering.
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// Room for the reader to parse the body in place instead of copying it.
constexpr qsizetype readerPadding = simdjson::SIMDJSON_PADDING;

// How much of a body the reply holds before the transfer waits for us.
constexpr qint64 bodyPiece = 1 << 20;

void appendAvailable(QNetworkReply &reply, QByteArray &body)
{
    const qint64 available = reply.bytesAvailable();
    if (available <= 0)
        return;
    const qsizetype start = body.size();
    body.resize(start + qsizetype(available));
    const qint64 read = reply.read(body.data() + start, available);
    body.resize(start + qsizetype(std::max<qint64>(read, 0)));
}

// Qt reports a body that ends before its announced length as complete when
// the peer closes the connection. Compressed bodies are announced by their
// compressed length, so only plain ones can be checked.
bool cutShort(const QNetworkReply &reply, const QByteArray &body)
{
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return false;
    bool ok = false;
    const qint64 announced = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    return ok && qint64(body.size()) < announced;
}

} // namespace

namespace HttpExchange {

QCoro::Task<Expected<Answer, FetchError>> get(QPointer<QNetworkAccessManager> session, QNetworkRequest request)
{
    const QString scheme = request.url().scheme().toLower();
    if (scheme != u"http"_s && scheme != u"https"_s)
        co_return APIClientError::invalidResponse();
    if (!session || pending().closing || pending().abandoned > 0)
        co_return TransportError{QNetworkReply::OperationCanceledError, u"The network is not available."_s, false};

    const ReleaseLater reply{session->get(request)};
    auto body = std::make_shared<QByteArray>();
    QNetworkReply *raw = reply.reply;
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, body] {
        bool ok = false;
        const qint64 length = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        // Only a plausible length is trusted with an allocation up front.
        if (ok && length > 0 && length < (qint64(1) << 31) && body->isEmpty())
            body->reserve(qsizetype(length) + readerPadding);
    });
    // The body arrives in pieces of bounded size, each copied once, straight
    // into its place: a fast peer must not make one turn of the event loop
    // copy a whole large document.
    raw->setReadBufferSize(bodyPiece);
    QObject::connect(raw, &QIODevice::readyRead, raw, [raw, body] { appendAvailable(*raw, *body); });
    if (QCoreApplication::instance())
        watch(raw);

    co_await Finished(raw);
    if (!reply.reply)
        co_return TransportError{QNetworkReply::OperationCanceledError, u"The network is not available."_s, false};

    const QNetworkReply::NetworkError error = raw->error();
    if (failedBeforeHttp(error)) {
        // Aborted because the application is closing: no time-out.
        const bool timedOut = error == QNetworkReply::OperationCanceledError && !pending().closing;
        co_return TransportError{error, raw->errorString(), timedOut};
    }
    const QVariant statusAttribute = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid()) {
        if (error != QNetworkReply::NoError)
            co_return TransportError{error, raw->errorString(), false};
        co_return APIClientError::invalidResponse();
    }
    const int status = statusAttribute.toInt();
    if (status < 200 || status > 299)
        co_return APIClientError::serverStatus(status);
    if (error != QNetworkReply::NoError)
        co_return TransportError{error, raw->errorString(), false};

    appendAvailable(*raw, *body);
    if (cutShort(*raw, *body))
        co_return TransportError{QNetworkReply::RemoteHostClosedError,
                                 QCoreApplication::translate("HttpExchange",
                                                             "The connection closed before the whole answer arrived."),
                                 false};
    if (body->capacity() - body->size() < readerPadding)
        body->reserve(body->size() + readerPadding);
    co_return Answer{status, std::move(*body)};
}

} // namespace HttpExchange
