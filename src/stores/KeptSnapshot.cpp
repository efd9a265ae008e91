#include "stores/KeptSnapshot.h"

#include "base/SerialPool.h"
#include "base/ThreadPoolTask.h"
#include "net/APIClient.h"
#include "net/BodyLimits.h"
#include "stores/AddressKey.h"
#include "stores/OwnerFile.h"
#include "json/SnapshotJson.h"

#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcKept, "orvane.kept", QtInfoMsg)

// The first line of every kept file; a file that starts otherwise is of
// another program or of another version of this format.
constexpr QByteArrayView magic = "orvane-kept-snapshot 1\n";
constexpr qsizetype maxHeaderSize = 8 * 1024;
const QString fileName = u"last-snapshot"_s;

QString folderBase()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

// Below the user's cache folder as QStandardPaths::CacheLocation names it:
// the organisation's folder, then the application's.
QStringList folderBelow()
{
    QStringList below{QCoreApplication::organizationName(), QCoreApplication::applicationName()};
    below.removeAll(QString());
    return below;
}

// The cache folder, checked as the user's own (OwnerFile); made when `create`.
Expected<OwnerFile::Folder, OwnerFile::Problem> openFolder(OwnerFile::Folder::Create create)
{
    return OwnerFile::Folder::open(folderBase(), folderBelow(), create);
}

bool isRefusal(const OwnerFile::Problem &problem)
{
    using OwnerFile::Refusal;
    return problem.refusal == Refusal::link || problem.refusal == Refusal::wrongKind
        || problem.refusal == Refusal::notOwnersOnly;
}

// A file that is not there is no problem; one that is refused is said in
// the log, and in words for Settings when the place itself is refused.
KeptSnapshot::ReadOutcome ignored(const OwnerFile::Problem &problem)
{
    if (problem.refusal == OwnerFile::Refusal::missing)
        return {};
    return {std::nullopt, problem.reason(), isRefusal(problem) ? KeptSnapshot::words(problem) : QString()};
}

QByteArray headerBytes(const KeptSnapshot::Header &header, qint64 length)
{
    QByteArray bytes(magic.data(), magic.size());
    bytes += "address " + AddressKey::of(header.address) + '\n';
    bytes += "received " + QByteArray::number(header.receivedAt.toMSecsSinceEpoch()) + '\n';
    bytes += "etag " + header.validators.etag + '\n';
    bytes += "last-modified " + header.validators.lastModified + '\n';
    bytes += "length " + QByteArray::number(length) + "\n\n";
    return bytes;
}

// What the system said of a file operation that failed, as a user reads it.
QString reason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return KeptSnapshot::tr("no space left on the device");
    case EROFS:
        return KeptSnapshot::tr("the cache folder is read-only");
    case EACCES:
    case EPERM:
        return KeptSnapshot::tr("the cache folder can't be written to");
    case EIO:
        return KeptSnapshot::tr("the device reported an error");
    case 0:
        return KeptSnapshot::tr("the file could not be written");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString couldNotKeep(const QString &why)
{
    return KeptSnapshot::tr("Couldn't keep the figures for offline use: %1").arg(why);
}

// A header read from the start of a kept file, and where its body starts.
struct ParsedHeader
{
    QHash<QByteArray, QByteArray> fields;
    qint64 bodyStart = 0;
};

std::optional<ParsedHeader> parseHeader(const QByteArray &head, QString *problem)
{
    if (!head.startsWith(magic)) {
        *problem = u"not a kept snapshot of this version"_s;
        return std::nullopt;
    }
    const qsizetype end = head.indexOf("\n\n");
    if (end < 0) {
        *problem = u"its header is cut short"_s;
        return std::nullopt;
    }
    ParsedHeader parsed;
    for (const QByteArray &line : head.mid(magic.size(), end - magic.size()).split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            parsed.fields.insert(line.left(space), line.mid(space + 1));
    }
    parsed.bodyStart = end + 2;
    return parsed;
}

// Writes the header for a body of `length` bytes, then the body through
// `body`, into a new file that replaces the kept one whole once it is in.
// `body` writes with the function it is given and stops at its first false.
bool writeFile(const KeptSnapshot::Header &header, qint64 length,
               const std::function<bool(const OwnerFile::Folder::Put &)> &body, QString *problem)
{
    const auto fail = [problem](const OwnerFile::Problem &why) {
        if (problem)
            *problem = KeptSnapshot::words(why);
        return false;
    };
    const Expected<OwnerFile::Folder, OwnerFile::Problem> folder = openFolder(OwnerFile::Folder::Create::yes);
    if (!folder)
        return fail(folder.error());
    const std::optional<OwnerFile::Problem> failed = folder.value().replace(
        fileName, [&](const OwnerFile::Folder::Put &put) { return put(headerBytes(header, length)) && body(put); });
    if (failed)
        return fail(*failed);
    return true;
}

} // namespace

