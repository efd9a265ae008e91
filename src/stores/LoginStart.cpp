/*
 * Turns the start at login on and off by writing or removing one desktop entry, and answers
 * whether it is on by reading that entry back. Each call opens the autostart folder through
 * OwnerFile::Folder and works inside it, with no state kept in the program. Enabling takes its
 * content from entry(), which adapts the desktop entry built into the application's resources.
 */
#include "stores/LoginStart.h"

#include "identity/AppIdentity.h"
#include "stores/OwnerFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

constexpr QLatin1StringView autostartFolder{"autostart"};
// An entry is a few lines; a larger file there is not one to read.
constexpr qint64 entryCeiling = 64 * 1024;

QString configHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString fileName()
{
    return AppIdentity::appId + u".desktop"_s;
}

QString because(const QString &sentence, const OwnerFile::Problem &problem)
{
    return sentence.arg(problem.reason());
}

} // namespace

QString LoginStart::filePath()
{
    return configHome() + u'/' + autostartFolder + u'/' + fileName();
}

// A folder or file that is missing, refused or too large to read counts as not enabled; the reason
// is dropped here.
bool LoginStart::isEnabled()
{
    const auto folder = OwnerFile::Folder::open(configHome(), {autostartFolder}, OwnerFile::Folder::Create::no);
    if (!folder)
        return false;
    const auto content = folder.value().read(fileName(), entryCeiling);
    if (!content)
        return false;
    for (const QByteArray &line : content.value().split('\n')) {
        // Trimming lets a line match despite a carriage return or blanks around it.
        const QByteArray trimmed = line.trimmed();
        if (trimmed == "Hidden=true" || trimmed == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

// Copies the packaged entry line by line, changing only the command and the startup notice. Empty
// when the resource can't be opened, which enable() reports.
QByteArray LoginStart::entry()
{
    QFile packaged(u":/packaging/desktop-entry"_s);
    QByteArray result;
    if (!packaged.open(QIODevice::ReadOnly))
        return result;
    QByteArray text = packaged.readAll();
    // Without this the split would end in an empty piece, written out as an extra blank line:
    // "A\nB\n" is cut to "A\nB" and comes out as "A\nB\n" again.
    if (text.endsWith('\n'))
        text.chop(1);
    for (const QByteArray &line : text.split('\n')) {
        // Matches at the start of the line, so a TryExec= line is copied unchanged.
        if (line.startsWith("Exec="))
            result += "Exec=orvane-erp --background";
        else if (line.startsWith("StartupNotify="))
            result += "StartupNotify=false";
        else
            result += line;
        result += '\n';
    }
    return result;
}

std::optional<QString> LoginStart::enable()
{
    const QString sentence = QCoreApplication::translate("LoginStart", "Couldn't set the start at login: %1");
    const auto folder = OwnerFile::Folder::open(configHome(), {autostartFolder}, OwnerFile::Folder::Create::yes);
    if (!folder)
        return because(sentence, folder.error());
    const QByteArray content = entry();
    if (content.isEmpty())
        return sentence.arg(QCoreApplication::translate("LoginStart", "the application's desktop entry is missing"));
    if (const std::optional<OwnerFile::Problem> problem = folder.value().replace(fileName(), {content}))
        return because(sentence, *problem);
    return std::nullopt;
}

std::optional<QString> LoginStart::disable()
{
    const QString sentence = QCoreApplication::translate("LoginStart", "Couldn't remove the start at login: %1");
    const auto folder = OwnerFile::Folder::open(configHome(), {autostartFolder}, OwnerFile::Folder::Create::no);
    // No folder means no entry, so that is already success; Folder::remove() treats a missing file
    // the same way.
    if (!folder)
        return folder.error().refusal == OwnerFile::Refusal::missing ? std::nullopt
                                                                     : std::optional(because(sentence, folder.error()));
    if (const std::optional<OwnerFile::Problem> problem = folder.value().remove(fileName()))
        return because(sentence, *problem);
    return std::nullopt;
}
