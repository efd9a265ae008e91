#include "stores/KeptSnapshot.h"

#include "identity/AppIdentity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>

using namespace Qt::StringLiterals;

namespace {

// The first line of every kept file; a file that starts otherwise is of
// another program or of another version of this format.
constexpr QByteArrayView magic = "orvane-kept-snapshot 1\n";
constexpr qsizetype maxHeaderSize = 8 * 1024;

QByteArray addressKey(const QString &address)
{
    return QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
}

const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

namespace KeptSnapshot {

QString filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u'/'
        + AppIdentity::settingsOrganization + u'/' + AppIdentity::settingsApplication + u"/last-snapshot"_s;
}

bool write(const Record &record, QString *problem)
{
    const auto fail = [problem](const QString &why) {
        if (problem)
            *problem = why;
        return false;
    };
    const QString path = filePath();
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(u"can't create the folder %1"_s.arg(info.absolutePath()));
    QFile::setPermissions(info.absolutePath(), ownerOnly | QFileDevice::ExeOwner);

    QByteArray header(magic.data(), magic.size());
    header += "address " + addressKey(record.address) + '\n';
    header += "received " + QByteArray::number(record.receivedAt.toMSecsSinceEpoch()) + '\n';
    header += "etag " + record.validators.etag + '\n';
    header += "last-modified " + record.validators.lastModified + '\n';
    header += "length " + QByteArray::number(record.body.size()) + "\n\n";

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // The temporary file is the owner's alone before a byte is in it.
    if (!file.setPermissions(ownerOnly))
        return fail(file.errorString());
    if (file.write(header) != header.size() || file.write(record.body) != record.body.size()) {
        file.cancelWriting();
        return fail(file.errorString());
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

ReadOutcome read(const QString &address)
{
    QFile file(filePath());
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, u"unreadable: %1"_s.arg(file.errorString())};
    const QByteArray head = file.peek(maxHeaderSize);
    if (!head.startsWith(magic))
        return {std::nullopt, u"not a kept snapshot of this version"_s};
    const qsizetype end = head.indexOf("\n\n");
    if (end < 0)
        return {std::nullopt, u"its header is cut short"_s};

    QHash<QByteArray, QByteArray> fields;
    for (const QByteArray &line : head.mid(magic.size(), end - magic.size()).split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            fields.insert(line.left(space), line.mid(space + 1));
    }
    if (fields.value("address") != addressKey(address))
        return {std::nullopt, u"kept for another address"_s};
    bool lengthRead = false;
    bool timeRead = false;
    const qint64 length = fields.value("length").toLongLong(&lengthRead);
    const qint64 received = fields.value("received").toLongLong(&timeRead);
    if (!lengthRead || !timeRead || length < 0)
        return {std::nullopt, u"its header is damaged"_s};
    const qint64 bodyStart = end + 2;
    if (file.size() != bodyStart + length)
        return {std::nullopt,
                u"truncated or damaged: %1 bytes where %2 were written"_s.arg(file.size()).arg(bodyStart + length)};

    file.seek(bodyStart);
    QByteArray body = file.read(length);
    if (body.size() != length)
        return {std::nullopt, u"unreadable: %1"_s.arg(file.errorString())};
    return {Record{address, QDateTime::fromMSecsSinceEpoch(received, Qt::UTC),
                   HttpValidators::checked(fields.value("etag"), fields.value("last-modified")), std::move(body)},
            {}};
}

bool remove()
{
    QFile file(filePath());
    return !file.exists() || file.remove();
}

QThreadPool *pool()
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

} // namespace KeptSnapshot
