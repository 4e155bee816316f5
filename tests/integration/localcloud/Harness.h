#pragma once
// Runs velmora-localcloud as a child process on free loopback ports and talks to it over real
// HTTP(S): plain requests, the user pool's SRP sign-in (client side written here), identity-pool
// credentials and SigV4-signed requests.
#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QUrl>

struct Reply {
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int elapsedMs = 0;
    QJsonObject json() const;
};

struct Tokens {
    QString id, access, refresh;
};

struct Credentials {
    QString identityId, accessKeyId, secretKey, sessionToken;
};

class LocalCloudProcess {
public:
    explicit LocalCloudProcess(QStringList extraArgs = {});
    ~LocalCloudProcess();

    // Starts the server on `dataDir` (a fresh temporary folder when empty); false on failure.
    bool start(const QString& dataDir = {});
    void stop();
    // Waits until the server has ended by itself (a kill from outside); false when it still runs.
    bool waitForExit(int ms);
    QString dataDir() const;
    int startMs() const { return startMs_; }
    qint64 pid() const { return process_.processId(); }
    // Everything the server wrote on stderr so far, across restarts.
    QByteArray standardError();

    QString address(const QString& name) const { return addresses_.value(name); }
    QJsonObject appConfig() const;

    Reply request(const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                  const QList<QPair<QByteArray, QByteArray>>& headers = {});
    Reply api(const QByteArray& method, const QString& path, const QString& idToken,
              const QByteArray& body = {});
    Reply idp(const QString& operation, const QJsonObject& body,
              const QList<QPair<QByteArray, QByteArray>>& headers = {});
    Reply identity(const QString& operation, const QJsonObject& body);
    Reply control(const QByteArray& method, const QString& path, const QJsonObject& body = {});

    // SigV4-signed request with identity-pool credentials; headers named in `leftUnsigned`
    // (lower case) are sent but kept out of the signature. `clockOffsetSeconds` moves the
    // signing time away from now.
    Reply signedRequest(const QByteArray& method, const QUrl& url, const QString& service,
                        const Credentials& c, const QByteArray& body = {},
                        const QList<QPair<QByteArray, QByteArray>>& headers = {},
                        const QList<QByteArray>& leftUnsigned = {}, int clockOffsetSeconds = 0);

    // Account helpers (through the public protocols; codes read from the outbox).
    Reply signUp(const QString& username, const QString& email, const QString& password);
    QString lastCode(const QString& email, const QString& kind);
    bool signUpConfirmed(const QString& username, const QString& email, const QString& password);
    // SRP sign-in; on refusal returns the error reply and empty tokens.
    Tokens signIn(const QString& username, const QString& password, Reply* refusal = nullptr,
                  bool tamper = false);
    Credentials credentials(const QString& idToken = {});

    QString poolId() const;
    QString clientId() const;

private:
    QStringList extra_;
    QProcess process_;
    QByteArray stderr_;
    QTemporaryDir tmp_;
    QString dataDir_;
    QMap<QString, QString> addresses_;
    QNetworkAccessManager nam_;
    QList<QSslCertificate> ca_;
    int startMs_ = 0;
};

// Claims of a compact token (no checks).
QJsonObject claimsOf(const QString& token);
