/*
 * Starts a timed load once the wait since the last finished load has passed. Each finished load
 * records its time, the failure count and a requested retry time, then sets the timer; the wait is
 * worked out afresh from these whenever it is needed. The timer only leads back to the check,
 * which compares the clock again before it loads. While a timed load is under way no finish time
 * is held, so nothing is due until a load reports its end.
 */
#include "state/AutoRefresh.h"

#include "state/AppViewModel.h"
#include "stores/AppSettings.h"

#include <QRandomGenerator>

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

quint32 AutoRefresh::randomSeed()
{
    return QRandomGenerator::system()->generate();
}

AutoRefresh::AutoRefresh(AppViewModel *viewModel, Clock clock, quint32 seed, QObject *parent)
    : QObject(parent)
    , m_viewModel(viewModel)
    , m_clock(std::move(clock))
{
    QRandomGenerator random(seed);
    // Maps a draw from 0 up to 1 onto -0.1 up to 0.1: 0.75 gives 0.05.
    m_spread = (random.generateDouble() * 2 - 1) * spreadShare;
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AutoRefresh::check);
    connect(viewModel, &AppViewModel::loadFinished, this, &AutoRefresh::finished);
    connect(&viewModel->settings(), &AppSettings::refreshMinutesChanged, this, &AutoRefresh::schedule);
    // That load's finish time on this clock is unknown, so the wait counts from now.
    if (viewModel->lastLoad())
        m_lastFinished = m_clock();
    schedule();
}

void AutoRefresh::finished(const LoadOutcome &outcome)
{
    const auto now = m_clock();
    m_lastFinished = now;
    m_failures = outcome.result == LoadOutcome::Result::failed ? m_failures + 1 : 0;
    m_notBefore.reset();
    if (const auto *status = outcome.failure ? std::get_if<APIClientError>(&*outcome.failure) : nullptr) {
        if (status->retryAt()) {
            // The retry time is a calendar date; it becomes a distance from now to fit the boot
            // clock. A date already past counts as zero.
            const qint64 asked = std::max<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(*status->retryAt()));
            m_notBefore = now + std::chrono::milliseconds(asked);
        }
    }
    schedule();
}

std::optional<std::chrono::milliseconds> AutoRefresh::interval() const
{
    const int minutes = m_viewModel->settings().refreshMinutes();
    if (minutes <= 0)
        return std::nullopt;
    return std::chrono::minutes(minutes);
}

std::optional<std::chrono::milliseconds> AutoRefresh::offset() const
{
    const auto every = interval();
    if (!every)
        return std::nullopt;
    return std::chrono::milliseconds(qint64(double(every->count()) * m_spread));
}

std::optional<std::chrono::milliseconds> AutoRefresh::wait() const
{
    const auto every = interval();
    if (!every || !m_lastFinished)
        return std::nullopt;
    // The first failure waits the interval; each further one doubles it.
    std::chrono::milliseconds base = *every;
    const std::chrono::milliseconds longest = std::max(*every, longestBackoff);
    for (int i = 1; i < m_failures && base < longest; ++i)
        base *= 2;
    // With 20 minutes, a share of 0.05 and three failures, the base goes 20, 40, 80, is capped at
    // 60, and the wait is 61 minutes. The offset is taken from the chosen interval, not from the
    // doubled one.
    std::chrono::milliseconds waits = std::min(base, longest) + *offset();
    if (m_notBefore)
        waits = std::max(waits, *m_notBefore - *m_lastFinished);
    return waits;
}

std::optional<std::chrono::milliseconds> AutoRefresh::dueIn() const
{
    const auto waits = wait();
    if (!waits)
        return std::nullopt;
    return std::max(0ms, *m_lastFinished + *waits - m_clock());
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
    // The timer stays stopped here; the running load's loadFinished sets it again.
    if (m_viewModel->isAnyLoadRunning())
        return;
    // Must come before the load: a settings change meanwhile then finds nothing due and cannot
    // start a second one.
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
