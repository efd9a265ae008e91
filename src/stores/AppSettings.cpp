#include "stores/AppSettings.h"

#include "identity/AppIdentity.h"
#include "stores/AddressSecret.h"
#include "stores/SettingsKeys.h"
#include "stores/StoreFailure.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcSettings, "orvane.settings")

// A settings file is a few hundred bytes; of a damaged one this much is kept.
constexpr qint64 unreadableCopyCeiling = 4 * 1024 * 1024;

// Whatever keeps or reads a setting has an application object named once, as
// it is made: every QSettings() and QStandardPaths place derives from it.
void nameApplication()
{
    AppIdentity::nameApplication();
}
Q_COREAPP_STARTUP_FUNCTION(nameApplication)

} // namespace

namespace {

// How each settings file read when this process first opened it. QSettings
// parses a file once and shares what it read with every later store of the
// same file while the file is unchanged, and their status then says nothing
// of a file it could not read (the single-instance check opens it first).
struct FirstReads
{
    QMutex mutex;
    QHash<QString, QSettings::Status> byFile;
};

FirstReads &firstReads()
{
    static FirstReads reads;
    return reads;
}

} // namespace

std::unique_ptr<QSettings> AppSettings::openStore()
{
    auto store = std::make_unique<QSettings>();
    FirstReads &reads = firstReads();
    const QMutexLocker lock(&reads.mutex);
    if (!reads.byFile.contains(store->fileName()))
        reads.byFile.insert(store->fileName(), store->status());
    return store;
}

bool AppSettings::readWhenFirstOpened(const QSettings &store)
{
    FirstReads &reads = firstReads();
    const QMutexLocker lock(&reads.mutex);
    return store.status() == QSettings::NoError
        && reads.byFile.value(store.fileName(), QSettings::NoError) == QSettings::NoError;
}

void AppSettings::markRead(const QString &fileName)
{
    FirstReads &reads = firstReads();
    const QMutexLocker lock(&reads.mutex);
    reads.byFile.insert(fileName, QSettings::NoError);
}

namespace {

// The sections among `names`, once each, in section order.
QList<AppSection> sectionsNamed(const QStringList &names)
{
    QList<AppSection> sections;
    for (AppSection section : AppSection::allCases()) {
        if (names.contains(section.rawValue()))
            sections.append(section);
    }
    return sections;
}

QStringList namesOf(const QList<AppSection> &sections)
{
    QStringList names;
    for (AppSection section : sections)
        names.append(section.rawValue());
    return names;
}

} // namespace

AppSettings::AppSettings(QObject *parent)
    : AppSettings(SecretStore::Place::secretService, parent)
{
}

AppSettings::AppSettings(SecretStore::Place secrets, QObject *parent)
    : QObject(parent)
    , m_fileName(openStore()->fileName())
    , m_secrets(m_fileName, secrets)
{
    // A value that isn't text (a list, say, from a hand-edited file) counts as
    // no value. An unreadable file reads as empty: the default applies, and
    // Settings says so.
    const std::unique_ptr<QSettings> store(openStore());
    const QVariant stored = store->value(SettingsKeys::baseURL.key);
    if (!readWhenFirstOpened(*store)) {
        m_unreadableAtStart = true;
        m_problems.insert(Stored::settingsFile,
                          tr("Couldn't read the settings file %1; the defaults are used.").arg(m_fileName));
    } else if (QFile::exists(unreadableCopyPath())) {
        // The file reads again: the copy of what once could not be read goes.
        QFile::remove(unreadableCopyPath());
    }
    m_baseURL = stored.typeId() == QMetaType::QString ? stored.toString() : SettingsKeys::baseURL.defaultValue;
    m_refreshMinutes = SettingsKeys::refreshMinutes.read(store->value(SettingsKeys::refreshMinutes.key));
    m_offlineFigures = SettingsKeys::offlineShows.read(store->value(SettingsKeys::offlineShows.key));
    m_keepInPanel = SettingsKeys::keepInPanel.read(store->value(SettingsKeys::keepInPanel.key));
    m_notifyNewEntries = sectionsNamed(
        SettingsKeys::notifyNewEntries.read(store->value(SettingsKeys::notifyNewEntries.key)));
    // Only an address with a user can have left a secret behind: others never
    // ask the secret store anything.
    m_secretMayBeStored = AddressSecret::hasUser(m_baseURL) || QFile::exists(m_secrets.filePath());
    connect(&m_secrets, &SecretStore::problemChanged, this, [this] {
        const std::optional<QString> &reason = m_secrets.problem();
        setProblem(Stored::password,
                   reason ? std::optional(tr("Couldn't save %1: %2").arg(nameOf(Stored::password), *reason))
                          : std::nullopt);
    });
    if (!AddressSecret::split(m_baseURL).password.isEmpty()) {
        // A password in the clear, from before passwords were kept apart.
        persist(true);
    } else if (m_secretMayBeStored) {
        // Done before this returns when the owner-only file answers.
        m_secretPending = true;
        readSecret();
    }
}

