#include "net/SecretStore.h"

#include "identity/AppIdentity.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString entryKey = u"erpBaseURL"_s;
// A secret store that does not answer in this time counts as absent.
constexpr auto secretServiceTimeout = std::chrono::seconds(5);
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

enum class Outcome { done, notFound, failed };

// Runs a job to its end and deletes it. User input waits meanwhile, so that
// no keystroke starts a second job inside this one. A job that outlives the
// time-out deletes itself once it ends.
Outcome run(QKeychain::Job *job, const std::function<void(QKeychain::Job *)> &onDone = {})
{
    job->setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(secretServiceTimeout, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        job->setAutoDelete(true);
        return Outcome::failed;
    }
    const std::unique_ptr<QKeychain::Job> ended(job);
    switch (job->error()) {
    case QKeychain::NoError:
        if (onDone)
            onDone(job);
        return Outcome::done;
    case QKeychain::EntryNotFound:
        return Outcome::notFound;
    default:
        return Outcome::failed;
    }
}

QString service()
{
    return AppIdentity::appId;
}

} // namespace

SecretStore::SecretStore(const QString &settingsFile, Place place)
    : m_filePath(QFileInfo(settingsFile).dir().filePath(AppIdentity::settingsApplication + u" secrets.conf"_s))
    , m_secretServiceFailed(place == Place::fileOnly)
{
}

std::optional<QString> SecretStore::read()
{
    if (!m_secretServiceFailed) {
        auto *job = new QKeychain::ReadPasswordJob(service());
        job->setKey(entryKey);
        QString found;
        switch (run(job, [&found](QKeychain::Job *done) {
            found = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
        })) {
        case Outcome::done:
            m_usedSecretService = true;
            return found;
        case Outcome::notFound:
            break;
        case Outcome::failed:
            m_secretServiceFailed = true;
            break;
        }
    }
    // Kept there while the secret store was away, or never had one.
    if (!QFile::exists(m_filePath))
        return std::nullopt;
    const QVariant value = QSettings(m_filePath, QSettings::IniFormat).value(entryKey);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    m_usedSecretService = false;
    return value.toString();
}

bool SecretStore::write(const QString &address)
{
    if (!m_secretServiceFailed) {
        auto *job = new QKeychain::WritePasswordJob(service());
        job->setKey(entryKey);
        job->setTextData(address);
        if (run(job) == Outcome::done) {
            m_usedSecretService = true;
            // An older copy in the file would outlive its change.
            if (QFile::exists(m_filePath))
                QFile::remove(m_filePath);
            return true;
        }
        m_secretServiceFailed = true;
    }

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
    settings.setValue(entryKey, address);
    settings.sync();
    m_usedSecretService = false;
    return settings.status() == QSettings::NoError;
}

void SecretStore::clear()
{
    if (!m_secretServiceFailed) {
        auto *job = new QKeychain::DeletePasswordJob(service());
        job->setKey(entryKey);
        if (run(job) == Outcome::failed)
            m_secretServiceFailed = true;
    }
    if (QFile::exists(m_filePath))
        QFile::remove(m_filePath);
}
