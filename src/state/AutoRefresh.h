#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class AppViewModel;

// Loads the figures again by themselves, as often as the settings ask ("Refresh
// automatically"): a load of its own starts once the chosen time has passed
// since the last load of any kind finished. None starts while a load runs,
// and after a suspend or a long sleep one load catches up, not one per
// interval missed.
//
// Time is read from a clock that keeps counting through a suspend; the timer
// only wakes the check up (at the due time, and at least every few seconds so
// a wake-up from a suspend is noticed soon). Tests hand in a clock of their
// own and call check() after moving it on.
class AutoRefresh : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::milliseconds()>;
    // Time since boot, suspends included.
    static Clock systemClock();

    // The longest the timer sleeps before it looks at the clock again.
    static constexpr std::chrono::milliseconds longestSleep = std::chrono::seconds(15);

    explicit AutoRefresh(AppViewModel *viewModel, Clock clock = systemClock(), QObject *parent = nullptr);

    // Starts a timed load when one is due; otherwise sets the timer for the next look.
    void check();
    // How long until the next timed load, none when the refresh is off or no
    // load has finished yet.
    std::optional<std::chrono::milliseconds> dueIn() const;

private:
    std::optional<std::chrono::milliseconds> interval() const;
    void schedule();

    AppViewModel *m_viewModel;
    Clock m_clock;
    QTimer m_timer;
    std::optional<std::chrono::milliseconds> m_lastFinished;
};