AppSettings::~AppSettings()
{
    finishTyping();
    // A load waiting for the secret goes on without it.
    settleSecret();
}

QCoro::Task<> AppSettings::readSecret()
{
    const QPointer<AppSettings> self(this);
    const std::optional<QString> secret = co_await m_secrets.read();
    if (self)
        applySecret(secret);
}

void AppSettings::applySecret(const std::optional<QString> &secret)
{
    if (!m_secretPending)
        return;
    // The secret belongs to this address only while the file still names it;
    // an address changed by hand since does not get it.
    if (secret && *secret != m_baseURL && AddressSecret::split(*secret).address == m_baseURL) {
        Q_EMIT objectWillChange();
        m_baseURL = *secret;
    }
    settleSecret();
}

void AppSettings::settleSecret()
{
    if (!m_secretPending)
        return;
    m_secretPending = false;
    Q_EMIT secretSettled();
}

void AppSettings::setBaseURL(const QString &baseURL)
{
    Q_EMIT objectWillChange();
    const bool changed = baseURL != m_baseURL;
    m_baseURL = baseURL;
    m_typedUnwritten = false;
    persist();
    // What the user typed wins over a secret still on its way.
    settleSecret();
    if (changed)
        Q_EMIT baseURLChanged();
}

void AppSettings::typeBaseURL(const QString &baseURL)
{
    Q_EMIT objectWillChange();
    const bool changed = baseURL != m_baseURL;
    m_baseURL = baseURL;
    // "user:4711" may be a host and a port or a password on its way: none of
    // it goes where others may read it until that is settled.
    m_typedUnwritten = AddressSecret::mayBeginPassword(baseURL);
    if (!m_typedUnwritten)
        persist();
    // What the user typed wins over a secret still on its way.
    settleSecret();
    if (changed)
        Q_EMIT baseURLChanged();
}

void AppSettings::finishTyping()
{
    if (std::exchange(m_typedUnwritten, false))
        persist();
}

bool AppSettings::setRefreshMinutes(int minutes)
{
    const int was = m_refreshMinutes;
    if (!storeOption(Stored::refreshMinutes, SettingsKeys::refreshMinutes, m_refreshMinutes, minutes))
        return false;
    if (minutes != was)
        Q_EMIT refreshMinutesChanged(minutes);
    return true;
}

bool AppSettings::setOfflineFigures(OfflineFigures figures)
{
    const OfflineFigures was = m_offlineFigures;
    if (!storeOption(Stored::offlineFigures, SettingsKeys::offlineShows, m_offlineFigures, figures))
        return false;
    if (figures != was)
        Q_EMIT offlineFiguresChanged(figures);
    return true;
}

void AppSettings::setKeepInPanel(bool keep)
{
    const bool was = m_keepInPanel;
    storeOption(Stored::keepInPanel, SettingsKeys::keepInPanel, m_keepInPanel, keep);
    if (keep != was)
        Q_EMIT keepInPanelChanged(keep);
}

