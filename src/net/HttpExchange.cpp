#include "net/HttpExchange.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <simdjson.h>

#include <algorithm>
#include <coroutine>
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

    void await_resume() const { }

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

// The most an announced length reserves before any of the body has arrived.
constexpr qint64 firstReservation = qint64(16) << 20;

// The body as it arrives, never longer than the ceiling.
struct Body
{
    QByteArray bytes;
    qint64 limit = 0;
    bool tooLarge = false;

    // Makes room for `size` bytes and the reader's padding, doubling as the
    // body grows but never reserving past the ceiling.
    void reserve(qint64 size)
    {
        const qint64 needed = size + readerPadding;
        if (needed <= bytes.capacity())
            return;
        const qint64 grown = std::max<qint64>(needed, qint64(bytes.capacity()) * 2);
        bytes.reserve(qsizetype(std::min<qint64>(grown, limit + readerPadding)));
    }
};

// Past the ceiling the exchange ends at once; the abort is queued so that it
// never runs inside the reply's own signal.
void refuse(QNetworkReply &reply, Body &body)
{
    if (std::exchange(body.tooLarge, true))
        return;
    body.bytes = QByteArray();
    QMetaObject::invokeMethod(&reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

void appendAvailable(QNetworkReply &reply, Body &body)
{
    const qint64 available = reply.bytesAvailable();
    if (available <= 0 || body.tooLarge)
        return;
    const qsizetype start = body.bytes.size();
    if (start + available > body.limit)
        return refuse(reply, body);
    body.reserve(start + available);
    body.bytes.resize(start + qsizetype(available));
    const qint64 read = reply.read(body.bytes.data() + start, available);
    body.bytes.resize(start + qsizetype(std::max<qint64>(read, 0)));
}

// The announced length, when the answer states one.
std::optional<qint64> announcedLength(const QNetworkReply &reply)
{
    bool ok = false;
    const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    return ok ? std::optional(length) : std::nullopt;
}

// Qt reports a body that ends before its announced length as complete when
// the peer closes the connection. Compressed bodies are announced by their
// compressed length, so only plain ones can be checked.
bool cutShort(const QNetworkReply &reply, const QByteArray &body)
{
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return false;
    const std::optional<qint64> announced = announcedLength(reply);
    return announced && qint64(body.size()) < *announced;
}

} // namespace

namespace HttpExchange {

QCoro::Task<Expected<Answer, FetchError>> get(QPointer<QNetworkAccessManager> session, QNetworkRequest request,
                                              qint64 maxBodySize)
{
    const QUrl url = request.url();
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http"_s && scheme != u"https"_s)
        co_return APIClientError::unsupportedScheme();
    if (url.host().isEmpty())
        co_return APIClientError::invalidBaseURL();
    if (!session || pending().closing || pending().abandoned > 0)
        co_return TransportError{QNetworkReply::OperationCanceledError,
                                 QCoreApplication::translate("HttpExchange", "The network is not available."), false};

    const ReleaseLater reply{session->get(request)};
    auto body = std::make_shared<Body>();
    body->limit = maxBodySize;
    QNetworkReply *raw = reply.reply;
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, body] {
        const std::optional<qint64> length = announcedLength(*raw);
        if (!length || *length <= 0 || !body->bytes.isEmpty())
            return;
        if (*length > body->limit)
            return refuse(*raw, *body);
        // The length is the peer's word, not a licence to allocate.
        body->reserve(std::min(*length, firstReservation));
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
        co_return TransportError{QNetworkReply::OperationCanceledError,
                                 QCoreApplication::translate("HttpExchange", "The network is not available."), false};
    if (body->tooLarge)
        co_return APIClientError::responseTooLarge(maxBodySize);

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
    if (body->tooLarge)
        co_return APIClientError::responseTooLarge(maxBodySize);
    if (cutShort(*raw, body->bytes))
        co_return TransportError{
            QNetworkReply::RemoteHostClosedError,
            QCoreApplication::translate("HttpExchange", "The connection closed before the whole answer arrived."),
            false};
    body->reserve(body->bytes.size());
    co_return Answer{status, std::move(body->bytes)};
}

} // namespace HttpExchange
