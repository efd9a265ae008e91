#pragma once

#include "model/AppSection.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

class NewEntries;

// When the new entries of a section count as seen: once its screen has been
// in front of the user, in the active window, for a short while. Not at the
// moment it is shown: a screen passed through on the way elsewhere (Ctrl+2,
// then Ctrl+4), or a window that was active for an instant, would take the
// marks away before anyone saw them, and the user gets to see which entries
// are new before they stop being so. An entry that arrives while the screen
// is in front is given the same while again.
class SeenTracker : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultDwell{2000};

    SeenTracker(NewEntries *entries, QObject *parent);

    // The section whose screen is shown; none for the other places.
    void setShownSection(std::optional<AppSection> section);
    void setWindowActive(bool active);
    void setDwell(std::chrono::milliseconds dwell);

private:
    void rearm(bool again);

    NewEntries *m_entries;
    std::optional<AppSection> m_section;
    int m_count = 0; // of the section shown, when last counted
    bool m_active = false;
    QTimer m_timer;
};
