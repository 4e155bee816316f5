// The identity pool (temporary credentials for user-pool logins and guests) and the storage
// subset that those credentials sign for.
#include "Cloud.h"

#include "Crypto.h"
#include "Json.h"
#include "Readings.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace LocalCloud {

namespace {

const QString kTargetPrefix = QStringLiteral("AWSCognitoIdentityService.");
const QString kUpper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
const QString kSecretAlphabet =
    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");

} // namespace

bool Cloud::checkSignature(const HttpRequest& req, const QString& service, SigV4::PathStyle style,
                           Caller& caller, QString& code, QString& message, int& status)
{
    const bool s3 = service == QStringLiteral("s3");
    SigV4::Request r{req.method, req.path, req.query, req.headers, req.body};
    SigV4::Authorization auth;
    SigV4::Refusal refusal;
    status = s3 ? 403 : 400;
    if (!SigV4::parse(r, auth, refusal)) {
        code = s3 ? QStringLiteral("AccessDenied")
               : refusal.code == QStringLiteral("MissingAuthenticationToken")
                   ? QStringLiteral("MissingAuthenticationTokenException")
                   : QStringLiteral("IncompleteSignatureException");
        message = refusal.message;
        return false;
    }
    const QVariantMap cred =
        row(QStringLiteral("SELECT c.*, i.sub AS sub FROM credentials c JOIN identities i"
                           " ON i.identity_id=c.identity_id WHERE c.access_key_id=?"),
            {auth.accessKeyId});
    if (cred.isEmpty()) {
        code = s3 ? QStringLiteral("InvalidAccessKeyId") : QStringLiteral("UnrecognizedClientException");
        message = s3 ? QStringLiteral("The AWS Access Key Id you provided does not exist in our records.")
                     : QStringLiteral("The security token included in the request is invalid.");
        return false;
    }
    if (req.header("x-amz-security-token") != cred.value(QStringLiteral("session_token")).toByteArray()) {
        code = s3 ? QStringLiteral("InvalidToken") : QStringLiteral("UnrecognizedClientException");
        message = QStringLiteral("The security token included in the request is invalid.");
        status = 400;
        return false;
    }
    if (s3 && req.header("x-amz-content-sha256").isEmpty()) {
        code = QStringLiteral("InvalidRequest");
        message = QStringLiteral("Missing required header for this request: x-amz-content-sha256");
        status = 400;
        return false;
    }
    // Storage takes no x-amz-* header that the signature does not cover (the session token and
    // the payload hash included).
    if (s3) {
        const QList<QByteArray> signedNames = auth.signedHeaders.split(';');
        QStringList notSigned;
        for (const auto& h : req.headers) {
            const QByteArray name = h.first.toLower();
            if (name.startsWith("x-amz-") && !signedNames.contains(name) &&
                !notSigned.contains(QString::fromLatin1(name)))
                notSigned.append(QString::fromLatin1(name));
        }
        if (!notSigned.isEmpty()) {
            code = QStringLiteral("AccessDenied");
            message = QStringLiteral("There were headers present in the request which were not signed: ") +
                      notSigned.join(QStringLiteral(", "));
            return false;
        }
    }
    // The signing time is compared with the real clock: moving the simulated clock must not
    // make every signature look stale. Storage allows more difference than the JSON services.
    if (!SigV4::verify(r, auth, cred.value(QStringLiteral("secret")).toByteArray(), opt_.region, service,
                       style, QDateTime::currentDateTimeUtc(), s3 ? opt_.maxSkew : opt_.jsonMaxSkew,
                       refusal)) {
        code = refusal.code;
        if (!s3 && code == QStringLiteral("SignatureDoesNotMatch"))
            code = QStringLiteral("InvalidSignatureException");
        if (!s3 && code == QStringLiteral("IncompleteSignature"))
            code = QStringLiteral("IncompleteSignatureException");
        if (!s3 && code == QStringLiteral("RequestTimeTooSkewed"))
            code = QStringLiteral("InvalidSignatureException");
        if (s3 && (code == QStringLiteral("IncompleteSignature") ||
                   code == QStringLiteral("XAmzContentSHA256Mismatch")))
            status = 400;
        message = refusal.message;
        return false;
    }
    if (cred.value(QStringLiteral("expires_ms")).toLongLong() < nowMs()) {
        code = s3 ? QStringLiteral("ExpiredToken") : QStringLiteral("ExpiredTokenException");
        message = QStringLiteral("The security token included in the request is expired");
        status = 400;
        return false;
    }
    caller.identityId = cred.value(QStringLiteral("identity_id")).toString();
    caller.sub = cred.value(QStringLiteral("sub")).toString();
    return true;
}

