/*
 * A single-shot timer runs while a section is shown, the window is active and the section has new
 * entries; when it fires, that section is marked seen. Changes of section, window state or counts
 * go through rearm(), which starts or stops it.
 */
#include "ui/shell/SeenTracker.h"

#include "state/NewEntries.h"

#include <utility>

SeenTracker::SeenTracker(NewEntries *entries, QObject *parent)
    : QObject(parent)
    , m_entries(entries)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(defaultDwell);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_section && m_active)
            m_entries->markSeen(*m_section);
    });
    connect(m_entries, &NewEntries::countsChanged, this, [this] {
        const int count = m_section ? m_entries->count(*m_section) : 0;
        // exchange() stores the new count and hands back the old one, so a rise from 2 to 3
        // restarts the wait, while a drop from 3 to 2 leaves it running.
        rearm(count > std::exchange(m_count, count));
    });
}

void SeenTracker::setShownSection(std::optional<AppSection> section)
{
    if (section == m_section)
        return;
    m_section = section;
    m_count = section ? m_entries->count(*section) : 0;
    m_timer.stop();
    rearm(false);
}

void SeenTracker::setWindowActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    m_timer.stop();
    rearm(false);
}

void SeenTracker::setDwell(std::chrono::milliseconds dwell)
{
    m_timer.setInterval(dwell);
}

// `again`: more entries are new on the screen in front; they get the whole while.
void SeenTracker::rearm(bool again)
{
    if (!m_section || !m_active || m_entries->count(*m_section) == 0) {
        m_timer.stop();
        return;
    }
    if (again || !m_timer.isActive())
        m_timer.start();
}
