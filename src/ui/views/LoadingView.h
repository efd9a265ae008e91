#pragma once

#include "state/AppViewModel.h"

#include <QWidget>

class QProgressBar;
class StyledLabel;

// What a screen shows while nothing is known yet: a busy indicator above
// "Loading…", centred in the space it is given. Given the state, it also
// shows how much of the snapshot has arrived.
class LoadingView : public QWidget
{
    Q_OBJECT

public:
    explicit LoadingView(QWidget *parent = nullptr);
    LoadingView(const AppViewModel *viewModel, QWidget *parent);

    static QString text();
    // "Loading… 45 of 150 MB" where the size is known, else the amount so
    // far ("Loading… 12.4 MB"); "Loading…" before anything has arrived.
    static QString progressText(const std::optional<AppViewModel::LoadProgress> &progress);
    // Shows `progress` on `bar`: a share where the size is known, else busy.
    static void showProgress(QProgressBar *bar, const std::optional<AppViewModel::LoadProgress> &progress);

private:
    void showProgressOf(const AppViewModel *viewModel);

    QProgressBar *m_busy = nullptr;
    StyledLabel *m_label = nullptr;
};
