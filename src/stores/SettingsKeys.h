#pragma once

#include <QLatin1StringView>

// Every key of the per-user settings file, with what applies while the file
// holds no usable value under it. These names are the file's format: files
// written by earlier versions are read with them, so none of them changes.
// Written through AppSettings::write, into the store AppSettings::openStore
// makes.
namespace SettingsKeys {

template<typename Value>
struct Setting
{
    QLatin1StringView key;
    Value defaultValue; // in use while the file holds nothing usable; never written by itself
};

// The backend address as typed, without its password (that goes to the
// SecretStore, under the same key).
inline constexpr Setting<QLatin1StringView> baseURL{QLatin1StringView("erpBaseURL"),
                                                    QLatin1StringView("http://127.0.0.1:8086")};

// How often the figures are loaded again by themselves, in minutes; 0 is never.
inline constexpr Setting<int> refreshMinutes{QLatin1StringView("refreshMinutes"), 0};

// What is shown when the backend can't be reached: one of these words.
inline constexpr QLatin1StringView offlineShowsSample{"sample"};
inline constexpr QLatin1StringView offlineShowsLastReceived{"lastReceived"};
inline constexpr Setting<QLatin1StringView> offlineShows{QLatin1StringView("offlineShows"), offlineShowsSample};

// The main window as it was left, in a group of its own. Without a usable
// geometry the window opens at its first size.
inline constexpr QLatin1StringView windowGroup{"window"};
inline constexpr QLatin1StringView windowGeometry{"geometry"};
inline constexpr Setting<bool> windowMaximized{QLatin1StringView("maximized"), false};
// Kept by older versions; removed when the window's state is written.
inline constexpr QLatin1StringView windowPlace{"place"};

} // namespace SettingsKeys
