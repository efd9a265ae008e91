#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The start at login: the application's entry in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart, as the XDG autostart rules name it), made from
// the packaged desktop entry, which starts the application in the panel
// (`--background`). The file is the state: there is no setting beside it, so
// what the desktop's own tools change is what the application reads.
//
// Written as the user's own file (OwnerFile): replaced whole, owner-only,
// never through a link; a folder others can change is refused.
namespace LoginStart {

// Where the entry goes.
QString filePath();

// The entry is there and not switched off (Hidden=true, or GNOME's
// X-GNOME-Autostart-enabled=false: how desktops switch one off without
// removing it).
bool isEnabled();

// Writes or removes the entry. None on success, otherwise why not, as a
// sentence for Settings to show; nothing else changes then.
std::optional<QString> enable();
std::optional<QString> disable();

// The entry written: the packaged one, started in the background, without
// the startup notice of a window that isn't opened.
QByteArray entry();

} // namespace LoginStart
