/*
 * Starts the local cloud as a child process and acts as its client in tests. start() has to
 * succeed first: it collects the service addresses and the CA certificate that later requests rely
 * on. The HTTP helpers end in request(), which blocks the caller in a nested event loop until a
 * reply or a timeout. A typical path is signUpConfirmed(), signIn() for tokens, credentials() to
 * exchange the id token for temporary keys, and signedRequest() to use those keys. Refusals come
 * back as status codes or empty values, not as exceptions.
 */
#include "Harness.h"

#include "SigV4.h"
#include "Srp.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>
#include <QtTest>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace {

QByteArray sha256(const QByteArray& d)
{
    // SHA256 writes exactly 32 bytes, so the uninitialized buffer is fully overwritten.
    QByteArray out(32, Qt::Uninitialized);
    SHA256(reinterpret_cast<const unsigned char*>(d.constData()), size_t(d.size()),
           reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

// The key comes first, then the data; the key derivation in signIn() depends on that order. The
// result is 32 raw bytes, which callers encode as they need.
QByteArray hmac(const QByteArray& key, const QByteArray& data)
{
    unsigned int len = 32;
    QByteArray out(32, Qt::Uninitialized);
    HMAC(EVP_sha256(), key.constData(), int(key.size()),
         reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()),
         reinterpret_cast<unsigned char*>(out.data()), &len);
    return out;
}

// Client side of SRP, independent of the server's session code.
struct Bn {
    BIGNUM* p = BN_new();
    Bn() = default;
    // BN_hex2bn reuses the number that p already holds, so the destructor frees one allocation
    // whichever constructor ran.
    explicit Bn(const QString& hex) { BN_hex2bn(&p, hex.toLatin1().constData()); }
    ~Bn() { BN_free(p); }
    // A copy would share p, and both destructors would free it.
    Bn(const Bn&) = delete;
    QString hex() const
    {
        // OpenSSL returns upper-case digits in whole bytes, in memory the caller must free. Ten
        // arrives as "0A" and leaves as "a"; the loop stops at one digit, so zero stays "0".
        char* raw = BN_bn2hex(p);
        QString s = QString::fromLatin1(raw).toLower();
        OPENSSL_free(raw);
        while (s.size() > 1 && s.startsWith(QLatin1Char('0')))
            s.remove(0, 1);
        return s;
    }
};

// Hashes the bytes the digits stand for, not the text: "0a0b" is hashed as two bytes, not four
// characters.
QString hashHexOf(const QString& hex)
{
    return QString::fromLatin1(sha256(QByteArray::fromHex(hex.toLatin1())).toHex());
}

} // namespace

// A body that is no JSON object gives an empty object, so callers can chain value() and get empty
// results instead of an error.
QJsonObject Reply::json() const
{
    return QJsonDocument::fromJson(body).object();
}

// Decodes the middle one of the token's dot-separated parts: "h.p.s" yields "p". Only the claims
// are read; the signature part is not used. Text without a dot gives an empty object.
QJsonObject claimsOf(const QString& token)
{
    const QByteArray payload =
        QByteArray::fromBase64(token.section(QLatin1Char('.'), 1, 1).toLatin1(),
                               QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QJsonDocument::fromJson(payload).object();
}

LocalCloudProcess::LocalCloudProcess(QStringList extraArgs) : extra_(std::move(extraArgs)) {}

LocalCloudProcess::~LocalCloudProcess()
{
    stop();
}

QString LocalCloudProcess::dataDir() const
{
    return dataDir_;
}

// Succeeds only once the child has printed "ready" and its CA certificate could be loaded. The ten
// seconds include launching the process. After a failure the child may still be running; stop() or
// the destructor ends it.
bool LocalCloudProcess::start(const QString& dataDir)
{
    dataDir_ = dataDir.isEmpty() ? tmp_.path() + QStringLiteral("/data") : dataDir;
    // Addresses of an earlier run must not outlive it, because this run may listen elsewhere.
    addresses_.clear();
    standardError(); // keep what an earlier run wrote
    QElapsedTimer t;
    t.start();
    process_.setProgram(QStringLiteral(VELMORA_LOCALCLOUD));
    // Port 0 leaves the choice of port to the child, so its addresses are known only from what it
    // prints.
    process_.setArguments(
        QStringList{QStringLiteral("--data-dir"), dataDir_, QStringLiteral("--port"), QStringLiteral("0")} +
        extra_);
    // Standard output is parsed line by line below; log text mixed into it would be stored as
    // addresses.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(5000))
        return false;
    QByteArray pending;
    while (t.elapsed() < 10000) {
        if (!process_.canReadLine() && !process_.waitForReadyRead(int(10000 - t.elapsed())))
            break;
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            if (line == QStringLiteral("ready")) {
                startMs_ = int(t.elapsed());
                // The certificate's path comes from the "ca" line, so that line has to arrive
                // before "ready".
                ca_ = QSslCertificate::fromPath(addresses_.value(QStringLiteral("ca")));
                return !ca_.isEmpty();
            }
            // Splits at the first space only, so values may contain spaces: "ca /tmp/a b/ca.pem"
            // stores "/tmp/a b/ca.pem" under "ca".
            addresses_.insert(line.section(QLatin1Char(' '), 0, 0), line.section(QLatin1Char(' '), 1));
        }
    }
    qWarning("localcloud did not start: %s", process_.readAllStandardError().constData());
    return false;
}

