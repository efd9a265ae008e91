#pragma once

#include <QByteArray>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QUrl>

// A throwaway certificate authority made with `openssl` in a temporary
// directory, and one server certificate it signed for 127.0.0.1 (or for the
// names given, as a subjectAltName list). Nothing
// trusts it unless a test adds `certificate()` to its own process's default
// TLS configuration (see trustInThisProcess()).
class TestCertificateAuthority
{
public:
    explicit TestCertificateAuthority(const QByteArray &serverNames = "IP:127.0.0.1,DNS:localhost");

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    QSslCertificate certificate() const { return m_caCertificate; }
    QSslCertificate serverCertificate() const { return m_serverCertificate; }
    QSslKey serverKey() const { return m_serverKey; }

    // Adds this authority to the default TLS configuration of the running
    // test process, which every later request starts from.
    void trustInThisProcess() const;

private:
    bool run(const QStringList &arguments);

    QTemporaryDir m_dir;
    QString m_error;
    QSslCertificate m_caCertificate;
    QSslCertificate m_serverCertificate;
    QSslKey m_serverKey;
};

// A TLS front on 127.0.0.1 with a free port. Each connection is decrypted
// and its bytes passed on, both ways and as they come, to a plain TCP port on
// 127.0.0.1 (a TestHttpServer), so every scripted misbehaviour of that server
// also happens over https. A close on either side closes the other.
class TestTlsFrontend : public QObject
{
    Q_OBJECT

public:
    TestTlsFrontend(const TestCertificateAuthority &authority, quint16 backendPort, QObject *parent = nullptr);
    ~TestTlsFrontend() override;

    // https://127.0.0.1:<port>
    QUrl baseUrl() const;
    // Connections whose TLS handshake completed.
    int handshakes() const { return m_handshakes; }

private:
    void onPendingConnection();

    QSslServer m_server;
    quint16 m_backendPort;
    int m_handshakes = 0;
};