HttpResponse Cloud::identity(const HttpRequest& req)
{
    QString op;
    QJsonObject in;
    HttpResponse refusal;
    if (!jsonRequest(req, kTargetPrefix, op, in, refusal))
        return refusal;
    Fields f(in);
    const auto logins = f.object(QStringLiteral("Logins"));
    if (!f.ok())
        return idpError(400, QStringLiteral("InvalidParameterException"), f.error());
    // The user of the logins map, when it names one.
    User user;
    if (logins && !logins->isEmpty()) {
        for (auto it = logins->begin(); it != logins->end(); ++it) {
            if (it.key() != providerName())
                return idpError(400, QStringLiteral("NotAuthorizedException"),
                                QStringLiteral("Invalid login token. Unknown provider ") + it.key());
            if (!it.value().isString())
                return idpError(400, QStringLiteral("InvalidParameterException"),
                                QStringLiteral("Logins values must be tokens"));
            QString reason;
            user = checkIdToken(it.value().toString().toLatin1(), &reason);
            if (!user.valid())
                return idpError(400, QStringLiteral("NotAuthorizedException"),
                                QStringLiteral("Invalid login token. ") + reason);
        }
    }
    if (op == QStringLiteral("GetId")) {
        f.require(QStringLiteral("IdentityPoolId"));
        const auto poolId = f.text(QStringLiteral("IdentityPoolId"));
        f.text(QStringLiteral("AccountId"));
        if (!f.ok())
            return idpError(400, QStringLiteral("InvalidParameterException"), f.error());
        if (*poolId != opt_.identityPoolId)
            return idpError(400, QStringLiteral("ResourceNotFoundException"),
                            QStringLiteral("IdentityPool '%1' not found.").arg(*poolId));
        if (user.valid()) {
            const QVariantMap existing = row(QStringLiteral("SELECT identity_id FROM identities WHERE sub=?"
                                                            " ORDER BY created_ms LIMIT 1"),
                                             {user.sub});
            if (!existing.isEmpty())
                return idpOk({{QStringLiteral("IdentityId"),
                               existing.value(QStringLiteral("identity_id")).toString()}});
        }
        const QString id = opt_.region + QLatin1Char(':') + Crypto::randomUuid();
        exec(QStringLiteral("INSERT INTO identities(identity_id, sub, created_ms) VALUES(?, ?, ?)"),
             {id, user.valid() ? QVariant(user.sub) : QVariant(QMetaType::fromType<QString>()), nowMs()});
        return idpOk({{QStringLiteral("IdentityId"), id}});
    }
    if (op == QStringLiteral("GetCredentialsForIdentity")) {
        f.require(QStringLiteral("IdentityId"));
        const auto identityId = f.text(QStringLiteral("IdentityId"));
        if (!f.ok())
            return idpError(400, QStringLiteral("InvalidParameterException"), f.error());
        const QVariantMap ident =
            row(QStringLiteral("SELECT * FROM identities WHERE identity_id=?"), {*identityId});
        if (ident.isEmpty())
            return idpError(400, QStringLiteral("ResourceNotFoundException"),
                            QStringLiteral("Identity '%1' not found.").arg(*identityId));
        const QString linked = ident.value(QStringLiteral("sub")).toString();
        if (!linked.isEmpty() && !user.valid())
            return idpError(400, QStringLiteral("NotAuthorizedException"),
                            QStringLiteral("Access to Identity '%1' is forbidden.").arg(*identityId));
        if (!linked.isEmpty() && linked != user.sub)
            return idpError(400, QStringLiteral("NotAuthorizedException"),
                            QStringLiteral("Logins don't match. Please include at least one valid login for "
                                           "this identity or identity pool."));
        if (linked.isEmpty() && user.valid())
            exec(QStringLiteral("UPDATE identities SET sub=? WHERE identity_id=?"), {user.sub, *identityId});
        const QString keyId = QStringLiteral("ASIA") + Crypto::randomText(16, kUpper);
        const QString secret = Crypto::randomText(40, kSecretAlphabet);
        const QString session = QString::fromLatin1(Crypto::randomBytes(96).toBase64());
        const qint64 expires = nowMs() + qint64(opt_.credentialLifetime) * 1000;
        exec(QStringLiteral("DELETE FROM credentials WHERE expires_ms<?"), {nowMs() - 24LL * 3600 * 1000});
        exec(QStringLiteral(
                 "INSERT INTO credentials(access_key_id, secret, session_token, identity_id, expires_ms)"
                 " VALUES(?, ?, ?, ?, ?)"),
             {keyId, secret, session, *identityId, expires});
        return idpOk({{QStringLiteral("IdentityId"), *identityId},
                      {QStringLiteral("Credentials"),
                       QJsonObject{{QStringLiteral("AccessKeyId"), keyId},
                                   {QStringLiteral("SecretKey"), secret},
                                   {QStringLiteral("SessionToken"), session},
                                   {QStringLiteral("Expiration"), double(expires) / 1000.0}}}});
    }
    return idpError(400, QStringLiteral("UnknownOperationException"),
                    QStringLiteral("Unknown operation ") + op);
}