void LocalCloudProcess::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // Asks the child to end and gives it five seconds before killing it. The second wait lets
    // QProcess notice the forced end.
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

bool LocalCloudProcess::waitForExit(int ms)
{
    // The state is tested first because waitForFinished() returns false for a process that has
    // already ended.
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(ms);
}

QByteArray LocalCloudProcess::standardError()
{
    // Reading drains the process buffer, so the text is gathered in stderr_ and each call returns
    // what has been collected so far, across restarts too.
    if (process_.isOpen())
        stderr_ += process_.readAllStandardError();
    return stderr_;
}

QJsonObject LocalCloudProcess::appConfig() const
{
    // The file is read anew on each call, so poolId() and clientId() follow a restart. If it can't
    // be opened, the result is an empty object and those ids are empty.
    QFile f(addresses_.value(QStringLiteral("config")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QString LocalCloudProcess::poolId() const
{
    return appConfig().value(QStringLiteral("POOL_ID")).toString();
}

QString LocalCloudProcess::clientId() const
{
    return appConfig().value(QStringLiteral("CLIENTAPP_ID")).toString();
}

Reply LocalCloudProcess::request(const QByteArray& method, const QUrl& url, const QByteArray& body,
                                 const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QNetworkRequest req(url);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Replaces the default CA list, so only certificates issued under the local cloud's own CA are
    // accepted.
    ssl.setCaCertificates(ca_);
    req.setSslConfiguration(ssl);
    // A redirect is returned to the test as its 3xx reply instead of being followed.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& h : headers)
        req.setRawHeader(h.first, h.second);
    QElapsedTimer t;
    t.start();
    // A HEAD sent as a custom verb would wait for the body its Content-Length announces.
    QNetworkReply* reply = method == "HEAD" ? nam_.head(req) : nam_.sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // With the loop as context, the timer is dropped when the loop is destroyed, so a reply that
    // comes first leaves nothing behind.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    Reply r;
    r.elapsedMs = int(t.elapsed());
    // Still unfinished means the 15 seconds ran out. The error is set by hand because abort()
    // would report a cancelled operation instead.
    if (!reply->isFinished()) {
        reply->abort();
        r.error = QNetworkReply::TimeoutError;
    } else {
        r.error = reply->error();
    }
    // Without an HTTP reply the attribute is missing and the status becomes 0.
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& h : reply->rawHeaderPairs())
        r.headers.insert(h.first.toLower(), h.second);
    r.body = reply->readAll();
    reply->deleteLater();
    return r;
}

Reply LocalCloudProcess::api(const QByteArray& method, const QString& path, const QString& idToken,
                             const QByteArray& body)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    // The token is sent bare, with no scheme word before it. An empty token leaves the header out,
    // which makes an unauthenticated call.
    if (!idToken.isEmpty())
        headers.append(qMakePair(QByteArray("Authorization"), idToken.toLatin1()));
    if (!body.isEmpty())
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    // The path is joined as text and may carry a query. The caller encodes special characters;
    // QUrl leaves a plus sign as it is, for instance.
    return request(method, QUrl(address(QStringLiteral("api")) + path), body, headers);
}

Reply LocalCloudProcess::idp(const QString& operation, const QJsonObject& body,
                             const QList<QPair<QByteArray, QByteArray>>& headers)
{
    auto all = headers;
    all.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-amz-json-1.1")));
    // Operations share one URL and are told apart by this header alone.
    all.append({"X-Amz-Target", "AWSCognitoIdentityProviderService." + operation.toLatin1()});
    return request("POST", QUrl(address(QStringLiteral("idp"))),
                   QJsonDocument(body).toJson(QJsonDocument::Compact), all);
}

Reply LocalCloudProcess::identity(const QString& operation, const QJsonObject& body)
{
    return request("POST", QUrl(address(QStringLiteral("identity"))),
                   QJsonDocument(body).toJson(QJsonDocument::Compact),
                   {{"Content-Type", "application/x-amz-json-1.1"},
                    {"X-Amz-Target", "AWSCognitoIdentityService." + operation.toLatin1()}});
}

Reply LocalCloudProcess::control(const QByteArray& method, const QString& path, const QJsonObject& body)
{
    return request(method, QUrl(address(QStringLiteral("control")) + path),
                   method == "POST" ? QJsonDocument(body).toJson(QJsonDocument::Compact) : QByteArray(),
                   {{"Content-Type", "application/json"}});
}

// Signs a request with Signature Version 4. Headers named in leftUnsigned are still sent but not
// covered by the signature; the names must be given in lower case, as they are compared with
// lower-cased ones. The URL needs an explicit port, since the host header is built from
// url.port().
Reply LocalCloudProcess::signedRequest(const QByteArray& method, const QUrl& url, const QString& service,
                                       const Credentials& c, const QByteArray& body,
                                       const QList<QPair<QByteArray, QByteArray>>& headers,
                                       const QList<QByteArray>& leftUnsigned, int clockOffsetSeconds)
{
    using namespace LocalCloud;
    const QString region = appConfig().value(QStringLiteral("REGION")).toString();
    // The offset moves the request's whole notion of time: -600 signs as if ten minutes ago, in
    // the date header and the credential scope alike.
    const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(clockOffsetSeconds);
    SigV4::Request r;
    r.method = method;
    r.path = url.path(QUrl::FullyEncoded).toLatin1();
    r.query = url.query(QUrl::FullyEncoded).toLatin1();
    r.body = body;
    r.headers = headers;
    r.headers.append({"host", QStringLiteral("%1:%2").arg(url.host()).arg(url.port()).toLatin1()});
    r.headers.append({"x-amz-date", now.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1()});
    r.headers.append({"x-amz-security-token", c.sessionToken.toLatin1()});
    if (service == QStringLiteral("s3"))
        r.headers.append({"x-amz-content-sha256", sha256(body).toHex()});
    QList<QByteArray> names;
    for (const auto& h : r.headers)
        if (!leftUnsigned.contains(h.first.toLower()))
            names.append(h.first.toLower());
    // The signature standard wants the names in lower case and sorted, for example
    // "host;x-amz-date;x-amz-security-token".
    std::sort(names.begin(), names.end());
    SigV4::Request signedPart = r;
    // Removes the same headers that names left out, so the signed values and the list of signed
    // names agree.
    signedPart.headers.removeIf([&](const auto& h) { return leftUnsigned.contains(h.first.toLower()); });
    SigV4::Authorization a;
    a.accessKeyId = c.accessKeyId;
    a.date = now.toString(QStringLiteral("yyyyMMdd"));
    a.region = region;
    a.service = service;
    a.signedHeaders = names.join(';');
    a.amzDate = now.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    // By the standard, S3 encodes the path once and other services twice: a space is %20 for S3
    // and %2520 elsewhere.
    const auto style =
        service == QStringLiteral("s3") ? SigV4::PathStyle::EncodeOnce : SigV4::PathStyle::EncodeTwice;
    const QByteArray sig = SigV4::signature(
        c.secretKey.toLatin1(), a, SigV4::stringToSign(SigV4::canonicalRequest(signedPart, a, style), a));
    QList<QPair<QByteArray, QByteArray>> send;
    // The host entry was needed for signing only; Qt writes that header itself.
    for (const auto& h : r.headers)
        if (h.first != "host")
            send.append(h);
    // The scope repeats the date, region and service used for the signature; a difference in one
    // of them would make the server compute another signature.
    send.append({"Authorization", "AWS4-HMAC-SHA256 Credential=" + c.accessKeyId.toLatin1() + '/' +
                                      a.date.toLatin1() + '/' + region.toLatin1() + '/' + service.toLatin1() +
                                      "/aws4_request, SignedHeaders=" + a.signedHeaders +
                                      ", Signature=" + sig});
    return request(method, url, body, send);
}

Reply LocalCloudProcess::signUp(const QString& username, const QString& email, const QString& password)
{
    return idp(QStringLiteral("SignUp"),
               {{QStringLiteral("ClientId"), clientId()},
                {QStringLiteral("Username"), username},
                {QStringLiteral("Password"), password},
                {QStringLiteral("UserAttributes"),
                 QJsonArray{QJsonObject{{QStringLiteral("Name"), QStringLiteral("email")},
                                        {QStringLiteral("Value"), email}}}}});
}

QString LocalCloudProcess::lastCode(const QString& email, const QString& kind)
{
    // The address is percent-encoded because a plus sign in a query could be read as a space.
    const QJsonArray mails =
        control("GET", QStringLiteral("/outbox?to=") + QString::fromLatin1(QUrl::toPercentEncoding(email)))
            .json()
            .value(QStringLiteral("mails"))
            .toArray();
    // Searches from the end, so of several mails of one kind the last listed wins: with sign-up,
    // reset, sign-up it is the one at index 2. No match gives an empty string.
    for (int i = int(mails.size()) - 1; i >= 0; --i)
        if (mails[i].toObject().value(QStringLiteral("kind")).toString() == kind)
            return mails[i].toObject().value(QStringLiteral("code")).toString();
    return {};
}

bool LocalCloudProcess::signUpConfirmed(const QString& username, const QString& email,
                                        const QString& password)
{
    // Sign-up has to come first, because the code confirmed below is taken from the mail it
    // causes.
    if (signUp(username, email, password).status != 200)
        return false;
    return idp(QStringLiteral("ConfirmSignUp"),
               {{QStringLiteral("ClientId"), clientId()},
                {QStringLiteral("Username"), username},
                {QStringLiteral("ConfirmationCode"), lastCode(email, QStringLiteral("sign-up"))}})
               .status == 200;
}

// Signs in by SRP in two round trips: the first exchanges public values, the second proves
// knowledge of the password without sending it. If either reply is not 200, it is copied to
// refusal when given and the tokens are empty; on success refusal stays untouched. With tamper the
// proof is deliberately spoiled.
Tokens LocalCloudProcess::signIn(const QString& username, const QString& password, Reply* refusal,
                                 bool tamper)
{
    using LocalCloud::Srp::computeX;
    using LocalCloud::Srp::kHex;
    using LocalCloud::Srp::nHex;
    using LocalCloud::Srp::padHex;
    // The secret exponent a, 256 fresh random bits for each sign-in; only A = g^a mod N is sent.
    unsigned char rnd[32];
    RAND_bytes(rnd, sizeof rnd);
    Bn a(QString::fromLatin1(QByteArray(reinterpret_cast<char*>(rnd), 32).toHex()));
    Bn N(nHex()), g(QStringLiteral("2")), A;
    BN_CTX* ctx = BN_CTX_new();
    BN_mod_exp(A.p, g.p, a.p, N.p, ctx);
    Reply r = idp(QStringLiteral("InitiateAuth"),
                  {{QStringLiteral("ClientId"), clientId()},
                   {QStringLiteral("AuthFlow"), QStringLiteral("USER_SRP_AUTH")},
                   {QStringLiteral("AuthParameters"), QJsonObject{{QStringLiteral("USERNAME"), username},
                                                                  {QStringLiteral("SRP_A"), A.hex()}}}});
    if (r.status != 200) {
        BN_CTX_free(ctx);
        if (refusal)
            *refusal = r;
        return {};
    }
    const QJsonObject ch = r.json().value(QStringLiteral("ChallengeParameters")).toObject();
    const QString userId = ch.value(QStringLiteral("USER_ID_FOR_SRP")).toString();
    // Only the part after the underscore enters the hashes: "region_AbC" gives "AbC".
    const QString pool = poolId().section(QLatin1Char('_'), 1);
    Bn B(ch.value(QStringLiteral("SRP_B")).toString());
    // Both sides must hash the same bytes. hex() strips leading zeros, so A and B go through
    // padHex() before they are joined.
    Bn u(hashHexOf(padHex(A.hex()) + padHex(B.hex())));
    Bn x(computeX(ch.value(QStringLiteral("SALT")).toString(), pool, userId, password));
    Bn k(kHex()), gx, kgx, base, ux, exp, S;
    // S = (B - k*g^x)^(a + u*x) mod N
    BN_mod_exp(gx.p, g.p, x.p, N.p, ctx);
    BN_mod_mul(kgx.p, k.p, gx.p, N.p, ctx);
    // The modular subtraction never gives a negative base: with N = 23, 3 - 5 becomes 21.
    BN_mod_sub(base.p, B.p, kgx.p, N.p, ctx);
    // The exponent a + u*x is not reduced modulo N, since exponents do not repeat with that period
    // and the result would change.
    BN_mul(ux.p, u.p, x.p, ctx);
    BN_add(exp.p, a.p, ux.p);
    BN_mod_exp(S.p, base.p, exp.p, N.p, ctx);
    BN_CTX_free(ctx);
    QByteArray info("Caldera Derived Key");
    info.append(char(1));
    // HKDF in two steps: the inner HMAC, keyed with u, extracts from S; the outer one expands with
    // the info text and counter byte 1. One 32-byte block is enough, as only 16 bytes are kept.
    const QByteArray key = hmac(hmac(QByteArray::fromHex(padHex(u.hex()).toLatin1()),
                                     QByteArray::fromHex(padHex(S.hex()).toLatin1())),
                                info)
                               .left(16);
    const QString timestamp =
        QLocale(QLocale::English, QLocale::UnitedStates)
            .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd MMM d HH:mm:ss 'UTC' yyyy"));
    const QString secretBlock = ch.value(QStringLiteral("SECRET_BLOCK")).toString();
    // The secret block is signed as decoded bytes but returned in its original Base64 form.
    QByteArray msg =
        pool.toUtf8() + userId.toUtf8() + QByteArray::fromBase64(secretBlock.toLatin1()) + timestamp.toUtf8();
    QByteArray sig = hmac(key, msg).toBase64();
    // Changing the first character keeps the length and valid Base64 but alters the first byte, so
    // the server gets a well-formed, wrong proof.
    if (tamper)
        sig[0] = sig[0] == 'A' ? 'B' : 'A';
    r = idp(QStringLiteral("RespondToAuthChallenge"),
            {{QStringLiteral("ClientId"), clientId()},
             {QStringLiteral("ChallengeName"), QStringLiteral("PASSWORD_VERIFIER")},
             {QStringLiteral("ChallengeResponses"),
              QJsonObject{{QStringLiteral("PASSWORD_CLAIM_SIGNATURE"), QString::fromLatin1(sig)},
                          {QStringLiteral("PASSWORD_CLAIM_SECRET_BLOCK"), secretBlock},
                          {QStringLiteral("TIMESTAMP"), timestamp},
                          {QStringLiteral("USERNAME"), ch.value(QStringLiteral("USERNAME")).toString()}}}});
    if (r.status != 200) {
        if (refusal)
            *refusal = r;
        return {};
    }
    const QJsonObject res = r.json().value(QStringLiteral("AuthenticationResult")).toObject();
    return {res.value(QStringLiteral("IdToken")).toString(),
            res.value(QStringLiteral("AccessToken")).toString(),
            res.value(QStringLiteral("RefreshToken")).toString()};
}

// Gets an identity id, then temporary keys for it. An empty token asks as a guest, with no Logins
// entry in either call. Statuses are not checked here: a refusal shows as empty strings in the
// result.
Credentials LocalCloudProcess::credentials(const QString& idToken)
{
    const QJsonObject cfg = appConfig();
    QJsonObject logins;
    // The login is keyed by the user pool's issuer, host/poolId, with the id token as its value.
    if (!idToken.isEmpty())
        logins.insert(cfg.value(QStringLiteral("USERPOOL_ISSUER_HOST")).toString() + '/' + poolId(), idToken);
    QJsonObject getId{{QStringLiteral("IdentityPoolId"), cfg.value(QStringLiteral("FED_POOL_ID"))}};
    if (!logins.isEmpty())
        getId.insert(QStringLiteral("Logins"), logins);
    const QString id =
        identity(QStringLiteral("GetId"), getId).json().value(QStringLiteral("IdentityId")).toString();
    QJsonObject get{{QStringLiteral("IdentityId"), id}};
    // The second call repeats the same login, so the keys are requested for the user the id was
    // issued to.
    if (!logins.isEmpty())
        get.insert(QStringLiteral("Logins"), logins);
    const QJsonObject c = identity(QStringLiteral("GetCredentialsForIdentity"), get)
                              .json()
                              .value(QStringLiteral("Credentials"))
                              .toObject();
    return {id, c.value(QStringLiteral("AccessKeyId")).toString(),
            c.value(QStringLiteral("SecretKey")).toString(),
            c.value(QStringLiteral("SessionToken")).toString()};
}
