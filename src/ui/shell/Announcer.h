#pragma once

#include <QWidget>

// Says a change of state out loud: what a glance at the window tells, said to
// a screen reader without moving the focus. Each announcement shows the
// announcer afresh as a notification named with the text, which screen
// readers speak as it appears. It takes no room and no input.
class Announcer : public QWidget
{
    Q_OBJECT

public:
    explicit Announcer(QWidget *parent = nullptr);

    void announce(const QString &text);
};
