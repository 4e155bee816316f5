#pragma once
// The local cloud: every service of the sensor maker's cloud that the application talks to,
// each on its own listener, with state in SQLite.
#include "Http.h"
#include "Pki.h"
#include "Readings.h"
#include "SigV4.h"
#include "Srp.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <memory>
#include <optional>
#include <unordered_map>

namespace LocalCloud {

struct Options {
    QString dataDir;
    QString configPath; // where the application's configuration is written
    quint16 port = 0;   // first port; 0 = each listener picks a free one
    QString region;
    QString userPoolId;
    QString clientId;
    QString clientSecret;
    QString identityPoolId;
    QString bucket;
    QString redirectUri;
    QString apiStage;
    QString apiKey;
    QString model = QStringLiteral("zefra");
    int tokenLifetime = 3600;      // seconds, id and access tokens
    int credentialLifetime = 3600; // seconds, identity-pool credentials
    int updateDelay = 20;          // seconds until a firmware update completes
    int maxSkew = 900;             // seconds of signing-time skew storage accepts
    int jsonMaxSkew = 300;         // the same for the JSON services (the user pool)
    int idleMs = 30000;            // a connection silent this long is closed
    bool seedDemo = false;
    bool logRequests = false; // method, path without query, status; never headers or bodies
};

// Service names; also the names of the listeners and of the fault-injection targets.
inline const QStringList kServices = {QStringLiteral("api"),      QStringLiteral("idp"),
                                      QStringLiteral("identity"), QStringLiteral("auth"),
                                      QStringLiteral("storage"),  QStringLiteral("web")};

class Cloud : public QObject {
    Q_OBJECT
public:
    explicit Cloud(Options options, QObject* parent = nullptr);
    ~Cloud() override;

    bool start(QString* error);
    // name -> base address, in the order of kServices, plus a few derived addresses
    QList<QPair<QString, QString>> addresses() const;
    QJsonObject appConfig() const;
    QString caFile() const;

    // Used by the control endpoints and by --seed-demo.
    QJsonObject seed(const QJsonObject& request, QString* error);

private:
    struct Fault {
        int id = 0;
        QString service;
        QString path; // exact, or a prefix when it ends with "*"
        QString method;
        QString target; // X-Amz-Target operation, for the JSON services
        QString kind;   // delay, drop, html502, empty, malformed, wrongType, errorCode, message,
                        // serviceError, status, firstLine
        int delayMs = 0;
        int errorCode = 0;
        int status = 0; // HTTP status of an errorCode, message, serviceError or status reply
        QString message;
        QString errorType; // error-code name of a serviceError refusal
        QString member;
        int remaining = -1; // -1: until cleared
    };
    struct User {
        QString username, sub, email, status, saltHex, verifierHex;
        qint64 created = 0, modified = 0;
        bool enabled = true;
        bool valid() const { return !username.isEmpty(); }
    };
    struct SrpState {
        std::shared_ptr<Srp::Session> session;
        QString username;
        qint64 expires = 0;
    };
    struct Caller { // an identity-pool credential that signed a request
        QString identityId;
        QString sub; // empty: unauthenticated identity
    };

    // plumbing
    bool openDatabase(QString* error);
    QList<QVariantMap> rows(const QString& sql, const QVariantList& binds = {});
    QVariantMap row(const QString& sql, const QVariantList& binds = {});
    bool exec(const QString& sql, const QVariantList& binds = {});
    // The kept statement of `sql`, run with `binds`; null (and a warning) when it failed.
    QSqlQuery* statement(const QString& sql, const QVariantList& binds);
    QString meta(const QString& key, const QString& fallback = {});
    void setMeta(const QString& key, const QString& value);
    qint64 nowMs();
    qint64 nowSeconds() { return nowMs() / 1000; }
    HttpResponse dispatch(const QString& service, const HttpRequest& req);
    HttpResponse serve(const QString& service, const HttpRequest& req);
    std::optional<Fault> takeFault(const QString& service, const HttpRequest& req);
    static void applyFault(const Fault& fault, HttpResponse& resp);
    QString base(const QString& service, bool tls = true) const;

    // REST API
    HttpResponse api(const HttpRequest& req);
    HttpResponse apiReply(int status, QJsonObject body);
    HttpResponse apiError(int status, int code, const QString& message);
    bool apiBody(const HttpRequest& req, QJsonObject& in, HttpResponse& refusal);
    HttpResponse apiSensors(const HttpRequest& req, const User& user);
    HttpResponse apiSensor(const HttpRequest& req, const User& user, const QString& sensorId,
                           const QString& rest);
    HttpResponse apiCert(const HttpRequest& req, const User& user);
    HttpResponse apiData(const HttpRequest& req, const User& user, const QString& sensorId,
                         const QString& rest);
    HttpResponse apiVersion(const HttpRequest& req, const User& user, const QStringList& parts);
    HttpResponse apiMailingList(const HttpRequest& req, const User& user, const QString& sensorId);
    HttpResponse apiConfirmMail(const HttpRequest& req, const User& user);
    HttpResponse apiMoveUser(const HttpRequest& req, const User& user, bool copy);
    QJsonObject sensorSettings(const QVariantMap& r);
    QVariantMap registration(const QString& username, const QString& sensorId);
    QVariantMap device(const QString& sensorId);
    void completeUpdates(const QString& sensorId);
    QJsonObject readingJson(quint32 seed, qint64 minute);
    // Minutes with readings in [fromMinute, toMinute]: as spans, and one by one.
    QList<Readings::Span> readingSpans(const QString& sensorId, qint64 fromMinute, qint64 toMinute);
    QList<qint64> readingMinutes(const QString& sensorId, qint64 fromMinute, qint64 toMinute);
    QJsonArray mailingList(const User& user, const QString& sensorId);
    void sendMail(const QString& to, const QString& subject, const QString& body, const QString& kind,
                  const QString& code, const QString& link);