HttpResponse Cloud::s3Error(int status, const QString& code, const QString& message, const QString& resource)
{
    const QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>%1</Code>"
                       "<Message>%2</Message><Resource>%3</Resource><RequestId>%4</RequestId></Error>")
            .arg(code, message.toHtmlEscaped(), resource.toHtmlEscaped(), Crypto::randomText(16, kUpper));
    return HttpResponse::text(status, xml.toUtf8(), "application/xml");
}

HttpResponse Cloud::storage(const HttpRequest& req)
{
    if (req.method != "GET" && req.method != "HEAD")
        return s3Error(405, QStringLiteral("MethodNotAllowed"),
                       QStringLiteral("The specified method is not allowed against this resource."));
    const QString path = req.decodedPath();
    const QString bucket = path.mid(1).section(QLatin1Char('/'), 0, 0);
    const QString key = path.mid(1).section(QLatin1Char('/'), 1);
    // A refusal to a HEAD has no body to announce; an object keeps its length.
    const auto answer = [&req](HttpResponse r) {
        if (req.method == "HEAD")
            r.body.clear();
        return r;
    };
    Caller caller;
    QString code, message;
    int status = 403;
    if (!checkSignature(req, QStringLiteral("s3"), SigV4::PathStyle::EncodeOnce, caller, code, message,
                        status))
        return answer(s3Error(status, code, message, path));
    if (bucket != opt_.bucket)
        return answer(s3Error(404, QStringLiteral("NoSuchBucket"),
                              QStringLiteral("The specified bucket does not exist"), path));
    if (key.isEmpty()) {
        bool acl = false;
        req.queryValue(QStringLiteral("acl"), &acl);
        if (acl)
            return bucketAcl();
        if (req.method == "HEAD") {
            HttpResponse r = HttpResponse::text(200, QByteArray(), "application/xml");
            r.setHeader("x-amz-bucket-region", opt_.region.toLatin1());
            return r;
        }
        return s3Error(501, QStringLiteral("NotImplemented"), QStringLiteral("Listing is not served here."),
                       path);
    }
    if (caller.sub.isEmpty())
        return answer(s3Error(403, QStringLiteral("AccessDenied"), QStringLiteral("Access Denied"), path));
    // Keys: "<sensor id>/<yyyy-MM-dd> day.csv", readable by the accounts that hold the sensor.
    const QString sensorId = key.section(QLatin1Char('/'), 0, 0);
    const QString file = key.section(QLatin1Char('/'), 1);
    const QDate day = QDate::fromString(file.section(QLatin1Char(' '), 0, 0), Qt::ISODate);
    const User owner = userBySub(caller.sub);
    const bool named = day.isValid() && file == day.toString(Qt::ISODate) + QStringLiteral(" day.csv");
    if (named && !registration(owner.username, sensorId).isEmpty()) {
        qint64 lastMinute = 0;
        const QByteArray csv = csvDay(sensorId, day, &lastMinute).toUtf8();
        if (!csv.isEmpty())
            return storageObject(req, csv, lastMinute * 60000, path);
    } else if (named &&
               !row(QStringLiteral("SELECT 1 AS x FROM devices WHERE sensor_id=?"), {sensorId}).isEmpty()) {
        return answer(s3Error(403, QStringLiteral("AccessDenied"), QStringLiteral("Access Denied"), path));
    }
    return answer(
        s3Error(404, QStringLiteral("NoSuchKey"), QStringLiteral("The specified key does not exist."), path));
}