void AppSettings::setNotifyNewEntries(const QList<AppSection> &sections)
{
    const QList<AppSection> was = m_notifyNewEntries;
    Q_EMIT objectWillChange();
    m_notifyNewEntries = sectionsNamed(namesOf(sections));
    write(Stored::notifyNewEntries, [this](QSettings &store) {
        store.setValue(SettingsKeys::notifyNewEntries.key, namesOf(m_notifyNewEntries));
    });
    if (m_notifyNewEntries != was)
        Q_EMIT notifyNewEntriesChanged();
}

template<typename Value, std::size_t Count>
bool AppSettings::storeOption(Stored what, const SettingsKeys::Option<Value, Count> &option, Value &field, Value value)
{
    if (!option.offers(value))
        return false;
    Q_EMIT objectWillChange();
    field = value;
    write(what, [&](QSettings &store) { store.setValue(option.key, option.word(value)); });
    return true;
}

void AppSettings::persist(bool now)
{
    // A store that can't be written costs the persistence, and Settings says so.
    const AddressSecret::Parts parts = AddressSecret::split(m_baseURL);
    if (!parts.password.isEmpty()) {
        if (now)
            m_secrets.writeNow(m_baseURL);
        else
            m_secrets.write(m_baseURL);
        m_secretMayBeStored = true;
    } else if (m_secretMayBeStored) {
        m_secrets.write(std::nullopt);
        m_secretMayBeStored = false;
    }
    write(Stored::address, [&parts](QSettings &store) { store.setValue(SettingsKeys::baseURL.key, parts.address); });
}

bool AppSettings::write(Stored what, const std::function<void(QSettings &)> &change)
{
    if (std::exchange(m_unreadableAtStart, false))
        keepUnreadableCopy();
    // A store of its own for every write: a store's status, once failed,
    // stays failed, and the next write is tried afresh.
    const std::unique_ptr<QSettings> store(openStore());
    change(*store);
    store->sync();
    const bool kept = store->status() == QSettings::NoError;
    setProblem(
        what,
        kept ? std::nullopt
             : std::optional(tr("Couldn't save %1: %2").arg(nameOf(what), StoreFailure::writeReason(m_fileName))));
    // A file that is written again has been read too.
    if (kept) {
        markRead(m_fileName);
        setProblem(Stored::settingsFile, std::nullopt);
    }
    return kept;
}

QString AppSettings::unreadableCopyPath() const
{
    return m_fileName + u".unreadable"_s;
}

void AppSettings::keepUnreadableCopy()
{
    // What could not be read is not overwritten unseen: a copy stays beside
    // it until the file reads again, its owner's alone and with no address's
    // password in it (older versions kept passwords in the settings file).
    QFile damaged(m_fileName);
    if (!damaged.open(QIODevice::ReadOnly))
        return;
    const QByteArray copy = AddressSecret::maskedIn(damaged.read(unreadableCopyCeiling));
    QSaveFile file(unreadableCopyPath());
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(copy) != copy.size() || !file.commit())
        qCWarning(lcSettings, "The copy of the unreadable settings file could not be kept: %s",
                  qPrintable(file.errorString()));
}

void AppSettings::setProblem(Stored what, std::optional<QString> problem)
{
    if (m_problems.value(what) == problem.value_or(QString()))
        return;
    Q_EMIT objectWillChange();
    if (problem)
        m_problems.insert(what, *problem);
    else
        m_problems.remove(what);
    Q_EMIT storeProblemsChanged();
}

QString AppSettings::nameOf(Stored what)
{
    switch (what) {
    case Stored::settingsFile:
        return tr("the settings file");
    case Stored::address:
        return tr("the address");
    case Stored::password:
        return tr("the password");
    case Stored::refreshMinutes:
        return tr("how often to refresh");
    case Stored::offlineFigures:
        return tr("what to show offline");
    case Stored::keepInPanel:
        return tr("what closing the window does");
    case Stored::notifyNewEntries:
        return tr("which new entries to notify of");
    case Stored::window:
        return tr("the window's size and place");
    }
    Q_UNREACHABLE();
    return {};
}

QStringList AppSettings::storeProblems() const
{
    return m_problems.values();
}
