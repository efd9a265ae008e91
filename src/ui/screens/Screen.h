#pragma once

#include <QWidget>

// A screen of the detail area. The window's toolbar shows its navigation
// title (when it has one) and, when it offers one, the refresh control.
class Screen : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Empty for a screen without a title of its own.
    virtual QString navigationTitle() const = 0;
    virtual bool canRefresh() const { return false; }
    // Work of the screen's own is running (an export); the toolbar shows it.
    virtual bool isBusy() const { return false; }
    // The window's Find keys (Ctrl+F): a screen with something to find opens
    // its find bar; the others ignore them.
    virtual void find() { }

Q_SIGNALS:
    // The user asked to see the settings (from the offline banner).
    void settingsRequested();
    void busyChanged();
    // Something changed that a glance tells but a screen reader does not
    // (how many entries a find matches): the window says it out loud.
    void announcement(const QString &text);
};
