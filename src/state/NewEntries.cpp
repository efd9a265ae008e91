#include "state/NewEntries.h"

#include "base/SerialPool.h"
#include "base/ThreadPoolTask.h"
#include "model/TextDecoder.h"
#include "state/EntryDiff.h"
#include "stores/KnownEntries.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcKnown, "orvane.known", QtInfoMsg)

} // namespace

// The known set of one address, on the pool's thread only.
struct NewEntries::Worker
{
    QString address;
    bool loaded = false;
    std::optional<KnownEntries::Set> known; // none: no snapshot of the address was shown yet
    bool dirty = false;

    void use(const QString &wanted)
    {
        if (loaded && address == wanted)
            return;
        flush();
        address = wanted;
        loaded = true;
        KnownEntries::ReadOutcome outcome = KnownEntries::read(address);
        if (!outcome.problem.isEmpty())
            qCWarning(lcKnown, "The known entries in %s are ignored, nothing is known yet: %s",
                      qPrintable(KnownEntries::filePath(address)), qPrintable(outcome.problem));
        known = std::move(outcome.set);
    }

    void flush()
    {
        if (!dirty || !known)
            return;
        dirty = false;
        QString problem;
        if (!KnownEntries::write(address, *known, &problem))
            qCWarning(lcKnown, "The known entries could not be kept in %s: %s",
                      qPrintable(KnownEntries::filePath(address)), qPrintable(problem));
    }

    // Written after the answer is handed back, before the next job.
    static void flushLater(const std::shared_ptr<Worker> &worker)
    {
        NewEntries::pool()->start([worker] { worker->flush(); });
    }
};

struct NewEntries::Outcome
{
    std::array<std::vector<quint64>, 4> fresh;
    QList<Arrival> arrivals;
};

NewEntries::NewEntries(QObject *parent)
    : QObject(parent)
    , m_worker(std::make_shared<Worker>())
{
}

NewEntries::~NewEntries()
{
    // Bounded: a disk that doesn't answer doesn't hold up quitting for good.
    pool()->waitForDone(5000);
}

QThreadPool *NewEntries::pool()
{
    // One thread, never freed: the jobs run in the order they were asked for.
    static QThreadPool *const one = newSerialPool();
    return one;
}

int NewEntries::count(AppSection section) const
{
    return int(m_fresh[section.value()].size());
}

int NewEntries::total() const
{
    int sum = 0;
    for (const auto &keys : m_fresh)
        sum += int(keys.size());
    return sum;
}

bool NewEntries::isNew(AppSection section, QStringView id) const
{
    if (m_fresh[section.value()].empty())
        return false;
    const QByteArray utf8 = id.toUtf8();
    return isNew(section, std::string_view(utf8.constData(), size_t(utf8.size())));
}

bool NewEntries::isNew(AppSection section, std::string_view utf8Id) const
{
    const std::vector<quint64> &keys = m_fresh[section.value()];
    return !keys.empty() && holdsKey(keys, KnownEntries::keyOf(section, utf8Id));
}

void NewEntries::markSeen(AppSection section)
{
    std::vector<quint64> &fresh = m_fresh[section.value()];
    if (fresh.empty())
        return;
    const Keys keys = std::make_shared<const std::vector<quint64>>(std::move(fresh));
    fresh.clear();
    seen(keys);
    Q_EMIT countsChanged();
    Q_EMIT sectionSeen(section);
}

void NewEntries::markAllSeen()
{
    for (const AppSection section : AppSection::allCases())
        markSeen(section);
}

void NewEntries::showFromBackend(const Feed &feed, const QString &address, LoadOrigin origin)
{
    ++m_shown;
    // Marks of another backend say nothing about this one's entries.
    if (address != m_address)
        setFresh({});
    m_address = address;
    take(address, feed, origin);
}

void NewEntries::showNothingNew()
{
    ++m_shown;
    m_address.clear();
    setFresh({});
}

void NewEntries::setFresh(std::array<std::vector<quint64>, 4> fresh)
{
    if (fresh == m_fresh)
        return;
    m_fresh = std::move(fresh);
    Q_EMIT countsChanged();
}

NewEntries::Outcome NewEntries::work(std::shared_ptr<Worker> worker, QString address, Feed feed, quint32 today)
{
    worker->use(address);
    const bool firstSight = !worker->known;
    EntryDiff diff = diffEntries(feed, firstSight ? KnownEntries::Set() : std::move(*worker->known), today, firstSight);
    worker->known = std::move(diff.known);
    worker->dirty = true;
    Worker::flushLater(worker);

    Outcome outcome{std::move(diff.fresh), {}};
    outcome.arrivals.reserve(qsizetype(diff.arrived.size()));
    for (const qsizetype position : diff.arrived) {
        const auto text = [&](Feed::Field field) { return PeerJson::decodeText(*feed.text(position, field)); };
        const std::optional<AppSection> section = AppSection::fromRawValue(text(Feed::Field::section));
        if (section)
            outcome.arrivals.append(
                {*section, text(Feed::Field::id), text(Feed::Field::title), text(Feed::Field::subtitle)});
    }
    return outcome;
}

void NewEntries::forget(std::shared_ptr<Worker> worker, QString address, Keys keys)
{
    worker->use(address);
    if (!worker->known)
        return;
    ::markSeen(*worker->known, *keys);
    worker->dirty = true;
    worker->flush();
}

QCoro::Task<> NewEntries::take(QString address, Feed feed, LoadOrigin origin)
{
    const QPointer<NewEntries> self(this);
    const quint64 shown = m_shown;
    const quint64 job = ++m_jobs;
    ++m_pending;
    Outcome outcome = co_await onThreadPool(pool(), &NewEntries::work, m_worker, std::move(address), std::move(feed),
                                            KnownEntries::today());
    if (!self)
        co_return;
    --m_pending;
    // What was seen after this snapshot was handed over is seen still.
    for (const SeenSince &since : m_seenSince) {
        if (since.job <= job)
            continue;
        for (auto &keys : outcome.fresh)
            std::erase_if(keys,
                          [&](quint64 key) { return std::binary_search(since.keys->begin(), since.keys->end(), key); });
    }
    std::erase_if(m_seenSince, [job](const SeenSince &since) { return since.job <= job; });
    if (shown == m_shown)
        setFresh(std::move(outcome.fresh));
    if (!outcome.arrivals.isEmpty())
        Q_EMIT arrived(origin, outcome.arrivals);
    if (m_pending == 0)
        Q_EMIT settled();
}

QCoro::Task<> NewEntries::seen(Keys keys)
{
    const QPointer<NewEntries> self(this);
    const quint64 job = ++m_jobs;
    ++m_pending;
    if (m_pending > 1)
        m_seenSince.push_back({job, keys});
    co_await onThreadPool(pool(), &NewEntries::forget, m_worker, m_address, keys);
    if (!self)
        co_return;
    --m_pending;
    std::erase_if(m_seenSince, [job](const SeenSince &since) { return since.job <= job; });
    if (m_pending == 0)
        Q_EMIT settled();
}