    // identity service (user pool), token endpoint, hosted sign-in
    HttpResponse idp(const HttpRequest& req);
    HttpResponse idpError(int status, const QString& type, const QString& message);
    HttpResponse idpOk(const QJsonObject& body);
    HttpResponse idpUnknownUser(); // the refusal for a user name the pool does not hold
    HttpResponse idpUserDisabled();
    // Reads a JSON 1.1 request: the operation after the target prefix and the body object.
    bool jsonRequest(const HttpRequest& req, const QString& targetPrefix, QString& op, QJsonObject& in,
                     HttpResponse& refusal);
    bool accessTokenUser(const QJsonObject& in, User& user, HttpResponse& refusal);
    HttpResponse idpSignUp(const QJsonObject& in);
    HttpResponse idpConfirmSignUp(const QJsonObject& in);
    HttpResponse idpResend(const QJsonObject& in);
    HttpResponse idpInitiateAuth(const QJsonObject& in);
    HttpResponse idpRespond(const QJsonObject& in);
    HttpResponse idpForgot(const QJsonObject& in);
    HttpResponse idpConfirmForgot(const QJsonObject& in);
    HttpResponse idpChangePassword(const QJsonObject& in);
    HttpResponse idpDeleteUser(const QJsonObject& in);
    HttpResponse idpGetUser(const QJsonObject& in);
    HttpResponse idpListUsers(const HttpRequest& req, const QJsonObject& in);
    HttpResponse auth(const HttpRequest& req);
    HttpResponse tokenEndpoint(const HttpRequest& req);
    HttpResponse hostedLogin(const HttpRequest& req);
    User userByName(const QString& name); // user name, then e-mail address, then sub
    User userBySub(const QString& sub);
    User userFromRow(const QVariantMap& r);
    QJsonObject userJson(const User& u, bool listForm);
    QJsonObject codeDelivery(const User& u);
    QJsonObject issueTokens(const User& u, bool withRefresh);
    // The user of a valid id token (REST, identity pool), or an invalid User with the reason.
    User checkIdToken(const QByteArray& token, QString* reason, bool* expired = nullptr);
    User checkAccessToken(const QString& token, QString* reason);
    QString issuer() const;
    QString providerName() const;
    QString issuerHost() const;
    bool passwordPolicy(const QString& password, QString* message) const;
    QString poolName() const;
    QString newCode();

    // identity pool and storage
    HttpResponse identity(const HttpRequest& req);
    HttpResponse storage(const HttpRequest& req);
    // A stored object, whole or the one byte range the request asks for.
    HttpResponse storageObject(const HttpRequest& req, const QByteArray& content, qint64 modifiedMs,
                               const QString& resource);
    HttpResponse bucketAcl();
    HttpResponse s3Error(int status, const QString& code, const QString& message,
                         const QString& resource = {});
    // Verifies a SigV4 signature made with identity-pool credentials.
    bool checkSignature(const HttpRequest& req, const QString& service, SigV4::PathStyle style,
                        Caller& caller, QString& code, QString& message, int& status);
    // The day file; empty when the day has no reading. `lastMinute`: its newest reading.
    QString csvDay(const QString& sensorId, const QDate& day, qint64* lastMinute = nullptr);

    // control endpoints, connectivity test, mail links
    HttpResponse web(const HttpRequest& req);
    HttpResponse control(const HttpRequest& req);

    Options opt_;
    QString connection_;
    QSqlDatabase db_;
    struct Statement {
        QSqlQuery query;
        int parameters; // of the last run; -1 before it
    };
    std::unordered_map<QString, Statement> statements_; // by their SQL
    QByteArray jwtKey_;
    Pki::KeyAndCert ca_, server_;
    QMap<QString, class HttpListener*> listeners_;
    QList<Fault> faults_;
    int nextFault_ = 1;
    // The latest requests to the services (never the control endpoints), oldest first; made into
    // JSON only when asked for.
    struct Recorded {
        QString service;
        HttpRequest request;
        int status;
        qint64 timeMs;
    };
    QList<Recorded> recorded_;
    void record(const QString& service, const HttpRequest& req, const HttpResponse& resp);
    static QJsonObject recordedJson(const Recorded& r);
    QHash<QString, SrpState> srp_; // by secret block
    qint64 clockOffsetMs_ = 0;
    qint64 frozenAtMs_ = -1;
};

} // namespace LocalCloud
