#include "app/SingleInstance.h"

#include "identity/AppIdentity.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The one message a later start sends; anything else is ignored.
constexpr QByteArrayView activateMessage = "activate\n";
// Unix socket addresses are limited to about a hundred bytes.
constexpr qsizetype maxSocketPathLength = 100;

} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent)
    : QObject(parent)
    , m_key(key)
    , m_directory(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
{
    if (m_directory.isEmpty())
        m_directory = QDir::tempPath();
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::keyForSettingsFile(const QString &settingsFile)
{
    const QByteArray digest = QCryptographicHash::hash(QDir::cleanPath(settingsFile).toUtf8(),
                                                       QCryptographicHash::Sha256);
    return u"%1-%2-%3"_s.arg(AppIdentity::appId).arg(::getuid()).arg(QString::fromLatin1(digest.toHex().left(16)));
}

QString SingleInstance::lockFilePath() const
{
    return QDir(m_directory).filePath(m_key + u".lock"_s);
}

QString SingleInstance::serverName() const
{
    // In the runtime directory only the user can reach the socket; a plain
    // name (placed by Qt in the temporary directory) when the path is too long.
    const QString path = QDir(m_directory).filePath(m_key + u".socket"_s);
    return path.size() <= maxSocketPathLength ? path : m_key;
}

SingleInstance::Role SingleInstance::start(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Only a lock whose process is gone is stale, however old it is.
    m_lock->setStaleLockTime(0);
    do {
        // Holding the lock makes this the one process, even in the unlikely
        // case that its socket cannot be set up (later starts then say so).
        if (m_lock->tryLock(0)) {
            listen();
            return Role::primary;
        }
        // Without a usable runtime directory there is nothing to coordinate
        // through; the application still starts rather than not at all.
        if (m_lock->error() != QLockFile::LockFailedError)
            return Role::primary;

        QLocalSocket socket;
        socket.connectToServer(serverName(), QIODevice::WriteOnly);
        if (socket.waitForConnected(200)) {
            socket.write(activateMessage.data(), activateMessage.size());
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
            if (sent)
                return Role::secondary;
        }
        // The running process may still be setting up its socket.
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return Role::unreachable;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, any socket left at this name belongs to a process
    // that is gone.
    QLocalServer::removeServer(serverName());
    if (!m_server->listen(serverName()))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // A peer that sends more than the message, or something else, is dropped.
                if (socket->bytesAvailable() < activateMessage.size())
                    return;
                const QByteArray message = socket->read(activateMessage.size());
                if (message == activateMessage)
                    Q_EMIT activationRequested();
                socket->abort();
            });
        }
    });
    return true;
}
