/*
 * Reads and writes one binary file per backend address: a 24-byte header, then 16-byte records
 * sorted by key. Reading checks magic, count, size, checksum and order in turn, and hands out a
 * set only when each check passes. Writing builds the same layout and leaves the replacement to
 * OwnerFile::Folder. Both open the folder anew on each call, so nothing is shared between calls.
 * keyOf() and today() compute what a record's key and day hold.
 */
#include "stores/KnownEntries.h"

#include "base/StableHash.h"
#include "identity/AppIdentity.h"
#include "stores/AddressKey.h"
#include "stores/OwnerFile.h"

#include <QDateTime>
#include <QDir>
#include <QSysInfo>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// The file: this magic, the number of records and a hash of their bytes,
// each eight bytes little-endian, then the records, little-endian, sorted.
constexpr char magic[8] = {'O', 'r', 'v', 'K', 'n', 'o', 'w', '1'};
// Magic at byte 0, count at 8, checksum at 16; the records start at 24.
constexpr qsizetype headerSize = 24;

QString stateBase()
{
    // The XDG base-directory rule: a relative path in the variable is ignored.
    const QString base = qEnvironmentVariable("XDG_STATE_HOME");
    return base.isEmpty() || !QDir::isAbsolutePath(base) ? QDir::homePath() + u"/.local/state"_s : base;
}

// Folder::open() takes these names one at a time below the base, and folderPath() joins the same
// list, so the path told and the folder opened agree.
const QStringList below{AppIdentity::settingsOrganization, AppIdentity::settingsApplication};

QString fileName(const QString &address)
{
    return u"known-entries-"_s + QString::fromLatin1(AddressKey::of(address));
}

// A record is 8 + 4 + 4 bytes without padding, so equal records give equal bytes and the checksum
// is repeatable. The view is valid only while the set is neither resized nor destroyed.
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

// The section shifts the seed, so one id gives different keys in different sections. Keys are
// stored in files: change this formula or a section's number, and the entries already kept no
// longer match.
quint64 keyOf(AppSection section, std::string_view id)
{
    return stableHash(id, stableHashSeed + quint64(section.value()) + 1);
}

// Whole days by integer division: second 86399 is still day 0, second 86400 is day 1.
quint32 today()
{
    return quint32(QDateTime::currentSecsSinceEpoch() / 86400);
}

QString folderPath()
{
    return stateBase() + u'/' + below.join(u'/');
}

QString filePath(const QString &address)
{
    return folderPath() + u'/' + fileName(address);
}

ReadOutcome read(const QString &address)
{
    // Opened as the user's own: never through a link, never another user's.
    const auto folder = OwnerFile::Folder::open(stateBase(), below, OwnerFile::Folder::Create::no);
    // A missing folder or file means nothing is known yet and gives no problem text; another
    // refusal is passed on in words.
    if (!folder)
        return folder.error().refusal == OwnerFile::Refusal::missing
            ? ReadOutcome{}
            : ReadOutcome{std::nullopt, folder.error().reason()};
    const auto bytes = folder.value().read(fileName(address), headerSize + qint64(maxEntries * sizeof(Record)));
    if (!bytes)
        return bytes.error().refusal == OwnerFile::Refusal::missing ? ReadOutcome{}
                                                                    : ReadOutcome{std::nullopt, bytes.error().reason()};
    const QByteArray &file = bytes.value();
    if (file.size() < headerSize || std::memcmp(file.constData(), magic, sizeof magic) != 0)
        return {std::nullopt, u"not a file of known entries of this version"_s};
    const auto count = qFromLittleEndian<quint64>(file.constData() + 8);
    const auto checksum = qFromLittleEndian<quint64>(file.constData() + 16);
    // Must come before the size check, whose multiplication could wrap: a count of 2^60 times 16
    // is 0 in 64 bits, and a bare 24-byte header would then seem to fit.
    if (count > maxEntries)
        return {std::nullopt, u"it claims %1 entries, more than are ever kept"_s.arg(count)};
    // The size must match exactly: two records make 24 + 32 = 56 bytes. A count of 0 gives an
    // empty set, which is not the same as no set.
    if (quint64(file.size()) != headerSize + count * sizeof(Record))
        return {std::nullopt,
                u"truncated or damaged: %1 bytes where %2 were written"_s.arg(file.size())
                    .arg(headerSize + count * sizeof(Record))};
    Set set(count);
    std::memcpy(set.data(), file.constData() + headerSize, count * sizeof(Record));
    // The checksum covers the bytes as they lie in the file, so it is compared before
    // fromFileOrder() changes them.
    if (stableHash(bytesOf(set)) != checksum)
        return {std::nullopt, u"damaged: its entries don't match their checksum"_s};
    fromFileOrder(set);
    // Compared as host numbers, hence after the conversion. The >= refuses a repeated key as well
    // as a falling one.
    for (size_t i = 1; i < set.size(); ++i) {
        if (set[i - 1].key >= set[i].key)
            return {std::nullopt, u"damaged: its entries are out of order"_s};
    }
    return {std::move(set), {}};
}

// The set must already be sorted with each key once: it is written as given, and read() ignores a
// file that breaks that order.
bool write(const QString &address, const Set &set, QString *problem)
{
    const auto fail = [problem](const OwnerFile::Problem &why) {
        if (problem)
            *problem = why.reason();
        return false;
    };
    const auto folder = OwnerFile::Folder::open(stateBase(), below, OwnerFile::Folder::Create::yes);
    if (!folder)
        return fail(folder.error());

    // Little-endian machines write straight from the caller's set; only big-endian ones pay for a
    // swapped copy. It is declared out here because the body below is a view into it until
    // replace() returns.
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
    const std::string_view body = bytesOf(*records);
    // Replaced whole (a synced temporary file renamed over it) or not at all.
    if (const auto failed = folder.value().replace(
            fileName(address), {QByteArrayView(header), QByteArrayView(body.data(), qsizetype(body.size()))}))
        return fail(*failed);
    return true;
}

} // namespace KnownEntries