KeptSnapshot::KeptSnapshot(QObject *parent)
    : QObject(parent)
{
}

QString KeptSnapshot::filePath()
{
    return folderBase() + u'/' + folderBelow().join(u'/') + u'/' + fileName;
}

bool KeptSnapshot::write(const Record &record, QString *problem)
{
    return writeFile(
        record.header(), record.body.size(), [&record](const OwnerFile::Folder::Put &put) { return put(record.body); },
        problem);
}

bool KeptSnapshot::write(const Header &header, const AppSnapshot &snapshot, QString *problem)
{
    // Written twice, never held whole: once to learn the length the header
    // names, then into the file.
    qint64 length = 0;
    SnapshotJson::write(snapshot, [&length](const QByteArray &piece) { length += piece.size(); });
    return writeFile(
        header, length,
        [&snapshot](const OwnerFile::Folder::Put &put) {
            bool ok = true;
            SnapshotJson::write(snapshot, [&](const QByteArray &piece) { ok = ok && put(piece); });
            return ok;
        },
        problem);
}

KeptSnapshot::ReadOutcome KeptSnapshot::read(const QString &address)
{
    const Expected<OwnerFile::Folder, OwnerFile::Problem> folder = openFolder(OwnerFile::Folder::Create::no);
    if (!folder)
        return ignored(folder.error());
    // The header, then a body within the ceiling of any snapshot received:
    // nothing larger, nothing that is not a regular file, is read at all.
    const Expected<OwnerFile::Reader, OwnerFile::Problem> opened = folder.value().openToRead(
        fileName, BodyLimits::snapshot + maxHeaderSize);
    if (!opened)
        return ignored(opened.error());
    const OwnerFile::Reader &file = opened.value();
    const Expected<QByteArray, OwnerFile::Problem> head = file.read(0, maxHeaderSize);
    if (!head)
        return ignored(head.error());
    QString problem;
    const std::optional<ParsedHeader> header = parseHeader(head.value(), &problem);
    if (!header)
        return {std::nullopt, problem, {}};
    const auto &fields = header->fields;
    if (fields.value("address") != AddressKey::of(address))
        return {std::nullopt, u"kept for another address"_s, {}};
    bool lengthRead = false;
    bool timeRead = false;
    const qint64 length = fields.value("length").toLongLong(&lengthRead);
    const qint64 received = fields.value("received").toLongLong(&timeRead);
    if (!lengthRead || !timeRead || length < 0 || length > BodyLimits::snapshot)
        return {std::nullopt, u"its header is damaged"_s, {}};
    if (file.size() != header->bodyStart + length)
        return {
            std::nullopt,
            u"truncated or damaged: %1 bytes where %2 were written"_s.arg(file.size()).arg(header->bodyStart + length),
            {}};

    Expected<QByteArray, OwnerFile::Problem> body = file.read(header->bodyStart, length);
    if (!body)
        return ignored(body.error());
    if (body.value().size() != length)
        return {std::nullopt, u"cut short while it was read"_s, {}};
    return {Record{address, QDateTime::fromMSecsSinceEpoch(received, Qt::UTC),
                   HttpValidators::checked(fields.value("etag"), fields.value("last-modified")),
                   std::move(body).value()},
            {},
            {}};
}

bool KeptSnapshot::holds(const Header &expected)
{
    const Expected<OwnerFile::Folder, OwnerFile::Problem> folder = openFolder(OwnerFile::Folder::Create::no);
    if (!folder)
        return false;
    const Expected<OwnerFile::Reader, OwnerFile::Problem> opened = folder.value().openToRead(
        fileName, BodyLimits::snapshot + maxHeaderSize);
    if (!opened)
        return false;
    const Expected<QByteArray, OwnerFile::Problem> head = opened.value().read(0, maxHeaderSize);
    QString problem;
    const std::optional<ParsedHeader> header = head ? parseHeader(head.value(), &problem) : std::nullopt;
    if (!header)
        return false;
    const auto &fields = header->fields;
    bool lengthRead = false;
    const qint64 length = fields.value("length").toLongLong(&lengthRead);
    return lengthRead && opened.value().size() == header->bodyStart + length
        && fields.value("address") == AddressKey::of(expected.address)
        && fields.value("received") == QByteArray::number(expected.receivedAt.toMSecsSinceEpoch())
        && HttpValidators::checked(fields.value("etag"), fields.value("last-modified")) == expected.validators;
}

