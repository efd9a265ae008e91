#include "stores/SecretStore.h"

#include "identity/AppIdentity.h"
#include "stores/SettingsKeys.h"
#include "stores/StoreFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace {

// The entry, in the owner-only file and in the desktop's secret store.
const QString entryKey = SettingsKeys::baseURL.key;
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString service()
{
    return AppIdentity::appId;
}

// The end of a job of the secret store: the job once it finished, none when
// it did not within `timeout` (-1: no time-out). A job that did not is not
// deleted: it goes on, and deletes itself when it ends.
QCoro::Task<std::optional<QKeychain::Job *>> ended(QKeychain::Job *job, std::chrono::milliseconds timeout)
{
    const std::optional<std::tuple<QKeychain::Job *>> result = co_await qCoro(job, &QKeychain::Job::finished, timeout);
    if (!result)
        co_return std::nullopt;
    co_return std::get<0>(*result);
}

// Starts a job for the entry and awaits its end, as ended() does.
QCoro::Task<std::optional<QKeychain::Job *>> run(QKeychain::Job *job, std::chrono::milliseconds timeout)
{
    job->setKey(entryKey);
    // Listening before the start: a job may end at once.
    QCoro::Task<std::optional<QKeychain::Job *>> end = ended(job, timeout);
    job->start();
    co_return co_await std::move(end);
}

} // namespace

SecretStore::SecretStore(const QString &settingsFile, Place place, QObject *parent)
    : QObject(parent)
    , m_filePath(
          QFileInfo(settingsFile).dir().filePath(QFileInfo(settingsFile).completeBaseName() + u" secrets.conf"_s))
    , m_place(place)
{
}

SecretStore::~SecretStore()
{
    // Quitting does not wait for the secret store: what it has not confirmed
    // goes to the file, which its next answer takes over.
    if (m_place == Place::secretService && m_wantedSerial != 0 && m_keychainSerial != m_wantedSerial
        && m_fileSerial != m_wantedSerial)
        writeFile(m_wanted);
}

QCoro::Task<std::optional<QString>> SecretStore::read()
{
    if (const std::optional<std::optional<QString>> stored = readFile()) {
        m_usedSecretService = false;
        if (m_place == Place::secretService && m_wantedSerial == 0) {
            // Newer than whatever the secret store holds: handed over to it.
            m_wanted = *stored;
            m_wantedSerial = m_fileSerial = 1;
            storeNewest();
        }
        co_return *stored;
    }
    if (m_place == Place::fileOnly)
        co_return std::nullopt;

    const QPointer<SecretStore> self(this);
    m_reading = true;
    const std::optional<QKeychain::Job *> job = co_await run(new QKeychain::ReadPasswordJob(service()),
                                                             secretServiceTimeout);
    // Asked too late, or gone meanwhile: the answer is none.
    if (!self)
        co_return std::nullopt;
    m_reading = false;
    if (!job || (*job)->error() != QKeychain::NoError)
        co_return std::nullopt;
    m_usedSecretService = true;
    co_return static_cast<QKeychain::ReadPasswordJob *>(*job)->textData();
}

void SecretStore::want(const std::optional<QString> &address)
{
    m_wanted = address;
    ++m_wantedSerial;
    // Behind a job that is already late, the newest is kept in the file meanwhile.
    if (m_place == Place::fileOnly || (m_lateJob && m_fileSerial != m_wantedSerial))
        keepInFile();
}

void SecretStore::write(const std::optional<QString> &address)
{
    want(address);
    if (m_place == Place::secretService) {
        m_pausedSerial = m_wantedSerial;
        storeAfterPause(m_wantedSerial);
    }
}

void SecretStore::writeNow(const std::optional<QString> &address)
{
    want(address);
    if (m_place == Place::secretService) {
        m_pausedSerial = 0;
        storeNewest();
    }
}

bool SecretStore::isSettled() const
{
    return m_pauses == 0 && !m_storing && !m_reading;
}

