#pragma once

#include "model/AppSection.h"
#include "model/Feed.h"
#include "state/LoadOutcome.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include <array>
#include <memory>
#include <string_view>
#include <vector>

class QThreadPool;

// What is new since the user last looked, per backend address. The first
// snapshot ever shown from an address makes its entries known without any
// being new; afterwards an entry (by section and id) that no snapshot shown
// before held is new, and stays new until the user has had its section in
// front of them or marks it seen, also across restarts. Sample data and
// figures kept for offline use are never new and change nothing known.
//
// The state tells it each snapshot it shows; what that snapshot changes is
// worked out and kept (stores/KnownEntries) on a thread of its own, in the
// order the snapshots were shown. Until the answer is back the marks stay
// those of the snapshot before. Lives on the UI thread.
class NewEntries : public QObject
{
    Q_OBJECT

public:
    struct Arrival
    {
        AppSection section = AppSection::orders;
        QString id;
        QString title;
        QString subtitle;
    };

    explicit NewEntries(QObject *parent = nullptr);
    // Waits for the known set to be written, so that nothing the user
    // looked at is lost at quitting.
    ~NewEntries() override;

    // The new entries of the snapshot shown.
    int count(AppSection section) const;
    int total() const;
    bool isNew(AppSection section, QStringView id) const;
    // The same for an id as the feed keeps it (UTF-8), without decoding it.
    bool isNew(AppSection section, std::string_view utf8Id) const;

    // The user has seen the section's new entries (or all of them).
    void markSeen(AppSection section);
    void markAllSeen();

    // What the state shows: a snapshot `origin` fetched from `address`
    // (trimmed), or something that is never new (sample data, kept figures).
    void showFromBackend(const Feed &feed, const QString &address, LoadOrigin origin);
    void showNothingNew();

    // Whether what the snapshots shown change is known: false while one is
    // still being worked out. `settled` says when it becomes true.
    bool isSettled() const { return m_pending == 0; }

    // The one thread the known sets are worked out, read and written on.
    static QThreadPool *pool();

Q_SIGNALS:
    // After any count changed.
    void countsChanged();
    // Once after a snapshot from a backend brought entries that no snapshot
    // of that backend held before; never for its first, in feed order.
    void arrived(LoadOrigin origin, QList<NewEntries::Arrival> arrivals);
    // The section's new entries became seen.
    void sectionSeen(AppSection section);
    void settled();

private:
    struct Worker;
    struct Outcome;
    using Keys = std::shared_ptr<const std::vector<quint64>>;
    static Outcome work(std::shared_ptr<Worker> worker, QString address, Feed feed, quint32 today);
    static void forget(std::shared_ptr<Worker> worker, QString address, Keys keys);
    QCoro::Task<> take(QString address, Feed feed, LoadOrigin origin);
    QCoro::Task<> seen(Keys keys);
    void setFresh(std::array<std::vector<quint64>, 4> fresh);

    std::shared_ptr<Worker> m_worker;
    // Per section, the keys of the new entries shown, sorted.
    std::array<std::vector<quint64>, 4> m_fresh;
    QString m_address;   // of the snapshot shown, when it came from a backend
    quint64 m_shown = 0; // counts the snapshots shown
    quint64 m_jobs = 0;  // counts what was handed to the thread, in order
    int m_pending = 0;
    // Entries seen while a snapshot was being worked out: its answer still
    // has them as new.
    struct SeenSince
    {
        quint64 job;
        Keys keys;
    };
    std::vector<SeenSince> m_seenSince;
};

Q_DECLARE_METATYPE(NewEntries::Arrival)
