#pragma once

#include <QObject>

#include <functional>

class AppViewModel;

// Turns a burst of change announcements from the application state (what is
// new among them) into one redraw on the next turn of the event loop. Screens keep no data: the
// callback reads the state afresh.
class RedrawCoalescer : public QObject
{
    Q_OBJECT

public:
    RedrawCoalescer(AppViewModel *viewModel, std::function<void()> redraw, QObject *parent);

private:
    // Redraw on the next turn, once for all the announcements until then.
    void schedule();

    std::function<void()> m_redraw;
    bool m_pending = false;
};