void SecretStore::storeAfterPause(quint64 serial)
{
    ++m_pauses;
    // A delayed call bound to the store, not a suspended coroutine: a store
    // that ends within the pause takes the call with it, where a sleeping
    // coroutine would outlive it, never to be resumed.
    QTimer::singleShot(writePause, this, [this, serial] {
        --m_pauses;
        // A later keystroke has a pause of its own.
        if (serial == m_pausedSerial) {
            m_pausedSerial = 0;
            storeNewest();
        }
    });
}

void SecretStore::storeNewest()
{
    if (!m_storing)
        storeInSecretService();
}

QCoro::Task<> SecretStore::storeInSecretService()
{
    const QPointer<SecretStore> self(this);
    m_storing = true;
    // Newest wins: after each job, only the newest address goes, once the
    // pause after its keystroke is over. A failed write is not tried again
    // on its own.
    while (m_triedSerial < m_wantedSerial && m_pausedSerial != m_wantedSerial) {
        const quint64 serial = m_triedSerial = m_wantedSerial;
        const bool removal = !m_wanted;
        QKeychain::Job *job = nullptr;
        if (removal) {
            job = new QKeychain::DeletePasswordJob(service());
        } else {
            auto *writing = new QKeychain::WritePasswordJob(service());
            writing->setTextData(*m_wanted);
            job = writing;
        }
        const QPointer<QKeychain::Job> running(job);
        std::optional<QKeychain::Job *> answer = co_await run(job, secretServiceTimeout);
        if (!self)
            co_return;
        if (!answer && running) {
            // The job goes on (the secret store may still answer), but the
            // newest address does not wait for it.
            m_lateJob = true;
            if (m_fileSerial != m_wantedSerial)
                keepInFile();
            answer = co_await ended(running, std::chrono::milliseconds(-1));
            if (!self)
                co_return;
            m_lateJob = false;
        }
        const QKeychain::Error error = answer ? (*answer)->error() : QKeychain::OtherError;
        const bool kept = error == QKeychain::NoError || (removal && error == QKeychain::EntryNotFound);
        if (kept) {
            m_keychainSerial = std::max(m_keychainSerial, serial);
            if (serial == m_wantedSerial) {
                // The secret store holds the newest: the file's older copy
                // goes, or, where it can't be removed, holds the same.
                m_usedSecretService = true;
                if (removeFile())
                    m_fileSerial = 0;
                else
                    keepInFile();
                setProblem(std::nullopt);
            }
        } else if (serial == m_wantedSerial && m_fileSerial != m_wantedSerial) {
            keepInFile();
        }
    }
    m_storing = false;
}

void SecretStore::keepInFile()
{
    const bool kept = m_wanted || m_place == Place::secretService ? writeFile(m_wanted) : removeFile();
    if (!kept) {
        setProblem(StoreFailure::writeReason(m_filePath));
        return;
    }
    m_fileSerial = m_wanted || m_place == Place::secretService ? m_wantedSerial : 0;
    m_usedSecretService = false;
    setProblem(std::nullopt);
}

std::optional<std::optional<QString>> SecretStore::readFile() const
{
    if (!QFile::exists(m_filePath))
        return std::nullopt;
    // An empty value says that the newest is none.
    const QVariant value = QSettings(m_filePath, QSettings::IniFormat).value(entryKey);
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return std::optional<QString>();
    return std::optional(value.toString());
}

bool SecretStore::writeFile(const std::optional<QString> &address)
{
    // The file is made readable by its owner alone before anything is
    // written to it; the settings writer keeps the mode of the file it
    // replaces.
    if (!QDir().mkpath(QFileInfo(m_filePath).path()))
        return false;
    QFile file(m_filePath);
    if (!file.exists() && !file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
        return false;
    file.close();
    if (!file.setPermissions(ownerOnly))
        return false;
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.setValue(entryKey, address.value_or(QString()));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool SecretStore::removeFile()
{
    return !QFile::exists(m_filePath) || QFile::remove(m_filePath);
}

void SecretStore::setProblem(std::optional<QString> problem)
{
    if (problem == m_problem)
        return;
    m_problem = std::move(problem);
    Q_EMIT problemChanged();
}
