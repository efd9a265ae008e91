#include "ui/wiring/RedrawCoalescer.h"

#include "state/AppViewModel.h"
#include "state/NewEntries.h"

#include <QTimer>

RedrawCoalescer::RedrawCoalescer(AppViewModel *viewModel, std::function<void()> redraw, QObject *parent)
    : QObject(parent)
    , m_redraw(std::move(redraw))
{
    connect(viewModel, &AppViewModel::objectWillChange, this, &RedrawCoalescer::schedule);
    // What is new is state the screens draw too, told apart from the rest.
    connect(viewModel->newEntries(), &NewEntries::countsChanged, this, &RedrawCoalescer::schedule);
}

void RedrawCoalescer::schedule()
{
    if (m_pending)
        return;
    m_pending = true;
    // The announcement comes before the value is stored: read it a turn later.
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        m_redraw();
    });
}
