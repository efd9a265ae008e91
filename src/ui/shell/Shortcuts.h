#pragma once

#include <functional>

class Announcer;
class QListWidget;
class QWidget;

// Every key of the window, in one place (the README's keyboard table lists
// them): F5 and Ctrl+R refresh, Ctrl+1 to Ctrl+6 choose the rows of the
// places and Ctrl+, the settings, the Find keys (Ctrl+F) go to the shown
// screen, Ctrl+Shift+M marks every new entry as seen, Ctrl+W closes the
// window and Ctrl+Q quits from anywhere.
namespace Shortcuts {

// What the window's keys ask of it.
struct Actions
{
    std::function<void()> refresh;
    std::function<void()> find;
    std::function<void()> markAllSeen;
};

// Gives `window` its keys. A place's key puts the focus on its row of
// `places` (settings last), which screen readers then read; where the row
// already is current, `announcer` says its name.
void install(QWidget *window, QListWidget *places, Announcer *announcer, Actions actions);

} // namespace Shortcuts
