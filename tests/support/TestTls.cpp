/*
 * Provides HTTPS for tests: a throwaway certificate authority made with the openssl command, and a
 * front that ends TLS and relays the plain bytes to a backend port on the loopback address. The
 * authority has to be made first, since the front takes its certificates and key from it. Clients
 * accept the front once trustInThisProcess() has added the authority to the default TLS
 * configuration.
 */
#include "TestTls.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslConfiguration>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file gives empty bytes, hence a null certificate or key, which the
    // constructor's last check reports.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Nothing is thrown: a step that fails leaves its text in m_error and ends the constructor, with
// the certificates and key still null.
TestCertificateAuthority::TestCertificateAuthority(const QByteArray &serverNames)
{
    if (!m_dir.isValid()) {
        m_error = u"no temporary directory"_s;
        return;
    }
    const QString dir = m_dir.path();
    QFile extensions(dir + u"/server.ext"_s);
    if (!extensions.open(QIODevice::WriteOnly)) {
        m_error = u"cannot write the certificate extensions"_s;
        return;
    }
    extensions.write("basicConstraints=CA:FALSE\n"
                     "keyUsage=critical,digitalSignature,keyEncipherment\n"
                     "extendedKeyUsage=serverAuth\n"
                     "subjectAltName="
                     + serverNames + "\n");
    // Closed now so that the text is on disk before openssl, a separate process, reads it.
    extensions.close();

    // Because of -nodes the keys are written unencrypted, so openssl asks for no passphrase and Qt
    // needs none to load them.
    const QStringList ecKey{u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s};
    // The order matters: signing the server's request needs the authority's key and certificate as
    // well as the request itself. The first failure skips the remaining commands, so m_error keeps
    // its message.
    const bool made = run(QStringList{u"req"_s, u"-x509"_s} + ecKey
                          + QStringList{u"-keyout"_s, dir + u"/ca.key"_s, u"-out"_s, dir + u"/ca.pem"_s, u"-days"_s,
                                        u"2"_s, u"-subj"_s, u"/CN=Throwaway test authority"_s, u"-addext"_s,
                                        u"basicConstraints=critical,CA:TRUE"_s, u"-addext"_s,
                                        u"keyUsage=critical,keyCertSign,cRLSign"_s})
        && run(QStringList{u"req"_s} + ecKey
               + QStringList{u"-keyout"_s, dir + u"/server.key"_s, u"-out"_s, dir + u"/server.csr"_s, u"-subj"_s,
                             u"/CN=Throwaway test server"_s})
        && run({u"x509"_s, u"-req"_s, u"-in"_s, dir + u"/server.csr"_s, u"-CA"_s, dir + u"/ca.pem"_s, u"-CAkey"_s,
                dir + u"/ca.key"_s, u"-CAcreateserial"_s, u"-out"_s, dir + u"/server.pem"_s, u"-days"_s, u"2"_s,
                u"-extfile"_s, dir + u"/server.ext"_s});
    if (!made)
        return;

    m_caCertificate = QSslCertificate(readFile(dir + u"/ca.pem"_s), QSsl::Pem);
    m_serverCertificate = QSslCertificate(readFile(dir + u"/server.pem"_s), QSsl::Pem);
    // The algorithm has to agree with the "ec" in ecKey; otherwise the key loads as null.
    m_serverKey = QSslKey(readFile(dir + u"/server.key"_s), QSsl::Ec, QSsl::Pem);
    if (m_caCertificate.isNull() || m_serverCertificate.isNull() || m_serverKey.isNull())
        m_error = u"openssl wrote files Qt cannot read"_s;
}

bool TestCertificateAuthority::run(const QStringList &arguments)
{
    QProcess openssl;
    // openssl reports its errors on stderr; merging the channels puts them into the message below.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(u"openssl"_s, arguments);
    // Also false when openssl cannot be started, in which case errorString() is what explains the
    // failure.
    if (!openssl.waitForFinished(30'000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        m_error = u"openssl "_s + arguments.join(u' ') + u": "_s + QString::fromLocal8Bit(openssl.readAll())
            + openssl.errorString();
        return false;
    }
    return true;
}

void TestCertificateAuthority::trustInThisProcess() const
{
    // Works on a copy of the default, so authorities already in it stay. The change is
    // process-wide, lasts beyond this object, and reaches only connections that take up the
    // default configuration afterwards.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(m_caCertificate);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

TestTlsFrontend::TestTlsFrontend(const TestCertificateAuthority &authority, quint16 backendPort, QObject *parent)
    : QObject(parent)
    , m_backendPort(backendPort)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The server's own certificate comes first, followed by its issuer.
    configuration.setLocalCertificateChain({authority.serverCertificate(), authority.certificate()});
    configuration.setPrivateKey(authority.serverKey());
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients bring no certificate
    m_server.setSslConfiguration(configuration);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &TestTlsFrontend::onPendingConnection);
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("The TLS front cannot listen on 127.0.0.1: %s", qPrintable(m_server.errorString()));
}

TestTlsFrontend::~TestTlsFrontend() = default;

QUrl TestTlsFrontend::baseUrl() const
{
    return QUrl(u"https://127.0.0.1:%1"_s.arg(m_server.serverPort()));
}

void TestTlsFrontend::onPendingConnection()
{
    while (QTcpSocket *next = m_server.nextPendingConnection()) {
        ++m_handshakes;
        // Guarded pointers, because either side can close and be deleted while handlers of the
        // other still run.
        const QPointer<QTcpSocket> front(next);
        front->setParent(this);
        const QPointer<QTcpSocket> back(new QTcpSocket(this));

        connect(front, &QTcpSocket::readyRead, this, [front, back] {
            if (back)
                back->write(front->readAll());
        });
        // The client's request may have been decrypted before the readyRead handler above was
        // connected, and no new signal comes for it; it is forwarded here.
        connect(back, &QTcpSocket::connected, this, [front, back] {
            if (front && front->bytesAvailable() > 0)
                back->write(front->readAll());
        });
        connect(back, &QTcpSocket::readyRead, this, [front, back] {
            if (front)
                front->write(back->readAll());
        });
        connect(back, &QTcpSocket::disconnected, this, [front, back] {
            if (front) {
                // Passes on the end of the answer before closing; disconnectFromHost() then still
                // sends what is queued.
                if (back->isOpen())
                    front->write(back->readAll());
                front->disconnectFromHost();
            }
            back->deleteLater();
        });
        connect(back, &QTcpSocket::errorOccurred, this, [front, back](QAbstractSocket::SocketError error) {
            // A backend that closes its connection is the normal end of an answer and is left to
            // the disconnected handler. Other errors, such as a refused connection, abort the
            // front, so the client sees a broken connection and does not wait.
            if (error != QAbstractSocket::RemoteHostClosedError && front)
                front->abort();
        });
        connect(front, &QTcpSocket::disconnected, this, [front, back] {
            if (back)
                back->abort();
            front->deleteLater();
        });
        // Connected last, when the handlers are in place to see the outcome.
        back->connectToHost(QHostAddress::LocalHost, m_backendPort);
    }
}
