#include "state/AutoRefresh.h"

#include "state/AppViewModel.h"
#include "stores/AppSettings.h"

#include <algorithm>

#include <time.h>

using namespace std::chrono_literals;

AutoRefresh::Clock AutoRefresh::systemClock()
{
    return [] {
        timespec now{};
        // CLOCK_BOOTTIME goes on through a suspend; the monotonic clock, which QTimer uses, does not.
        clock_gettime(CLOCK_BOOTTIME, &now);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::seconds(now.tv_sec)
                                                                     + std::chrono::nanoseconds(now.tv_nsec));
    };
}

AutoRefresh::AutoRefresh(AppViewModel *viewModel, Clock clock, QObject *parent)
    : QObject(parent)
    , m_viewModel(viewModel)
    , m_clock(std::move(clock))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AutoRefresh::check);
    connect(viewModel, &AppViewModel::loadFinished, this, [this] {
        m_lastFinished = m_clock();
        schedule();
    });
    connect(&viewModel->settings(), &AppSettings::refreshMinutesChanged, this, &AutoRefresh::schedule);
    if (viewModel->lastLoad())
        m_lastFinished = m_clock();
    schedule();
}

std::optional<std::chrono::milliseconds> AutoRefresh::interval() const
{
    const int minutes = m_viewModel->settings().refreshMinutes();
    if (minutes <= 0)
        return std::nullopt;
    return std::chrono::minutes(minutes);
}

std::optional<std::chrono::milliseconds> AutoRefresh::dueIn() const
{
    const auto every = interval();
    if (!every || !m_lastFinished)
        return std::nullopt;
    return std::max(0ms, *m_lastFinished + *every - m_clock());
}

void AutoRefresh::check()
{
    const auto due = dueIn();
    if (!due || *due > 0ms) {
        schedule();
        return;
    }
    // Due: a load that runs (any load) sets the next due time when it finishes.
    m_timer.stop();
    if (m_viewModel->isAnyLoadRunning())
        return;
    m_lastFinished.reset();
    m_viewModel->load(AppViewModel::LoadOrigin::timer);
}

void AutoRefresh::schedule()
{
    const auto due = dueIn();
    if (!due) {
        m_timer.stop();
        return;
    }
    m_timer.start(std::clamp(*due, 0ms, longestSleep));
}
