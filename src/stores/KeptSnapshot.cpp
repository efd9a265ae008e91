#include "stores/KeptSnapshot.h"

#include "base/ThreadPoolTask.h"
#include "net/APIClient.h"
#include "json/SnapshotJson.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>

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

QByteArray addressKey(const QString &address)
{
    return QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
}

const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QByteArray headerBytes(const KeptSnapshot::Header &header, qint64 length)
{
    QByteArray bytes(magic.data(), magic.size());
    bytes += "address " + addressKey(header.address) + '\n';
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
               const std::function<bool(const std::function<bool(QByteArrayView)> &)> &body, QString *problem)
{
    const auto fail = [problem](int error) {
        if (problem)
            *problem = couldNotKeep(reason(error));
        return false;
    };
    const QFileInfo info(KeptSnapshot::filePath());
    errno = 0;
    if (!QDir().mkpath(info.absolutePath()))
        return fail(errno);
    QFile::setPermissions(info.absolutePath(), ownerOnly | QFileDevice::ExeOwner);

    // Unbuffered, so that a failed write says why at once, by errno.
    QSaveFile file(info.absoluteFilePath());
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(errno);
    // The temporary file is the owner's alone before a byte is in it.
    if (!file.setPermissions(ownerOnly))
        return fail(errno);
    int error = 0;
    const auto put = [&file, &error](QByteArrayView bytes) {
        if (file.write(bytes.data(), bytes.size()) == bytes.size())
            return true;
        error = errno;
        return false;
    };
    if (!put(headerBytes(header, length)) || !body(put)) {
        file.cancelWriting();
        return fail(error);
    }
    errno = 0;
    if (!file.commit())
        return fail(errno);
    return true;
}

} // namespace

KeptSnapshot::KeptSnapshot(QObject *parent)
    : QObject(parent)
{
}

QString KeptSnapshot::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/last-snapshot"_s;
}

bool KeptSnapshot::write(const Record &record, QString *problem)
{
    return writeFile(
        record.header(), record.body.size(),
        [&record](const std::function<bool(QByteArrayView)> &put) { return put(record.body); }, problem);
}

bool KeptSnapshot::write(const Header &header, const AppSnapshot &snapshot, QString *problem)
{
    // Written twice, never held whole: once to learn the length the header
    // names, then into the file.
    qint64 length = 0;
    SnapshotJson::write(snapshot, [&length](const QByteArray &piece) { length += piece.size(); });
    return writeFile(
        header, length,
        [&snapshot](const std::function<bool(QByteArrayView)> &put) {
            bool ok = true;
            SnapshotJson::write(snapshot, [&](const QByteArray &piece) { ok = ok && put(piece); });
            return ok;
        },
        problem);
}

KeptSnapshot::ReadOutcome KeptSnapshot::read(const QString &address)
{
    QFile file(filePath());
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, u"unreadable: %1"_s.arg(file.errorString())};
    QString problem;
    const std::optional<ParsedHeader> header = parseHeader(file.peek(maxHeaderSize), &problem);
    if (!header)
        return {std::nullopt, problem};
    const auto &fields = header->fields;
    if (fields.value("address") != addressKey(address))
        return {std::nullopt, u"kept for another address"_s};
    bool lengthRead = false;
    bool timeRead = false;
    const qint64 length = fields.value("length").toLongLong(&lengthRead);
    const qint64 received = fields.value("received").toLongLong(&timeRead);
    if (!lengthRead || !timeRead || length < 0)
        return {std::nullopt, u"its header is damaged"_s};
    if (file.size() != header->bodyStart + length)
        return {
            std::nullopt,
            u"truncated or damaged: %1 bytes where %2 were written"_s.arg(file.size()).arg(header->bodyStart + length)};

    file.seek(header->bodyStart);
    QByteArray body = file.read(length);
    if (body.size() != length)
        return {std::nullopt, u"unreadable: %1"_s.arg(file.errorString())};
    return {Record{address, QDateTime::fromMSecsSinceEpoch(received, Qt::UTC),
                   HttpValidators::checked(fields.value("etag"), fields.value("last-modified")), std::move(body)},
            {}};
}

bool KeptSnapshot::holds(const Header &expected)
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString problem;
    const std::optional<ParsedHeader> header = parseHeader(file.peek(maxHeaderSize), &problem);
    if (!header)
        return false;
    const auto &fields = header->fields;
    bool lengthRead = false;
    const qint64 length = fields.value("length").toLongLong(&lengthRead);
    return lengthRead && file.size() == header->bodyStart + length
        && fields.value("address") == addressKey(expected.address)
        && fields.value("received") == QByteArray::number(expected.receivedAt.toMSecsSinceEpoch())
        && HttpValidators::checked(fields.value("etag"), fields.value("last-modified")) == expected.validators;
}

bool KeptSnapshot::remove()
{
    QFile file(filePath());
    return !file.exists() || file.remove();
}

QThreadPool *KeptSnapshot::pool()
{
    // One thread: operations run in the order they were asked for. Never
    // freed; the global pool, which quitting waits for, is not used, and a
    // write cut off by quitting leaves the previous file, whole.
    static QThreadPool *const one = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(1);
        created->setExpiryTimeout(-1);
        return created;
    }();
    return one;
}

QCoro::Task<std::optional<KeptSnapshot::Restored>> KeptSnapshot::restore(QString address) const
{
    ReadOutcome outcome = co_await onThreadPool(pool(), &KeptSnapshot::read, address);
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
