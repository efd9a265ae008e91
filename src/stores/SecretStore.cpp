#include "stores/SecretStore.h"

#include "identity/AppIdentity.h"
#include "stores/SettingsKeys.h"
#include "stores/StoreFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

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

QTimer *singleShotTimer(std::chrono::milliseconds interval, QObject *parent)
{
    auto *timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(interval);
    return timer;
}

} // namespace

SecretStore::SecretStore(const QString &settingsFile, Place place, QObject *parent)
    : QObject(parent)
    , m_filePath(
          QFileInfo(settingsFile).dir().filePath(QFileInfo(settingsFile).completeBaseName() + u" secrets.conf"_s))
    , m_place(place)
    , m_readTimeout(singleShotTimer(secretServiceTimeout, this))
    , m_pause(singleShotTimer(writePause, this))
    , m_jobTimeout(singleShotTimer(secretServiceTimeout, this))
{
    connect(m_pause, &QTimer::timeout, this, &SecretStore::storeWanted);
    connect(m_jobTimeout, &QTimer::timeout, this, &SecretStore::jobTimedOut);
    connect(m_readTimeout, &QTimer::timeout, this, [this] {
        // Asked too late: the job ends (and deletes itself) unheard.
        disconnect(m_reading, nullptr, this, nullptr);
        m_reading = nullptr;
        Q_EMIT readFinished(std::nullopt);
        checkSettled();
    });
}

SecretStore::~SecretStore()
{
    // Quitting does not wait for the secret store: what it has not confirmed
    // goes to the file, which its next answer takes over.
    if (m_place == Place::secretService && m_wantedSerial != 0 && m_keychainSerial != m_wantedSerial
        && m_fileSerial != m_wantedSerial)
        writeFile(m_wanted);
}

std::optional<std::optional<QString>> SecretStore::read()
{
    if (const std::optional<std::optional<QString>> stored = readFile()) {
        m_usedSecretService = false;
        if (m_place == Place::secretService && m_wantedSerial == 0) {
            // Newer than whatever the secret store holds: handed over to it.
            m_wanted = *stored;
            m_wantedSerial = m_fileSerial = 1;
            storeWanted();
        }
        return stored;
    }
    if (m_place == Place::fileOnly)
        return std::optional<QString>();

    auto *job = new QKeychain::ReadPasswordJob(service());
    job->setKey(entryKey);
    m_reading = job;
    connect(job, &QKeychain::Job::finished, this, [this, job] {
        if (job != m_reading)
            return;
        m_readTimeout->stop();
        m_reading = nullptr;
        std::optional<QString> found;
        if (job->error() == QKeychain::NoError) {
            found = job->textData();
            m_usedSecretService = true;
        }
        Q_EMIT readFinished(found);
        checkSettled();
    });
    m_readTimeout->start();
    job->start();
    return std::nullopt;
}

void SecretStore::write(const std::optional<QString> &address)
{
    m_wanted = address;
    ++m_wantedSerial;
    if (m_place == Place::fileOnly)
        storeWanted();
    else
        m_pause->start();
}

void SecretStore::writeNow(const std::optional<QString> &address)
{
    m_wanted = address;
    ++m_wantedSerial;
    m_pause->stop();
    storeWanted();
}

bool SecretStore::isSettled() const
{
    return !m_pause->isActive() && !m_job && !m_reading;
}

void SecretStore::storeWanted()
{
    if (m_place == Place::fileOnly) {
        keepInFile();
        checkSettled();
        return;
    }
    if (m_job) {
        // One job at a time; the newest follows when it ends. Behind one that
        // is already late, the newest is kept in the file meanwhile.
        if (!m_jobTimeout->isActive() && m_fileSerial != m_wantedSerial)
            keepInFile();
        return;
    }
    const quint64 serial = m_wantedSerial;
    QKeychain::Job *job = nullptr;
    if (m_wanted) {
        auto *writing = new QKeychain::WritePasswordJob(service());
        writing->setTextData(*m_wanted);
        job = writing;
    } else {
        job = new QKeychain::DeletePasswordJob(service());
    }
    job->setKey(entryKey);
    m_job = job;
    m_jobSerial = serial;
    connect(job, &QKeychain::Job::finished, this, [this, job, serial] { jobFinished(job, serial); });
    m_jobTimeout->start();
    job->start();
}

void SecretStore::jobFinished(QKeychain::Job *job, quint64 serial)
{
    if (job == m_job) {
        m_job = nullptr;
        m_jobTimeout->stop();
    }
    const bool removal = qobject_cast<QKeychain::DeletePasswordJob *>(job) != nullptr;
    const bool kept = job->error() == QKeychain::NoError || (removal && job->error() == QKeychain::EntryNotFound);
    if (kept) {
        m_keychainSerial = std::max(m_keychainSerial, serial);
        if (serial == m_wantedSerial) {
            // The secret store holds the newest: the file's older copy goes,
            // or, where it can't be removed, holds the same.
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
    // Writes that came meanwhile; a failed write is not retried on its own.
    if (!m_job && !m_pause->isActive() && m_wantedSerial > serial)
        storeWanted();
    checkSettled();
}

void SecretStore::jobTimedOut()
{
    // The job goes on (the secret store may still answer), but the newest
    // address does not wait for it.
    if (m_fileSerial != m_wantedSerial)
        keepInFile();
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

void SecretStore::checkSettled()
{
    if (isSettled())
        Q_EMIT settled();
}
