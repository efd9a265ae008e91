#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <optional>

class PageWarmer;
class QNetworkReply;

// A reply's body, collected as it arrives and never longer than a ceiling. It
// arrives in pieces of bounded size, each copied once, straight into its
// place: a fast peer must not make one turn of the event loop copy a whole
// large document, and no large copy happens at the end. An announced length
// reserves address space for the body, taken as memory only as the body
// arrives; one above the ceiling, or a body that grows past it, aborts the
// exchange at once. The pages of a large body are faulted in a little ahead
// of its arrival, off this thread (PageWarmer).
class BoundedBody
{
public:
    BoundedBody();
    ~BoundedBody();
    BoundedBody(const BoundedBody &) = delete;
    BoundedBody &operator=(const BoundedBody &) = delete;

    // Starts collecting the body of `reply`, which is read through this from
    // now on.
    static std::shared_ptr<BoundedBody> attach(QNetworkReply &reply, qint64 limit);

    // Reads what the reply still holds.
    void drain(QNetworkReply &reply);

    bool isTooLarge() const { return m_tooLarge; }
    qint64 size() const { return m_bytes.size(); }
    // The body, with room for the reader's padding after it.
    QByteArray take();

private:
    void reserveAnnounced(qint64 length);
    void reserve(qint64 size);
    void refuse(QNetworkReply &reply);

    QByteArray m_bytes;
    std::unique_ptr<PageWarmer> m_warmer; // over m_bytes' block, while it stays where it is
    qint64 m_limit = 0;
    bool m_tooLarge = false;
};

// The length the answer announces, when it states one.
std::optional<qint64> announcedLength(const QNetworkReply &reply);