bool KeptSnapshot::remove(QString *problem)
{
    const Expected<OwnerFile::Folder, OwnerFile::Problem> folder = openFolder(OwnerFile::Folder::Create::no);
    std::optional<OwnerFile::Problem> failed;
    if (!folder)
        failed = folder.error();
    else
        failed = folder.value().remove(fileName);
    if (!failed || failed->refusal == OwnerFile::Refusal::missing)
        return true;
    if (problem)
        *problem = words(*failed);
    return false;
}

QString KeptSnapshot::words(const OwnerFile::Problem &problem)
{
    using OwnerFile::Refusal;
    switch (problem.refusal) {
    case Refusal::notOwnersOnly:
        return problem.atFolder
            ? tr("The folder for offline figures can be changed by other users; nothing is kept there.")
            : tr("The file of the offline figures can be changed by other users; it is neither read nor replaced.");
    case Refusal::link:
        return problem.atFolder
            ? tr("The folder for offline figures is a link to another place; nothing is kept there.")
            : tr("The file of the offline figures is a link to another place; it is neither read nor replaced.");
    case Refusal::wrongKind:
        return problem.atFolder
            ? tr("Something else is where the folder for offline figures belongs; nothing is kept there.")
            : tr("Something else is where the file of the offline figures belongs; it is neither read nor "
                 "replaced.");
    case Refusal::missing:
    case Refusal::tooLarge:
    case Refusal::failed:
        break;
    }
    return couldNotKeep(problem.error != 0 ? reason(problem.error) : problem.reason());
}

QThreadPool *KeptSnapshot::pool()
{
    // One thread: operations run in the order they were asked for. Never
    // freed; the global pool, which quitting waits for, is not used, and a
    // write cut off by quitting leaves the previous file, whole.
    static QThreadPool *const one = newSerialPool();
    return one;
}

QCoro::Task<std::optional<KeptSnapshot::Restored>> KeptSnapshot::restore(QString address)
{
    const QPointer<KeptSnapshot> self(this);
    ReadOutcome outcome = co_await onThreadPool(pool(), &KeptSnapshot::read, address);
    if (self && !outcome.refusal.isEmpty())
        Q_EMIT placeRefused(outcome.refusal);
    if (!outcome.record) {
        if (!outcome.problem.isEmpty())
            qCWarning(lcKept, "The kept snapshot in %s is ignored: %s", qPrintable(filePath()),
                      qPrintable(outcome.problem));
        co_return std::nullopt;
    }
    Record record = std::move(*outcome.record);
    auto read = co_await onThreadPool(
        APIClient::readerPool(), [](const QByteArray &body) { return SnapshotJson::read(body); },
        std::move(record.body));
    if (!read) {
        qCWarning(lcKept, "The kept snapshot in %s is ignored: it does not read (%s)", qPrintable(filePath()),
                  qPrintable(read.error().message()));
        co_return std::nullopt;
    }
    co_return Restored{std::move(read).value(), record.header()};
}

namespace {

std::optional<QString> writeLogged(const KeptSnapshot::Record &record)
{
    QString problem;
    if (KeptSnapshot::write(record, &problem))
        return std::nullopt;
    qCWarning(lcKept, "%s (%s)", qPrintable(problem), qPrintable(KeptSnapshot::filePath()));
    return problem;
}

std::optional<QString> writeIfMissing(const KeptSnapshot::Header &header, const AppSnapshot &snapshot)
{
    if (KeptSnapshot::holds(header))
        return std::nullopt;
    QString problem;
    if (KeptSnapshot::write(header, snapshot, &problem))
        return std::nullopt;
    qCWarning(lcKept, "%s (%s)", qPrintable(problem), qPrintable(KeptSnapshot::filePath()));
    return problem;
}

} // namespace

QCoro::Task<std::optional<QString>> KeptSnapshot::keep(Record record) const
{
    co_return co_await onThreadPool(pool(), &writeLogged, std::move(record));
}

QCoro::Task<std::optional<QString>> KeptSnapshot::keepIfMissing(Header header, AppSnapshot snapshot) const
{
    co_return co_await onThreadPool(pool(), &writeIfMissing, std::move(header), std::move(snapshot));
}

void KeptSnapshot::forget() const
{
    // A removal asked after a write runs after it: the pool keeps the order.
    pool()->start([] {
        if (!remove())
            qCWarning(lcKept, "The kept snapshot in %s could not be removed", qPrintable(filePath()));
    });
}
