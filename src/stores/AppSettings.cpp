#include "stores/AppSettings.h"

#include "identity/AppIdentity.h"
#include "stores/AddressSecret.h"
#include "stores/SettingsKeys.h"
#include "stores/StoreFailure.h"

#include <QFile>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

// Whatever keeps or reads a setting has an application object named once, as
// it is made: every QSettings() and QStandardPaths place derives from it.
void nameApplication()
{
    AppIdentity::nameApplication();
}
Q_COREAPP_STARTUP_FUNCTION(nameApplication)

} // namespace

std::unique_ptr<QSettings> AppSettings::openStore()
{
    return std::make_unique<QSettings>();
}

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
    if (store->status() != QSettings::NoError) {
        m_unreadableAtStart = true;
        m_problems.insert(Stored::settingsFile,
                          tr("Couldn't read the settings file %1; the defaults are used.").arg(m_fileName));
    }
    m_baseURL = stored.typeId() == QMetaType::QString ? stored.toString() : SettingsKeys::baseURL.defaultValue;
    m_refreshMinutes = SettingsKeys::refreshMinutes.read(store->value(SettingsKeys::refreshMinutes.key));
    m_offlineFigures = SettingsKeys::offlineShows.read(store->value(SettingsKeys::offlineShows.key));
    m_keepInPanel = SettingsKeys::keepInPanel.read(store->value(SettingsKeys::keepInPanel.key));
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
        m_secretPending = true;
        connect(&m_secrets, &SecretStore::readFinished, this, &AppSettings::applySecret);
        if (const std::optional<std::optional<QString>> answer = m_secrets.read())
            applySecret(*answer);
        else if (!m_secrets.isReading())
            m_secretPending = false; // answered while it was asked
    }
}

AppSettings::~AppSettings()
{
    // A load waiting for the secret goes on without it.
    settleSecret();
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
    persist();
    // What the user typed wins over a secret still on its way.
    settleSecret();
    if (changed)
        Q_EMIT baseURLChanged();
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
    if (m_unreadableAtStart) {
        // What could not be read is not overwritten unseen: a copy stays beside it.
        m_unreadableAtStart = false;
        QFile::copy(m_fileName, m_fileName + u".unreadable"_s);
    }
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
    if (kept)
        setProblem(Stored::settingsFile, std::nullopt);
    return kept;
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
