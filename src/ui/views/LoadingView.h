#pragma once

#include <QWidget>

// What a screen shows while nothing is known yet: a busy indicator above
// "Loading…", centred in the space it is given.
class LoadingView : public QWidget
{
    Q_OBJECT

public:
    explicit LoadingView(QWidget *parent = nullptr);

    static QString text();
};
