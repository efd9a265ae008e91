#include "stores/AddressKey.h"

#include "identity/AppIdentity.h"
#include "stores/AppSettings.h"
#include "stores/OwnerFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QRandomGenerator>

#include <cerrno>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcKey, "orvane.addresskey", QtInfoMsg)

constexpr qsizetype keySize = 32;
const QString keyFileName = AppIdentity::settingsApplication + u" address-key"_s;

// The settings folder, as the base above it and its own name: the key lives
// where the settings file and the secrets do.
struct Place
{
    QString base;
    QString folder;
};

Place place()
{
    const QFileInfo settings(AppSettings::openStore()->fileName());
    const QFileInfo folder(settings.absolutePath());
    return {folder.absolutePath(), folder.fileName()};
}

QByteArray fresh()
{
    QByteArray key(keySize, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), keySize / sizeof(quint32));
    return key;
}

// The key kept in the file, made there first when there is none (or a
// damaged one); none where the file can't be read or kept.
std::optional<QByteArray> keptKey(const Place &where)
{
    const Expected<OwnerFile::Folder, OwnerFile::Problem> opened = OwnerFile::Folder::open(
        where.base, {where.folder}, OwnerFile::Folder::Create::yes);
    if (!opened) {
        qCWarning(lcKey, "No key for naming addresses can be kept: %s", qPrintable(opened.error().reason()));
        return std::nullopt;
    }
    const OwnerFile::Folder &folder = opened.value();
    enum class Found { key, none, damaged, refused };
    QByteArray key;
    const auto look = [&folder, &key] {
        const Expected<QByteArray, OwnerFile::Problem> read = folder.read(keyFileName, 2 * keySize + 1);
        if (!read) {
            if (read.error().refusal == OwnerFile::Refusal::missing)
                return Found::none;
            qCWarning(lcKey, "The key for naming addresses is not used: %s", qPrintable(read.error().reason()));
            return Found::refused;
        }
        const QByteArray hex = read.value().trimmed();
        key = QByteArray::fromHex(hex);
        return hex.size() == 2 * keySize && key.size() == keySize && key.toHex() == hex.toLower() ? Found::key
                                                                                                  : Found::damaged;
    };
    Found found = look();
    if (found == Found::key)
        return key;
    if (found == Found::refused)
        return std::nullopt;

    const QByteArray made = fresh();
    const QByteArray written = made.toHex() + '\n';
    // A damaged key names nothing that can be found: it is replaced. A new
    // one never goes over a key another process has just made; that one is
    // read instead.
    const std::optional<OwnerFile::Problem> failed = found == Found::damaged ? folder.replace(keyFileName, {written})
                                                                             : folder.create(keyFileName, {written});
    if (!failed)
        return made;
    if (failed->error == EEXIST && look() == Found::key)
        return key;
    qCWarning(lcKey, "The key for naming addresses can't be kept: %s", qPrintable(failed->reason()));
    return std::nullopt;
}

QByteArray keyFor(const Place &where)
{
    static QMutex mutex;
    static QHash<QString, QByteArray> keys; // by the settings folder
    const QString folder = where.base + u'/' + where.folder;
    const QMutexLocker lock(&mutex);
    auto known = keys.constFind(folder);
    if (known != keys.cend())
        return *known;
    const QByteArray key = keptKey(where).value_or(fresh());
    keys.insert(folder, key);
    return key;
}

} // namespace

namespace AddressKey {

QByteArray of(const QString &address)
{
    return QMessageAuthenticationCode::hash(address.toUtf8(), keyFor(place()), QCryptographicHash::Sha256).toHex();
}

QString filePath()
{
    const Place where = place();
    return where.base + u'/' + where.folder + u'/' + keyFileName;
}

} // namespace AddressKey
