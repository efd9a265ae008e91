#pragma once

#include <QLocale>

// Loads the interface texts for a language: the application's own catalogue
// (built into the program) and Qt's catalogue for its standard dialogs and
// messages. Installing again for another language replaces both. English,
// the language of the keys, needs no catalogue. Returns whether the
// application's catalogue for the locale was found.
namespace Translations {
bool install(const QLocale &locale = QLocale());
}
