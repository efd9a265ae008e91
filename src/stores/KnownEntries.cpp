#include "stores/KnownEntries.h"

#include "base/StableHash.h"
#include "identity/AppIdentity.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// The file: this magic, the number of records and a hash of their bytes,
// each eight bytes little-endian, then the records, little-endian, sorted.
constexpr char magic[8] = {'O', 'r', 'v', 'K', 'n', 'o', 'w', '1'};
constexpr qsizetype headerSize = 24;

const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QByteArray addressName(const QString &address)
{
    return QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
}

std::string_view bytesOf(const KnownEntries::Set &set)
{
    return {reinterpret_cast<const char *>(set.data()), set.size() * sizeof(KnownEntries::Record)};
}

void toFileOrder(KnownEntries::Set &set)
{
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        for (KnownEntries::Record &record : set)
            record = {qToLittleEndian(record.key), qToLittleEndian(record.day), qToLittleEndian(record.flags)};
    }
}

void fromFileOrder(KnownEntries::Set &set)
{
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        for (KnownEntries::Record &record : set)
            record = {qFromLittleEndian(record.key), qFromLittleEndian(record.day), qFromLittleEndian(record.flags)};
    }
}

} // namespace

namespace KnownEntries {

quint64 keyOf(AppSection section, std::string_view id)
{
    return stableHash(id, stableHashSeed + quint64(section.value()) + 1);
}

quint32 today()
{
    return quint32(QDateTime::currentSecsSinceEpoch() / 86400);
}

QString folderPath()
{
    // The XDG base-directory rule: a relative path in the variable is ignored.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + u"/.local/state"_s;
    return base + u'/' + AppIdentity::settingsOrganization + u'/' + AppIdentity::settingsApplication;
}

QString filePath(const QString &address)
{
    return folderPath() + u"/known-entries-"_s + QString::fromLatin1(addressName(address));
}

ReadOutcome read(const QString &address)
{
    QFile file(filePath(address));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, u"unreadable: %1"_s.arg(file.errorString())};
    const QByteArray header = file.read(headerSize);
    if (header.size() != headerSize || std::memcmp(header.constData(), magic, sizeof magic) != 0)
        return {std::nullopt, u"not a file of known entries of this version"_s};
    const auto count = qFromLittleEndian<quint64>(header.constData() + 8);
    const auto checksum = qFromLittleEndian<quint64>(header.constData() + 16);
    if (count > maxEntries)
        return {std::nullopt, u"it claims %1 entries, more than are ever kept"_s.arg(count)};
    if (quint64(file.size()) != headerSize + count * sizeof(Record))
        return {std::nullopt,
                u"truncated or damaged: %1 bytes where %2 were written"_s.arg(file.size())
                    .arg(headerSize + count * sizeof(Record))};
    Set set(count);
    const qint64 wanted = qint64(count * sizeof(Record));
    if (file.read(reinterpret_cast<char *>(set.data()), wanted) != wanted)
        return {std::nullopt, u"unreadable: %1"_s.arg(file.errorString())};
    if (stableHash(bytesOf(set)) != checksum)
        return {std::nullopt, u"damaged: its entries don't match their checksum"_s};
    fromFileOrder(set);
    for (size_t i = 1; i < set.size(); ++i) {
        if (set[i - 1].key >= set[i].key)
            return {std::nullopt, u"damaged: its entries are out of order"_s};
    }
    return {std::move(set), {}};
}

bool write(const QString &address, const Set &set, QString *problem)
{
    const auto fail = [problem](const QString &why) {
        if (problem)
            *problem = why;
        return false;
    };
    const QString folder = folderPath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return fail(u"can't create the folder %1"_s.arg(folder));
        QFile::setPermissions(folder, ownerOnly | QFileDevice::ExeOwner);
    }

    const Set *records = &set;
    Set swapped;
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        swapped = set;
        toFileOrder(swapped);
        records = &swapped;
    }
    QByteArray header(headerSize, '\0');
    std::memcpy(header.data(), magic, sizeof magic);
    qToLittleEndian<quint64>(set.size(), header.data() + 8);
    qToLittleEndian<quint64>(stableHash(bytesOf(*records)), header.data() + 16);

    QSaveFile file(filePath(address));
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // The temporary file is the owner's alone before a byte is in it.
    if (!file.setPermissions(ownerOnly))
        return fail(file.errorString());
    const std::string_view body = bytesOf(*records);
    if (file.write(header) != header.size() || file.write(body.data(), qint64(body.size())) != qint64(body.size())) {
        file.cancelWriting();
        return fail(file.errorString());
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace KnownEntries
