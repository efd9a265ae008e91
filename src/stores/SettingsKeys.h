#pragma once

#include <QByteArrayView>
#include <QCoreApplication>
#include <QLatin1StringView>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstddef>
#include <optional>
#include <type_traits>

// Every setting of the per-user settings file, one entry each: its key, what
// applies while the file holds no usable value under it, and for an option
// the values it offers with the word the file keeps for each and the label
// the form shows. These keys and words are the file's format: files written
// by earlier versions are read with them, so none of them changes.
// Written through AppSettings::write, into the store AppSettings::openStore
// makes; each setting of AppSettings says its change with a signal of its own.
namespace SettingsKeys {

template<typename Value>
struct Setting
{
    QLatin1StringView key;
    Value defaultValue; // in use while the file holds nothing usable; never written by itself
};

// One value an option offers.
template<typename Value>
struct Choice
{
    Value value;
    QLatin1StringView word; // what the file holds for it
    // The form's label, translated in the context "SettingsKeys"; one with
    // "%n" counts the value (a number), for the plural forms.
    const char *label;
};

// A setting that takes one of a fixed list of values. A value the file holds
// that names none of them (hand-edited, or from a later version) reads as
// the default.
template<typename Value, std::size_t Count>
struct Option
{
    QLatin1StringView key;
    Value defaultValue;
    std::array<Choice<Value>, Count> choices;

    constexpr bool offers(Value value) const { return find(value) != nullptr; }

    Value read(const QVariant &stored) const
    {
        // A list (an unquoted comma in a hand-edited file) names nothing.
        if (!stored.isValid() || stored.typeId() == QMetaType::QStringList)
            return defaultValue;
        const QString word = stored.toString().trimmed();
        for (const Choice<Value> &choice : choices) {
            if (word == choice.word)
                return choice.value;
        }
        return defaultValue;
    }

    // What the file holds for an offered value.
    QString word(Value value) const
    {
        const Choice<Value> *choice = find(value);
        return choice ? QString(choice->word) : QString(find(defaultValue)->word);
    }

    QString label(const Choice<Value> &choice) const
    {
        int count = -1;
        if constexpr (std::is_integral_v<Value>) {
            if (QByteArrayView(choice.label).contains("%n"))
                count = int(choice.value);
        }
        return QCoreApplication::translate("SettingsKeys", choice.label, nullptr, count);
    }

private:
    constexpr const Choice<Value> *find(Value value) const
    {
        for (const Choice<Value> &choice : choices) {
            if (choice.value == value)
                return &choice;
        }
        return nullptr;
    }
};

// The backend address as typed, without its password (that goes to the
// SecretStore, under the same key).
inline constexpr Setting<QLatin1StringView> baseURL{QLatin1StringView("erpBaseURL"),
                                                    QLatin1StringView("http://127.0.0.1:8086")};

// How often the figures are loaded again by themselves, in minutes; 0 is never.
inline constexpr Option<int, 5> refreshMinutes{
    QLatin1StringView("refreshMinutes"),
    0,
    {{
        {0, QLatin1StringView("0"), QT_TRANSLATE_NOOP("SettingsKeys", "Off")},
        {1, QLatin1StringView("1"), QT_TRANSLATE_NOOP("SettingsKeys", "Every minute")},
        {5, QLatin1StringView("5"), QT_TRANSLATE_N_NOOP("SettingsKeys", "Every %n minutes")},
        {15, QLatin1StringView("15"), QT_TRANSLATE_N_NOOP("SettingsKeys", "Every %n minutes")},
        {60, QLatin1StringView("60"), QT_TRANSLATE_N_NOOP("SettingsKeys", "Every %n minutes")},
    }},
};

// What is shown when the backend can't be reached.
enum class OfflineFigures { sample, lastReceived };
inline constexpr Option<OfflineFigures, 2> offlineShows{
    QLatin1StringView("offlineShows"),
    OfflineFigures::sample,
    {{
        {OfflineFigures::sample, QLatin1StringView("sample"), QT_TRANSLATE_NOOP("SettingsKeys", "Sample data")},
        {OfflineFigures::lastReceived, QLatin1StringView("lastReceived"),
         QT_TRANSLATE_NOOP("SettingsKeys", "The last snapshot received")},
    }},
};

// What closing the window does where the desktop has a panel: end the
// application, or leave it running there. The form's box is the label of
// `true`.
inline constexpr Option<bool, 2> keepInPanel{
    QLatin1StringView("keepInPanel"),
    false,
    {{
        {false, QLatin1StringView("false"), QT_TRANSLATE_NOOP("SettingsKeys", "Quit when the window is closed")},
        {true, QLatin1StringView("true"),
         QT_TRANSLATE_NOOP("SettingsKeys", "Keep running in the panel when the window is closed")},
    }},
};

// A setting that holds a list of names, none by default; which names count
// is for its owner to say. One name alone is kept as plain text.
struct NameList
{
    QLatin1StringView key;

    QStringList read(const QVariant &stored) const
    {
        if (stored.typeId() == QMetaType::QString)
            return {stored.toString()};
        return stored.typeId() == QMetaType::QStringList ? stored.toStringList() : QStringList();
    }
};

// The sections whose new entries are told in a notification, by the names
// entries carry ("Orders", …); names of no section are dropped when read.
inline constexpr NameList notifyNewEntries{QLatin1StringView("notifyNewEntries")};

// The main window as it was left, in a group of its own. Without a usable
// geometry the window opens at its first size.
inline constexpr QLatin1StringView windowGroup{"window"};
inline constexpr QLatin1StringView windowGeometry{"geometry"};
inline constexpr Setting<bool> windowMaximized{QLatin1StringView("maximized"), false};
// Kept by older versions; removed when the window's state is written.
inline constexpr QLatin1StringView windowPlace{"place"};

} // namespace SettingsKeys
