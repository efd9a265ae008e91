#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class AppViewModel;
struct LoadOutcome;

// Loads the figures again by themselves, as often as the settings ask ("Refresh
// automatically"): a load of its own starts once the chosen time has passed
// since the last load of any kind finished. None starts while a load runs,
// and after a suspend or a long sleep one load catches up, not one per
// interval missed.
//
// A fleet of clients on one backend is kept from asking it all at once:
//  - each client's interval lies off the chosen one by an offset of its own,
//    up to a tenth of it either way, drawn once for the session, so clients
//    started together drift apart rather than asking in the same second
//    every time;
//  - after consecutive failures the wait doubles, up to an hour (or the
//    chosen interval, when that is longer), and is the chosen one again
//    after a success;
//  - a busy or unavailable backend that asked to be tried again at a time
//    (429 or 503 with Retry-After) is not asked by a timed load before then.
// Loads the user asks for are never held back.
//
// Time is read from a clock that keeps counting through a suspend; the timer
// only wakes the check up (at the due time, and at least every few seconds so
// a wake-up from a suspend is noticed soon). Tests hand in a clock of their
// own and call check() after moving it on, and a seed for the offset.
class AutoRefresh : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::milliseconds()>;
    // Time since boot, suspends included.
    static Clock systemClock();
    // A seed of its own for each run of the application.
    static quint32 randomSeed();

    // The longest the timer sleeps before it looks at the clock again.
    static constexpr std::chrono::milliseconds longestSleep = std::chrono::seconds(15);
    // The longest wait failures back off to, unless the chosen interval is longer.
    static constexpr std::chrono::milliseconds longestBackoff = std::chrono::hours(1);
    // How far a client's interval lies off the chosen one at most, either way, as a share of it.
    static constexpr double spreadShare = 0.1;

    explicit AutoRefresh(AppViewModel *viewModel, Clock clock = systemClock(), quint32 seed = randomSeed(),
                         QObject *parent = nullptr);

    // Starts a timed load when one is due; otherwise sets the timer for the next look.
    void check();
    // How long until the next timed load, none when the refresh is off or no
    // load has finished yet.
    std::optional<std::chrono::milliseconds> dueIn() const;
    // This client's offset from the chosen interval, none when the refresh is off.
    std::optional<std::chrono::milliseconds> offset() const;
    // How long after the last finished load the next timed one comes (the
    // offset, the back-off and the backend's wish included), none when the
    // refresh is off or no load has finished yet.
    std::optional<std::chrono::milliseconds> wait() const;

private:
    std::optional<std::chrono::milliseconds> interval() const;
    void schedule();
    void finished(const LoadOutcome &outcome);

    AppViewModel *m_viewModel;
    Clock m_clock;
    QTimer m_timer;
    double m_spread = 0; // this session's offset, as a share of the interval
    std::optional<std::chrono::milliseconds> m_lastFinished;
    int m_failures = 0; // consecutive failed loads
    // The backend asked not to be asked before then (on m_clock).
    std::optional<std::chrono::milliseconds> m_notBefore;
};
