#include "net/BoundedBody.h"

#include "base/HugePages.h"
#include "base/PageWarmer.h"

#include <QNetworkReply>

#include <simdjson.h>

#include <algorithm>
#include <new>
#include <utility>

namespace {

// Room for the reader to parse the body in place instead of copying it.
constexpr qsizetype readerPadding = simdjson::SIMDJSON_PADDING;

// How much of a body the reply holds before the transfer waits for us.
constexpr qint64 bodyPiece = 1 << 20;

} // namespace

std::optional<qint64> announcedLength(const QNetworkReply &reply)
{
    bool ok = false;
    const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    return ok ? std::optional(length) : std::nullopt;
}

BoundedBody::BoundedBody() = default;
BoundedBody::~BoundedBody() = default;

std::shared_ptr<BoundedBody> BoundedBody::attach(QNetworkReply &reply, qint64 limit)
{
    auto body = std::make_shared<BoundedBody>();
    body->m_limit = limit;
    QNetworkReply *raw = &reply;
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, body] {
        const std::optional<qint64> length = announcedLength(*raw);
        if (!length || *length <= 0 || !body->m_bytes.isEmpty())
            return;
        if (*length > body->m_limit)
            return body->refuse(*raw);
        body->reserveAnnounced(*length);
    });
    raw->setReadBufferSize(bodyPiece);
    QObject::connect(raw, &QIODevice::readyRead, raw, [raw, body] { body->drain(*raw); });
    return body;
}

void BoundedBody::drain(QNetworkReply &reply)
{
    const qint64 available = reply.bytesAvailable();
    if (available <= 0 || m_tooLarge)
        return;
    const qsizetype start = m_bytes.size();
    if (start + available > m_limit)
        return refuse(reply);
    reserve(start + available);
    m_bytes.resize(start + qsizetype(available));
    const qint64 read = reply.read(m_bytes.data() + start, available);
    m_bytes.resize(start + qsizetype(std::max<qint64>(read, 0)));
    if (m_warmer)
        m_warmer->written(size_t(m_bytes.size()));
}

QByteArray BoundedBody::take()
{
    m_warmer.reset();
    reserve(m_bytes.size());
    return std::move(m_bytes);
}

// The whole announced length is reserved at once, so that the body is written
// where it will stay: a block that grows is moved by the kernel as it
// doubles, and on some virtual machines the first read of moved pages costs
// as much as faulting them in afresh (200 ms for 150 MB, against 7 ms). A
// reservation is address space, not memory: its pages are only taken as the
// body arrives, so a peer that announces more than it sends costs nothing.
// Where even the address space is refused, the body grows as it arrives.
void BoundedBody::reserveAnnounced(qint64 length)
{
    try {
        reserve(length);
    } catch (const std::bad_alloc &) {
        m_bytes = QByteArray();
        return;
    }
    m_warmer = std::make_unique<PageWarmer>(m_bytes.data(), size_t(m_bytes.capacity()));
}

// Makes room for `size` bytes and the reader's padding, doubling as the body
// grows but never reserving past the ceiling.
void BoundedBody::reserve(qint64 size)
{
    const qint64 needed = size + readerPadding;
    if (needed <= m_bytes.capacity())
        return;
    // The block may move: nothing may fault in its old place any more.
    m_warmer.reset();
    const qint64 grown = std::max<qint64>(needed, qint64(m_bytes.capacity()) * 2);
    m_bytes.reserve(qsizetype(std::min<qint64>(grown, m_limit + readerPadding)));
    HugePages::prefer(m_bytes.data(), size_t(m_bytes.capacity()));
}

// Past the ceiling the exchange ends at once; the abort is queued so that it
// never runs inside the reply's own signal.
void BoundedBody::refuse(QNetworkReply &reply)
{
    if (std::exchange(m_tooLarge, true))
        return;
    m_warmer.reset();
    m_bytes = QByteArray();
    QMetaObject::invokeMethod(&reply, &QNetworkReply::abort, Qt::QueuedConnection);
}
