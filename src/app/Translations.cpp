/*
 * Keeps at most one translator per slot, slot 0 for the application's catalogue and slot 1 for
 * Qt's, and swaps both on every install. The translators are children of the application object,
 * so that object must exist first.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace {

QPointer<QTranslator> &installed(int which)
{
    // A QPointer turns null if the application object deletes its children, so a later replace()
    // does not delete a translator twice.
    static QPointer<QTranslator> translators[2];
    return translators[which];
}

QTranslator *replace(int which, QTranslator *translator)
{
    QPointer<QTranslator> &slot = installed(which);
    if (slot) {
        QCoreApplication::removeTranslator(slot);
        delete slot;
    }
    slot = translator;
    if (translator)
        QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace

bool Translations::install(const QLocale &locale)
{
    auto *own = new QTranslator(QCoreApplication::instance());
    const bool found = own->load(locale, u"orvane-erp"_s, u"_"_s, u":/i18n"_s);
    replace(0, found ? own : nullptr);
    if (!found)
        delete own;

    auto *qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(locale, u"qtbase"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        replace(1, qt);
    } else {
        replace(1, nullptr);
        delete qt;
    }
    return found;
}