HttpResponse Cloud::storageObject(const HttpRequest& req, const QByteArray& content, qint64 modifiedMs,
                                  const QString& resource)
{
    const qint64 size = content.size();
    HttpResponse r = HttpResponse::text(200, content, "text/csv");
    const QByteArray etag = '"' + Crypto::sha256(content).toHex().left(32) + '"';
    // The file changes only with its readings: it was last modified at its newest one.
    const QByteArray modified = QLocale::c()
                                    .toString(QDateTime::fromMSecsSinceEpoch(modifiedMs, Qt::UTC),
                                              QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                                    .toLatin1();
    // One range of bytes: "first-last", "first-" or "-suffix". A header of another form is
    // ignored and the whole object is sent, as the service does.
    static const QRegularExpression rangeRe(QStringLiteral("^bytes=(\\d*)-(\\d*)\\z"));
    const auto m = rangeRe.match(QString::fromLatin1(req.header("range")).trimmed());
    const QString from = m.captured(1), to = m.captured(2);
    if (m.hasMatch() && !(from.isEmpty() && to.isEmpty())) {
        bool valid = true, validTo = true;
        qint64 first = 0, last = size - 1;
        if (from.isEmpty()) {
            const qint64 suffix = to.toLongLong(&valid);
            first = suffix == 0 ? size : qMax<qint64>(0, size - suffix); // "-0" asks for nothing
        } else {
            first = from.toLongLong(&valid);
            if (!to.isEmpty()) {
                last = to.toLongLong(&validTo);
                valid = valid && validTo && last >= first;
                last = qMin(last, size - 1);
            }
        }
        if (valid && first >= size) {
            HttpResponse refused =
                s3Error(416, QStringLiteral("InvalidRange"),
                        QStringLiteral("The requested range is not satisfiable"), resource);
            refused.setHeader("Content-Range", "bytes */" + QByteArray::number(size));
            return refused;
        }
        if (valid) {
            r.status = 206;
            r.body = content.mid(first, last - first + 1);
            r.setHeader("Content-Range", "bytes " + QByteArray::number(first) + '-' +
                                             QByteArray::number(last) + '/' + QByteArray::number(size));
        }
    }
    r.setHeader("Accept-Ranges", "bytes");
    r.setHeader("ETag", etag);
    r.setHeader("Last-Modified", modified);
    return r;
}

HttpResponse Cloud::bucketAcl()
{
    // The owner alone, with full control: what a bucket that was never shared answers.
    QString owner = meta(QStringLiteral("bucket_owner_id"));
    if (owner.isEmpty()) {
        owner = QString::fromLatin1(Crypto::randomBytes(32).toHex());
        setMeta(QStringLiteral("bucket_owner_id"), owner);
    }
    const QString name = QStringLiteral("velmora-localcloud");
    const QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<AccessControlPolicy xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
                       "<Owner><ID>%1</ID><DisplayName>%2</DisplayName></Owner><AccessControlList><Grant>"
                       "<Grantee xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xsi:type=\"CanonicalUser\"><ID>%1</ID><DisplayName>%2</DisplayName></Grantee>"
                       "<Permission>FULL_CONTROL</Permission></Grant></AccessControlList>"
                       "</AccessControlPolicy>")
            .arg(owner, name);
    return HttpResponse::text(200, xml.toUtf8(), "application/xml");
}

} // namespace LocalCloud
