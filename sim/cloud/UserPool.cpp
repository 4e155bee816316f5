// The identity service's user pool (JSON 1.1 protocol), its token endpoint and hosted sign-in.
#include "Cloud.h"

#include "Crypto.h"
#include "Json.h"
#include "Jwt.h"
#include "Srp.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace LocalCloud {

namespace {

// Confirmation codes last 24 hours (86,400,000 ms), reset codes one hour. Constants ending in Ms
// go with nowMs(); used with nowSeconds() they would be wrong by a factor of 1000.
constexpr qint64 kCodeLifetimeMs = 24LL * 3600 * 1000;
constexpr qint64 kResetCodeLifetimeMs = 3600LL * 1000;
// Wrong guesses allowed for one code. The counter is tested before the code is compared, so five
// guesses are compared and the sixth call is refused even with the right code, until a new code
// sets the counter back to 0.
constexpr int kMaxCodeTries = 5;
constexpr int kMaxResetRequests = 5;
constexpr qint64 kResetWindowMs = 3600LL * 1000;
constexpr qint64 kSrpLifetimeMs = 180LL * 1000;
// In seconds, unlike the limits above, because it is added to the iat time of a token: 2,592,000 s
// is 30 days.
constexpr qint64 kRefreshLifetimeS = 30LL * 24 * 3600;
// The dot belongs to the prefix, so cutting the prefix off leaves the bare operation name.
const QString kTargetPrefix = QStringLiteral("AWSCognitoIdentityProviderService.");

// Keeps the first character of the local part and of the domain, giving text like "a***@e***".
// With no "@", or with nothing before it, the whole text is replaced, so no piece of a malformed
// address shows.
QString maskedAddress(const QString& email)
{
    const int at = email.indexOf(QLatin1Char('@'));
    if (at <= 0)
        return QStringLiteral("***");
    const QString domain = email.mid(at + 1);
    return email.left(1) + QStringLiteral("***@") + domain.left(1) + QStringLiteral("***");
}

} // namespace

// Builds the error reply of the JSON protocol. The error type goes out twice, in the body's __type
// and in the header, where a colon follows it, so a client can read it from either place.
HttpResponse Cloud::idpError(int status, const QString& type, const QString& message)
{
    HttpResponse r = HttpResponse::json(
        status,
        QJsonDocument(QJsonObject{{QStringLiteral("__type"), type}, {QStringLiteral("message"), message}})
            .toJson(QJsonDocument::Compact),
        "application/x-amz-json-1.1");
    r.setHeader("x-amzn-ErrorType", type.toLatin1() + ':');
    r.setHeader("x-amzn-RequestId", Crypto::randomUuid().toLatin1());
    return r;
}

HttpResponse Cloud::idpOk(const QJsonObject& body)
{
    HttpResponse r = HttpResponse::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact),
                                        "application/x-amz-json-1.1");
    r.setHeader("x-amzn-RequestId", Crypto::randomUuid().toLatin1());
    return r;
}

// The part of the pool id after the first underscore: "us-east-1_Abc123" gives "Abc123". Without
// an underscore indexOf returns -1 and the whole id is used. The name is hashed into every
// password verifier made here, so a different pool id makes the stored verifiers useless.
QString Cloud::poolName() const
{
    return opt_.userPoolId.mid(opt_.userPoolId.indexOf(QLatin1Char('_')) + 1);
}

// Goes into the iss claim of new tokens, and checkIdToken compares it exactly. A change of region
// or pool id therefore makes id tokens issued earlier unacceptable, even while they are unexpired.
QString Cloud::issuer() const
{
    return QStringLiteral("https://") + providerName();
}

QString Cloud::providerName() const
{
    // A name, not an address: it stays the same when the ports change between runs.
    return issuerHost() + QLatin1Char('/') + opt_.userPoolId;
}

QString Cloud::issuerHost() const
{
    return QStringLiteral("cognito-idp.%1.localcloud").arg(opt_.region);
}

// The code is text and can start with zeros, as in "004217". It has to be stored and compared as
// text, since a number would lose them.
QString Cloud::newCode()
{
    return Crypto::randomText(6, QStringLiteral("0123456789"));
}

// Reports just the first rule that fails, and writes *message only then. Lengths 8 and 256 are
// both allowed, counted in UTF-16 units. The letter and digit rules look for ASCII characters, so
// "é" does not count as a lowercase letter.
bool Cloud::passwordPolicy(const QString& password, QString* message) const
{
    QString why;
    if (password.size() < 8)
        why = QStringLiteral("Password not long enough");
    else if (password.size() > 256)
        why = QStringLiteral("Password too long");
    else if (!password.contains(QRegularExpression(QStringLiteral("[a-z]"))))
        why = QStringLiteral("Password must have lowercase characters");
    else if (!password.contains(QRegularExpression(QStringLiteral("[A-Z]"))))
        why = QStringLiteral("Password must have uppercase characters");
    else if (!password.contains(QRegularExpression(QStringLiteral("[0-9]"))))
        why = QStringLiteral("Password must have numeric characters");
    if (why.isEmpty())
        return true;
    *message = QStringLiteral("Password did not conform with policy: ") + why;
    return false;
}

// An empty row, meaning nothing was found, gives a default User, which the callers recognise with
// valid(). Codes, their expiry times and the counters are not copied, so methods that need them
// read the row again.
Cloud::User Cloud::userFromRow(const QVariantMap& r)
{
    User u;
    if (r.isEmpty())
        return u;
    u.username = r.value(QStringLiteral("username")).toString();
    u.sub = r.value(QStringLiteral("sub")).toString();
    u.email = r.value(QStringLiteral("email")).toString();
    u.status = r.value(QStringLiteral("status")).toString();
    u.saltHex = r.value(QStringLiteral("salt_hex")).toString();
    u.verifierHex = r.value(QStringLiteral("verifier_hex")).toString();
    u.created = r.value(QStringLiteral("created_ms")).toLongLong();
    u.modified = r.value(QStringLiteral("modified_ms")).toLongLong();
    // The default of 1 applies when the row has no such key. A key that is there with a null value
    // reads as 0, which means disabled.
    u.enabled = r.value(QStringLiteral("enabled"), 1).toInt() != 0;
    return u;
}

// Tries the exact user name first, then the email without regard to case, then the sub. An exact
// name thus wins over another account's email. Sign-up checks only that the user name is free, so
// several accounts can share an email; the oldest of them is taken. Callers should go on with the
// username of the result, not with the text they passed in.
Cloud::User Cloud::userByName(const QString& name)
{
    if (name.isEmpty())
        return {};
    QVariantMap r = row(QStringLiteral("SELECT * FROM users WHERE username=?"), {name});
    if (r.isEmpty())
        r = row(QStringLiteral("SELECT * FROM users WHERE lower(email)=lower(?) ORDER BY created_ms LIMIT 1"),
                {name});
    if (r.isEmpty())
        r = row(QStringLiteral("SELECT * FROM users WHERE sub=?"), {name});
    return userFromRow(r);
}

// Token checks look users up by sub. Sign-up draws a new random sub for each account, so a token
// of a deleted account does not fit a later account with the same name.
Cloud::User Cloud::userBySub(const QString& sub)
{
    return userFromRow(row(QStringLiteral("SELECT * FROM users WHERE sub=?"), {sub}));
}

// Gives the two shapes the protocol uses. The short form names the list UserAttributes, the list
// form names it Attributes and adds dates, the enabled flag and the status. email_verified is the
// text "true" or "false" here, while issueTokens puts a JSON boolean into the id token.
QJsonObject Cloud::userJson(const User& u, bool listForm)
{
    const QJsonArray attributes{
        QJsonObject{{QStringLiteral("Name"), QStringLiteral("sub")}, {QStringLiteral("Value"), u.sub}},
        QJsonObject{{QStringLiteral("Name"), QStringLiteral("email_verified")},
                    {QStringLiteral("Value"), u.status == QStringLiteral("CONFIRMED")
                                                  ? QStringLiteral("true")
                                                  : QStringLiteral("false")}},
        QJsonObject{{QStringLiteral("Name"), QStringLiteral("email")}, {QStringLiteral("Value"), u.email}},
    };
    if (!listForm)
        return {{QStringLiteral("Username"), u.username}, {QStringLiteral("UserAttributes"), attributes}};
    // Times are stored in milliseconds but sent as seconds with a fraction: 1500 becomes 1.5.
    return {{QStringLiteral("Username"), u.username},
            {QStringLiteral("Attributes"), attributes},
            {QStringLiteral("UserCreateDate"), double(u.created) / 1000.0},
            {QStringLiteral("UserLastModifiedDate"), double(u.modified) / 1000.0},
            {QStringLiteral("Enabled"), u.enabled},
            {QStringLiteral("UserStatus"), u.status}};
}

QJsonObject Cloud::codeDelivery(const User& u)
{
    return {{QStringLiteral("Destination"), maskedAddress(u.email)},
            {QStringLiteral("DeliveryMedium"), QStringLiteral("EMAIL")},
            {QStringLiteral("AttributeName"), QStringLiteral("email")}};
}

// Signs an id token and an access token for the user, and a refresh token on request. The first
// two share an event_id but have separate jti values. The claims differ on purpose: the client
// stands in aud of the id token and in client_id of the access token, and token_use tells the
// kinds apart, which is needed because one key signs them all.
QJsonObject Cloud::issueTokens(const User& u, bool withRefresh)
{
    const qint64 now = nowSeconds();
    const QString eventId = Crypto::randomUuid();
    const QJsonObject id{
        {QStringLiteral("sub"), u.sub},
        {QStringLiteral("email_verified"), u.status == QStringLiteral("CONFIRMED")},
        {QStringLiteral("iss"), issuer()},
        {QStringLiteral("cognito:username"), u.username},
        {QStringLiteral("aud"), opt_.clientId},
        {QStringLiteral("event_id"), eventId},
        {QStringLiteral("token_use"), QStringLiteral("id")},
        {QStringLiteral("auth_time"), now},
        {QStringLiteral("exp"), now + opt_.tokenLifetime},
        {QStringLiteral("iat"), now},
        {QStringLiteral("jti"), Crypto::randomUuid()},
        {QStringLiteral("email"), u.email},
    };
    const QJsonObject access{
        {QStringLiteral("sub"), u.sub},
        {QStringLiteral("iss"), issuer()},
        {QStringLiteral("client_id"), opt_.clientId},
        {QStringLiteral("event_id"), eventId},
        {QStringLiteral("token_use"), QStringLiteral("access")},
        {QStringLiteral("scope"), QStringLiteral("aws.cognito.signin.user.admin")},
        {QStringLiteral("auth_time"), now},
        {QStringLiteral("exp"), now + opt_.tokenLifetime},
        {QStringLiteral("iat"), now},
        {QStringLiteral("jti"), Crypto::randomUuid()},
        {QStringLiteral("username"), u.username},
    };
    const QString kid = QStringLiteral("localcloud-1");
    QJsonObject out{{QStringLiteral("IdToken"), QString::fromLatin1(Jwt::sign(id, jwtKey_, kid))},
                    {QStringLiteral("AccessToken"), QString::fromLatin1(Jwt::sign(access, jwtKey_, kid))},
                    {QStringLiteral("ExpiresIn"), opt_.tokenLifetime},
                    {QStringLiteral("TokenType"), QStringLiteral("Bearer")}};
    // Sign-ins ask for a refresh token. The two refresh paths do not, so the client keeps using
    // the one it has until that token's own expiry.
    if (withRefresh) {
        const QString jti = Crypto::randomUuid();
        const QJsonObject refresh{{QStringLiteral("jti"), jti},
                                  {QStringLiteral("sub"), u.sub},
                                  {QStringLiteral("client_id"), opt_.clientId},
                                  {QStringLiteral("token_use"), QStringLiteral("refresh")},
                                  {QStringLiteral("iat"), now},
                                  {QStringLiteral("exp"), now + kRefreshLifetimeS}};
        // The row is what makes the token usable and revocable, since both refresh paths look up
        // its jti with revoked=0. The insert does not set revoked, so the column has to default to
        // 0. created_ms is in milliseconds, while the claims are in seconds.
        exec(QStringLiteral("INSERT INTO refresh_tokens(jti, username, created_ms) VALUES(?, ?, ?)"),
             {jti, u.username, nowMs()});
        out.insert(QStringLiteral("RefreshToken"), QString::fromLatin1(Jwt::sign(refresh, jwtKey_, kid)));
    }
    return out;
}

// Returns the user of a valid id token, or a default User with *reason filled. reason must point
// to a string, while expired may be null. If given, *expired is written on every call, so the
// caller can tell an old token from a bad one.
Cloud::User Cloud::checkIdToken(const QByteArray& token, QString* reason, bool* expired)
{
    QJsonObject claims;
    const Jwt::Check c = Jwt::verify(token, jwtKey_, nowSeconds(), &claims);
    if (expired)
        *expired = c == Jwt::Check::Expired;
    if (c != Jwt::Check::Valid) {
        *reason = c == Jwt::Check::Expired     ? QStringLiteral("token expired")
                  : c == Jwt::Check::Malformed ? QStringLiteral("not a token")
                                               : QStringLiteral("bad token signature");
        return {};
    }
    // The signature alone is not enough: access and refresh tokens are signed with the same key.
    // All three claims have to fit what issueTokens writes for an id token.
    if (claims.value(QStringLiteral("token_use")).toString() != QStringLiteral("id") ||
        claims.value(QStringLiteral("aud")).toString() != opt_.clientId ||
        claims.value(QStringLiteral("iss")).toString() != issuer()) {
        *reason = QStringLiteral("not an id token of this user pool");
        return {};
    }
    // A token can outlive its account, so the user is looked up on each check and not taken from
    // the claims.
    User u = userBySub(claims.value(QStringLiteral("sub")).toString());
    if (!u.valid())
        *reason = QStringLiteral("the user no longer exists");
    return u;
}

// The counterpart of checkIdToken for access tokens. Expiry gets its own text, while a bad
// signature, a wrong kind of token and another client all give the same one. The texts go out to
// the client as the message of NotAuthorizedException.
Cloud::User Cloud::checkAccessToken(const QString& token, QString* reason)
{
    QJsonObject claims;
    const Jwt::Check c = Jwt::verify(token.toLatin1(), jwtKey_, nowSeconds(), &claims);
    if (c == Jwt::Check::Expired) {
        *reason = QStringLiteral("Access Token has expired");
        return {};
    }
    if (c != Jwt::Check::Valid ||
        claims.value(QStringLiteral("token_use")).toString() != QStringLiteral("access") ||
        claims.value(QStringLiteral("client_id")).toString() != opt_.clientId) {
        *reason = QStringLiteral("Invalid Access Token");
        return {};
    }
    User u = userBySub(claims.value(QStringLiteral("sub")).toString());
    if (!u.valid())
        *reason = QStringLiteral("User does not exist.");
    return u;
}

// Shared front door for operations named in the X-Amz-Target header. The target is checked before
// the body is parsed, so an unknown target is reported even when the body is broken. Success is
// judged by op being filled, so the caller must pass in an empty op.
bool Cloud::jsonRequest(const HttpRequest& req, const QString& targetPrefix, QString& op, QJsonObject& in,
                        HttpResponse& refusal)
{
    const QString target = QString::fromLatin1(req.header("x-amz-target"));
    QString error;
    if (req.method != "POST" || req.path != "/" || !target.startsWith(targetPrefix))
        refusal = idpError(400, QStringLiteral("UnknownOperationException"),
                           QStringLiteral("Unknown operation or missing X-Amz-Target"));
    else if (!Fields::parse(req.body, in, error))
        refusal = idpError(400, QStringLiteral("SerializationException"), error);
    else
        op = target.mid(targetPrefix.size());
    return !op.isEmpty();
}

// Identifies the user of an operation by the AccessToken field of its body. Returns false with
// refusal filled when the field is missing or the token is not accepted. On true, user is a valid
// account read from the database during this call.
bool Cloud::accessTokenUser(const QJsonObject& in, User& user, HttpResponse& refusal)
{
    Fields f(in);
    f.require(QStringLiteral("AccessToken"));
    const auto token = f.text(QStringLiteral("AccessToken"));
    if (!f.ok()) {
        refusal = idpError(400, QStringLiteral("InvalidParameterException"), f.error());
        return false;
    }
    QString reason;
    // Dereferencing is allowed here because the field is required and f.ok() has held.
    user = checkAccessToken(*token, &reason);
    if (!user.valid())
        refusal = idpError(400, QStringLiteral("NotAuthorizedException"), reason);
    return user.valid();
}

// Dispatches a request in steps: envelope, signature, client id, operation. ListUsers branches off
// first, because its signature is mandatory and it needs the whole request to check it. The other
// handlers get just the parsed body.
HttpResponse Cloud::idp(const HttpRequest& req)
{
    QString op;
    QJsonObject in;
    HttpResponse refusal;
    if (!jsonRequest(req, kTargetPrefix, op, in, refusal))
        return refusal;
    if (op == QStringLiteral("ListUsers"))
        return idpListUsers(req, in);
    // Public operations need no signature; one that is there must still be right.
    if (req.hasHeader("authorization")) {
        Caller caller;
        QString code, message;
        // 400 is the starting value; checkSignature takes status along with code and message, and
        // the refusal uses all three.
        int status = 400;
        if (!checkSignature(req, QStringLiteral("cognito-idp"), SigV4::PathStyle::EncodeTwice, caller, code,
                            message, status))
            return idpError(status, code, message);
    }
    // Operations that name the app client in their body. ChangePassword, DeleteUser and GetUser
    // are left out because they go by the access token, whose client_id is checked with it. A new
    // operation that takes a ClientId has to be added both here and to the table below.
    static const QStringList needsClient = {QStringLiteral("SignUp"),
                                            QStringLiteral("ConfirmSignUp"),
                                            QStringLiteral("ResendConfirmationCode"),
                                            QStringLiteral("InitiateAuth"),
                                            QStringLiteral("RespondToAuthChallenge"),
                                            QStringLiteral("ForgotPassword"),
                                            QStringLiteral("ConfirmForgotPassword")};
    if (needsClient.contains(op)) {
        Fields f(in);
        f.require(QStringLiteral("ClientId"));
        const auto clientId = f.text(QStringLiteral("ClientId"));
        if (!f.ok())
            return idpError(400, QStringLiteral("InvalidParameterException"), f.error());
        if (*clientId != opt_.clientId)
            return idpError(400, QStringLiteral("ResourceNotFoundException"),
                            QStringLiteral("User pool client %1 does not exist.").arg(*clientId));
    }
    using Operation = HttpResponse (Cloud::*)(const QJsonObject&);
    static const QHash<QString, Operation> operations = {
        {QStringLiteral("SignUp"), &Cloud::idpSignUp},
        {QStringLiteral("ConfirmSignUp"), &Cloud::idpConfirmSignUp},
        {QStringLiteral("ResendConfirmationCode"), &Cloud::idpResend},
        {QStringLiteral("InitiateAuth"), &Cloud::idpInitiateAuth},
        {QStringLiteral("RespondToAuthChallenge"), &Cloud::idpRespond},
        {QStringLiteral("ForgotPassword"), &Cloud::idpForgot},
        {QStringLiteral("ConfirmForgotPassword"), &Cloud::idpConfirmForgot},
        {QStringLiteral("ChangePassword"), &Cloud::idpChangePassword},
        {QStringLiteral("DeleteUser"), &Cloud::idpDeleteUser},
        {QStringLiteral("GetUser"), &Cloud::idpGetUser},
    };
    // QHash::value gives a null member pointer for a name that is not in the table, so an unknown
    // operation falls through to the error.
    if (const Operation operation = operations.value(op))
        return (this->*operation)(in);
    return idpError(400, QStringLiteral("UnknownOperationException"),
                    QStringLiteral("Unknown operation ") + op);
}

// Creates an unconfirmed account and mails its confirmation code. The checks run in a fixed order:
// fields, attributes, name, email, name already taken, password policy. The first failure is the
// one reported, and nothing is written before all have passed.
HttpResponse Cloud::idpSignUp(const QJsonObject& in)
{
    Fields f(in);
    f.require(QStringLiteral("Username"));
    f.require(QStringLiteral("Password"));
    const auto username = f.text(QStringLiteral("Username"));
    const auto password = f.text(QStringLiteral("Password"));
    const auto attributes = f.array(QStringLiteral("UserAttributes"));
    // SecretHash is read before the f.ok() test, but its value is not used.
    f.text(QStringLiteral("SecretHash"));
    if (!f.ok())
        return idpError(400, QStringLiteral("InvalidParameterException"), f.error());
    QString email;
    for (const QJsonValue& a : attributes.value_or(QJsonArray())) {
        if (!a.isObject() || !a.toObject().value(QStringLiteral("Name")).isString() ||
            !a.toObject().value(QStringLiteral("Value")).isString())
            return idpError(400, QStringLiteral("InvalidParameterException"),
                            QStringLiteral("UserAttributes must be a list of Name/Value pairs"));
        // Only the email attribute is kept; others must be well formed but are dropped. If email
        // comes twice, the last one counts. If it is missing, email stays empty and the pattern
        // below refuses it.
        if (a.toObject().value(QStringLiteral("Name")).toString() == QStringLiteral("email"))
            email = a.toObject().value(QStringLiteral("Value")).toString();
    }
    // Letters, marks, symbols, digits and punctuation of any script, 1 to 128 of them. Spaces and
    // control characters are refused. "&" and "=" are allowed, which is why the name is
    // percent-encoded in the link.
    static const QRegularExpression nameRe(QStringLiteral("^[\\p{L}\\p{M}\\p{S}\\p{N}\\p{P}]{1,128}\\z"));
    if (!nameRe.match(*username).hasMatch())
        return idpError(
            400, QStringLiteral("InvalidParameterException"),
            QStringLiteral("1 validation error detected: Value at 'username' failed to satisfy constraint"));
    // A rough shape test: one "@", no white space, and a dot with text on both sides in the
    // domain.
    static const QRegularExpression mailRe(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+\\z"));
    if (!mailRe.match(email).hasMatch())
        return idpError(400, QStringLiteral("InvalidParameterException"),
                        QStringLiteral("Invalid email address format."));
    if (!row(QStringLiteral("SELECT 1 AS x FROM users WHERE username=?"), {*username}).isEmpty())
        return idpError(400, QStringLiteral("UsernameExistsException"),
                        QStringLiteral("User already exists"));
    QString message;
    if (!passwordPolicy(*password, &message))
        return idpError(400, QStringLiteral("InvalidPasswordException"), message);
    User u;
    u.username = *username;
    u.sub = Crypto::randomUuid();
    u.email = email;
    u.status = QStringLiteral("UNCONFIRMED");
    // The verifier is bound to the sub and not to the user name. idpInitiateAuth sends that sub as
    // USER_ID_FOR_SRP, so the client hashes the same id. The sub must therefore be set before this
    // call and must not change later.
    const Srp::Verifier v = Srp::makeVerifier(poolName(), u.sub, *password);
    const QString code = newCode();
    // Ten bound values fill the ten marks in column order, and confirm_tries is the literal 0. The
    // columns not listed here, such as enabled and the reset columns, take their defaults from the
    // table. The row is written before the mail goes out, so the code already works when it
    // arrives.
    exec(QStringLiteral(
             "INSERT INTO users(username, sub, email, status, salt_hex, verifier_hex, created_ms,"
             " modified_ms, confirm_code, confirm_expires_ms, confirm_tries) VALUES(?,?,?,?,?,?,?,?,?,?,0)"),
         {u.username, u.sub, u.email, u.status, v.saltHex, v.verifierHex, nowMs(), nowMs(), code,
          nowMs() + kCodeLifetimeMs});
    // The three-argument arg() fills all marks in one pass. That matters because the encoded name
    // can itself contain "%3": "a=b" becomes "a%3Db", and chained arg() calls would put the code
    // in there as well.
    const QString link =
        base(QStringLiteral("web"), false) +
        QStringLiteral("/confirmUser?client_id=%1&user_name=%2&confirmation_code=%3")
            .arg(opt_.clientId, QString::fromLatin1(QUrl::toPercentEncoding(u.username)), code);
    sendMail(email, QStringLiteral("Your verification code"),
             QStringLiteral("Your confirmation code is %1\nOr follow this link: %2\n").arg(code, link),
             QStringLiteral("sign-up"), code, link);
    return idpOk({{QStringLiteral("UserConfirmed"), false},
                  {QStringLiteral("UserSub"), u.sub},
                  {QStringLiteral("CodeDeliveryDetails"), codeDelivery(u)}});
}

HttpResponse Cloud::idpUserDisabled()
{
    return idpError(400, QStringLiteral("NotAuthorizedException"), QStringLiteral("User is disabled."));
}

HttpResponse Cloud::idpUnknownUser()
{
    return idpError(400, QStringLiteral("UserNotFoundException"),
                    QStringLiteral("Username/client id combination not found."));
}

// Turns an unconfirmed account into a confirmed one. The account can be named by user name, email
// or sub; the queries then use the stored username, so that each form reaches the same row.
HttpResponse Cloud::idpConfirmSignUp(const QJsonObject& in)
{
    Fields f(in);
    f.require(QStringLiteral("Username"));
    f.require(QStringLiteral("ConfirmationCode"));
    const auto username = f.text(QStringLiteral("Username"));
    const auto code = f.text(QStringLiteral("ConfirmationCode"));
    if (!f.ok())
        return idpError(400, QStringLiteral("InvalidParameterException"), f.error());
    const User u = userByName(*username);
    if (!u.valid())
        return idpUnknownUser();
    // Comes before the code is compared, because a confirmed account has a NULL code, which reads
    // as an empty string.
    if (u.status == QStringLiteral("CONFIRMED"))
        return idpError(400, QStringLiteral("NotAuthorizedException"),
                        QStringLiteral("User cannot be confirmed. Current status is CONFIRMED"));
    const QVariantMap r = row(QStringLiteral("SELECT * FROM users WHERE username=?"), {u.username});
    // Tested before the comparison, so that after five wrong codes even the right one is refused.
    // idpResend brings the counter back to 0 together with a new code.
    if (r.value(QStringLiteral("confirm_tries")).toInt() >= kMaxCodeTries)
        return idpError(400, QStringLiteral("LimitExceededException"),
                        QStringLiteral("Attempt limit exceeded, please try after some time."));
    if (r.value(QStringLiteral("confirm_code")).toString() != *code) {
        exec(QStringLiteral("UPDATE users SET confirm_tries=confirm_tries+1 WHERE username=?"), {u.username});
        return idpError(400, QStringLiteral("CodeMismatchException"),
                        QStringLiteral("Invalid verification code provided, please try again."));
    }
    // Expiry is looked at only once the code has matched, so a wrong code gets the mismatch answer
    // whatever its age. An expired but right code does not count as a wrong try.
    if (r.value(QStringLiteral("confirm_expires_ms")).toLongLong() < nowMs())
        return idpError(400, QStringLiteral("ExpiredCodeException"),
                        QStringLiteral("Invalid code provided, please request a code again."));
    // Clearing the code and changing the status in one statement leaves no state in which the
    // account is confirmed but its code still stands.
    exec(QStringLiteral(
             "UPDATE users SET status='CONFIRMED', confirm_code=NULL, confirm_tries=0, modified_ms=?"
             " WHERE username=?"),
         {nowMs(), u.username});
    return idpOk({});
}

// Sends a new confirmation code to an account that is still unconfirmed.
HttpResponse Cloud::idpResend(const QJsonObject& in)
{
    Fields f(in);
    f.require(QStringLiteral("Username"));
    const auto username = f.text(QStringLiteral("Username"));
    if (!f.ok())
        return idpError(400, QStringLiteral("InvalidParameterException"), f.error());
    const User u = userByName(*username);
    if (!u.valid())
        return idpUnknownUser();
    if (u.status == QStringLiteral("CONFIRMED"))
        return idpError(400, QStringLiteral("InvalidParameterException"),
                        QStringLiteral("User is already confirmed."));
    const QString code = newCode();
    // There is one code column per user, so the new code replaces the old one, which stops working
    // at once. The 24 hours and the five tries start again with it.
    exec(QStringLiteral(
             "UPDATE users SET confirm_code=?, confirm_expires_ms=?, confirm_tries=0 WHERE username=?"),
         {code, nowMs() + kCodeLifetimeMs, u.username});
    const QString link =
        base(QStringLiteral("web"), false) +
        QStringLiteral("/confirmUser?client_id=%1&user_name=%2&confirmation_code=%3")
            .arg(opt_.clientId, QString::fromLatin1(QUrl::toPercentEncoding(u.username)), code);
    sendMail(u.email, QStringLiteral("Your verification code"),
             QStringLiteral("Your confirmation code is %1\nOr follow this link: %2\n").arg(code, link),
             QStringLiteral("sign-up"), code, link);
    return idpOk({{QStringLiteral("CodeDeliveryDetails"), codeDelivery(u)}});
}

// Starts a sign-in. The refresh flows finish here with new tokens. The SRP flow only gets a
// challenge, and the state kept in srp_ under the secret block carries it over to idpRespond.
HttpResponse Cloud::idpInitiateAuth(const QJsonObject& in)
{
    Fields f(in);
    f.require(QStringLiteral("AuthFlow"));
    f.require(QStringLiteral("AuthParameters"));
    const auto flow = f.text(QStringLiteral("AuthFlow"));
    const auto params = f.object(QStringLiteral("AuthParameters"));
    if (!f.ok())
        return idpError(400, QStringLiteral("InvalidParameterException"), f.error());
    if (*flow == QStringLiteral("REFRESH_TOKEN_AUTH") || *flow == QStringLiteral("REFRESH_TOKEN")) {
        Fields p(*params);
        p.require(QStringLiteral("REFRESH_TOKEN"));
        const auto token = p.text(QStringLiteral("REFRESH_TOKEN"));
        if (!p.ok())
            return idpError(400, QStringLiteral("InvalidParameterException"), p.error());
        QJsonObject claims;
        const Jwt::Check c = Jwt::verify(token->toLatin1(), jwtKey_, nowSeconds(), &claims);
        // Looked up before the check result is tested, so that a bad token, a revoked one and a
        // missing user all end in the same answer. issueTokens stores a jti just for refresh
        // tokens, so an id or access token finds no row here.
        const QVariantMap t = row(QStringLiteral("SELECT * FROM refresh_tokens WHERE jti=? AND revoked=0"),
                                  {claims.value(QStringLiteral("jti")).toString()});
        const User u = userBySub(claims.value(QStringLiteral("sub")).toString());
        if (c != Jwt::Check::Valid || t.isEmpty() || !u.valid())
            return idpError(400, QStringLiteral("NotAuthorizedException"),
                            QStringLiteral("Invalid Refresh Token"));
        if (!u.enabled)
            return idpUserDisabled();
        return idpOk({{QStringLiteral("AuthenticationResult"), issueTokens(u, false)},
                      {QStringLiteral("ChallengeParameters"), QJsonObject()}});
    }
    if (*flow != QStringLiteral("USER_SRP_AUTH"))
        return idpError(400, QStringLiteral("InvalidParameterException"),
                        QStringLiteral("Unsupported or disabled AuthFlow: ") + *flow);
    Fields p(*params);
    p.require(QStringLiteral("USERNAME"));
    p.require(QStringLiteral("SRP_A"));
    const auto username = p.text(QStringLiteral("USERNAME"));
    const auto srpA = p.text(QStringLiteral("SRP_A"));
    if (!p.ok())
        return idpError(400, QStringLiteral("InvalidParameterException"), p.error());
    const User u = userByName(*username);
    if (!u.valid())
        return idpError(400, QStringLiteral("UserNotFoundException"), QStringLiteral("User does not exist."));
    if (!u.enabled)
        return idpUserDisabled();
    // The session draws its own random b, so two attempts by the same user get different B values.
    // It is held by a shared pointer because Session cannot be copied, while the map entry around
    // it is copied in idpRespond.
    auto session = std::make_shared<Srp::Session>(u.verifierHex);
    // A arrives with this request, so the key is derived now. idpRespond then needs no big-number
    // work, just the HMAC check. A refused A stores no attempt.
    if (!session->deriveKey(*srpA))
        return idpError(400, QStringLiteral("InvalidParameterException"),
                        QStringLiteral("SRP_A is not valid"));
    // Forget stale attempts.
    for (auto it = srp_.begin(); it != srp_.end();)
        it = it->expires < nowMs() ? srp_.erase(it) : std::next(it);
    // 64 random bytes give 88 base64 characters. The text serves as the map key, so the client has
    // to send it back unchanged.
    const QString secretBlock = QString::fromLatin1(Crypto::randomBytes(64).toBase64());
    srp_.insert(secretBlock, {session, u.username, nowMs() + kSrpLifetimeMs});
    // The client needs all of these values to compute its proof: the salt and the sub for x, B for
    // the shared secret, and the secret block for the signature. An unconfirmed account gets a
    // challenge too; its status is tested in idpRespond.
    return idpOk(
        {{QStringLiteral("ChallengeName"), QStringLiteral("PASSWORD_VERIFIER")},
         {QStringLiteral("ChallengeParameters"), QJsonObject{{QStringLiteral("SALT"), u.saltHex},
                                                             {QStringLiteral("SECRET_BLOCK"), secretBlock},
                                                             {QStringLiteral("SRP_B"), session->bHex()},
                                                             {QStringLiteral("USERNAME"), u.username},
                                                             {QStringLiteral("USER_ID_FOR_SRP"), u.sub}}}});
}

// Finishes the SRP sign-in: finds the attempt by its secret block, checks the signature against
// the key derived earlier, and issues tokens with a refresh token.
HttpResponse Cloud::idpRespond(const QJsonObject& in)
{
    Fields f(in);
    f.require(QStringLiteral("ChallengeName"));
    f.require(QStringLiteral("ChallengeResponses"));
    const auto name = f.text(QStringLiteral("ChallengeName"));
    const auto responses = f.object(QStringLiteral("ChallengeResponses"));
    f.text(QStringLiteral("Session"));
    if (!f.ok())
        return idpError(400, QStringLiteral("InvalidParameterException"), f.error());
    if (*name != QStringLiteral("PASSWORD_VERIFIER"))
        return idpError(400, QStringLiteral("InvalidParameterException"),
                        QStringLiteral("Unsupported challenge ") + *name);
    Fields r(*responses);
    // TIMESTAMP and USERNAME are required along with the proof, because the timestamp is part of
    // the signed message and the name is compared with the one that started the attempt.
    for (const char* k : {"PASSWORD_CLAIM_SIGNATURE", "PASSWORD_CLAIM_SECRET_BLOCK", "TIMESTAMP", "USERNAME"})
        r.require(QString::fromLatin1(k));
    const auto signature = r.text(QStringLiteral("PASSWORD_CLAIM_SIGNATURE"));
    const auto secretBlock = r.text(QStringLiteral("PASSWORD_CLAIM_SECRET_BLOCK"));
    const auto timestamp = r.text(QStringLiteral("TIMESTAMP"));
    const auto username = r.text(QStringLiteral("USERNAME"));
    if (!r.ok())
        return idpError(400, QStringLiteral("InvalidParameterException"), r.error());
    const auto it = srp_.find(*secretBlock);
    // An expired attempt can still be in the map, since old entries are removed only when another
    // sign-in starts. The time is therefore tested here as well.
    if (it == srp_.end() || it->expires < nowMs())
        return idpError(400, QStringLiteral("NotAuthorizedException"),
                        QStringLiteral("Invalid session for the user."));
    // Copied first, because erase makes the iterator invalid. Removing the entry before the checks
    // gives each challenge a single answer: after a wrong signature or a malformed timestamp the
    // client has to start again with InitiateAuth.
    const SrpState state = *it;
    srp_.erase(it);
    const User u = userByName(state.username);
    // The client may answer with a different form of the name, such as the email, so both names
    // are resolved and the accounts compared. u.valid() has to be tested too, as two users that
    // were not found would both have an empty username and look equal.
    const User named = userByName(*username);
    if (!u.valid() || named.username != u.username)
        return idpError(400, QStringLiteral("NotAuthorizedException"),
                        QStringLiteral("Incorrect username or password."));
    if (!Srp::isTimestampForm(*timestamp))
        return idpError(400, QStringLiteral("InvalidParameterException"),
                        QStringLiteral("TIMESTAMP format is invalid"));
    // The map key is the base64 text, but the signature covers the decoded bytes.
    const QByteArray block = QByteArray::fromBase64(secretBlock->toLatin1());
    if (!state.session->verify(poolName(), u.sub, block, *timestamp, signature->toLatin1()))
        return idpError(400, QStringLiteral("NotAuthorizedException"),
                        QStringLiteral("Incorrect username or password."));
    // Comes after the signature check, so the status is told only to someone who has proved the
    // password.
    if (u.status != QStringLiteral("CONFIRMED"))
        return idpError(400, QStringLiteral("UserNotConfirmedException"),
                        QStringLiteral("User is not confirmed."));
    return idpOk({{QStringLiteral("AuthenticationResult"), issueTokens(u, true)},
                  {QStringLiteral("ChallengeParameters"), QJsonObject()}});
}

// Mails a reset code, at most five times in a window of one hour. The window starts with its first
// request and does not slide.
HttpResponse Cloud::idpForgot(const QJsonObject& in)
{
    Fields f(in);
    f.require(QStringLiteral("Username"));
    const auto username = f.text(QStringLiteral("Username"));
    if (!f.ok())
        return idpError(400, QStringLiteral("InvalidParameterException"), f.error());
    const User u = userByName(*username);
    if (!u.valid())
        return idpUnknownUser();
    // The code goes only to a verified address; an unconfirmed account has none.
    if (u.status != QStringLiteral("CONFIRMED"))
        return idpError(400, QStringLiteral("InvalidParameterException"),
                        QStringLiteral("Cannot reset password for the user as there is no "
                                       "registered/verified email or phone_number"));
    const QVariantMap r = row(QStringLiteral("SELECT * FROM users WHERE username=?"), {u.username});
    qint64 window = r.value(QStringLiteral("reset_window_ms")).toLongLong();
    int requests = r.value(QStringLiteral("reset_requests")).toInt();
    // Example: requests at minutes 0, 10, 20, 30 and 40 are counted 1 to 5, and one at minute 50
    // is refused. One at minute 61 opens a new window and counts as 1. An account that has not
    // asked before reads as window 0, so its first request opens one as well.
    if (nowMs() - window > kResetWindowMs) {
        window = nowMs();
        requests = 0;
    }
    if (requests >= kMaxResetRequests)
        return idpError(400, QStringLiteral("LimitExceededException"),
                        QStringLiteral("Attempt limit exceeded, please try after some time."));
    const QString code = newCode();
    // A new code replaces the old one and gives five fresh tries, so the limit on requests also
    // bounds the guessing: five codes with five tries each. A refused request returns before this
    // update and does not extend the window.
    exec(QStringLiteral("UPDATE users SET reset_code=?, reset_expires_ms=?, reset_tries=0, reset_requests=?,"
                        " reset_window_ms=? WHERE username=?"),
         {code, nowMs() + kResetCodeLifetimeMs, requests + 1, window, u.username});
    sendMail(u.email, QStringLiteral("Your password reset code"),
             QStringLiteral("Your password reset code is %1\n").arg(code), QStringLiteral("forgot-password"),
             code, QString());
    return idpOk({{QStringLiteral("CodeDeliveryDetails"), codeDelivery(u)}});
}

// Sets a new password with the mailed code. The code is checked before the password policy, so the
// policy answer goes only to a caller who holds the right code.
HttpResponse Cloud::idpConfirmForgot(const QJsonObject& in)
{
    Fields f(in);
    f.require(QStringLiteral("Username"));
    f.require(QStringLiteral("ConfirmationCode"));
    f.require(QStringLiteral("Password"));
    const auto username = f.text(QStringLiteral("Username"));
    const auto code = f.text(QStringLiteral("ConfirmationCode"));
    const auto password = f.text(QStringLiteral("Password"));
    if (!f.ok())
        return idpError(400, QStringLiteral("InvalidParameterException"), f.error());
    const User u = userByName(*username);
    if (!u.valid())
        return idpUnknownUser();
    const QVariantMap r = row(QStringLiteral("SELECT * FROM users WHERE username=?"), {u.username});
    if (r.value(QStringLiteral("reset_tries")).toInt() >= kMaxCodeTries)
        return idpError(400, QStringLiteral("LimitExceededException"),
                        QStringLiteral("Attempt limit exceeded, please try after some time."));
    // A NULL column reads as an empty string, so without the null test an empty code would match
    // an account that has no reset pending.
    if (r.value(QStringLiteral("reset_code")).isNull() ||
        r.value(QStringLiteral("reset_code")).toString() != *code) {
        exec(QStringLiteral("UPDATE users SET reset_tries=reset_tries+1 WHERE username=?"), {u.username});
        return idpError(400, QStringLiteral("CodeMismatchException"),
                        QStringLiteral("Invalid verification code provided, please try again."));
    }
    if (r.value(QStringLiteral("reset_expires_ms")).toLongLong() < nowMs())
        return idpError(400, QStringLiteral("ExpiredCodeException"),
                        QStringLiteral("Invalid code provided, please request a code again."));
    QString message;
    // A password that breaks the policy leaves the code and the try counter untouched, so the
    // client can send the same code again with a better password.
    if (!passwordPolicy(*password, &message))
        return idpError(400, QStringLiteral("InvalidPasswordException"), message);
    // Makes a new random salt as well. Salt and verifier belong together, so the update has to
    // write both, and clearing reset_code makes the code work just once.
    const Srp::Verifier v = Srp::makeVerifier(poolName(), u.sub, *password);
    // Only a confirmed account gets a reset code, so its status stays as it is.
    exec(QStringLiteral("UPDATE users SET salt_hex=?, verifier_hex=?, reset_code=NULL, reset_tries=0,"
                        " modified_ms=? WHERE username=?"),
         {v.saltHex, v.verifierHex, nowMs(), u.username});
    return idpOk({});
}

// Replaces the password of the user named by the access token, after checking the old one. The
// token is checked before the two password fields, so a request with both faults is answered for
// the token.
HttpResponse Cloud::idpChangePassword(const QJsonObject& in)
{
    Fields f(in);
    f.require(QStringLiteral("PreviousPassword"));
    f.require(QStringLiteral("ProposedPassword"));
    const auto previous = f.text(QStringLiteral("PreviousPassword"));
    const auto proposed = f.text(QStringLiteral("ProposedPassword"));
    User u;
    HttpResponse refusal;
    if (!accessTokenUser(in, u, refusal))
        return refusal;
    if (!f.ok())
        return idpError(400, QStringLiteral("InvalidParameterException"), f.error());
    // The braces fill Srp::Verifier in member order, salt first and verifier second. Both are
    // strings, so swapping them would still compile.
    if (!Srp::checkPassword({u.saltHex, u.verifierHex}, poolName(), u.sub, *previous))
        return idpError(400, QStringLiteral("NotAuthorizedException"),
                        QStringLiteral("Incorrect username or password."));
    QString message;
    if (!passwordPolicy(*proposed, &message))
        return idpError(400, QStringLiteral("InvalidPasswordException"), message);
    const Srp::Verifier v = Srp::makeVerifier(poolName(), u.sub, *proposed);
    exec(QStringLiteral("UPDATE users SET salt_hex=?, verifier_hex=?, modified_ms=? WHERE username=?"),
         {v.saltHex, v.verifierHex, nowMs(), u.username});
    return idpOk({});
}

// Removes the account of the access token along with its rows in other tables.
HttpResponse Cloud::idpDeleteUser(const QJsonObject& in)
{
    User u;
    HttpResponse refusal;
    if (!accessTokenUser(in, u, refusal))
        return refusal;
    // These tables refer to the user by username. A new table that does the same belongs in this
    // list, otherwise a later account with that name would inherit its rows. The names are put
    // into the SQL text because a table name cannot be bound to a mark; they come from this fixed
    // list, not from the request.
    for (const char* table : {"sensors", "mailing", "mail_addresses", "refresh_tokens", "auth_codes"})
        exec(QStringLiteral("DELETE FROM %1 WHERE username=?").arg(QString::fromLatin1(table)), {u.username});
    // The user row goes last. As long as it exists the access token still leads to a user, so a
    // deletion that stopped halfway can be repeated.
    exec(QStringLiteral("DELETE FROM users WHERE username=?"), {u.username});
    return idpOk({});
}

HttpResponse Cloud::idpGetUser(const QJsonObject& in)
{
    User u;
    HttpResponse refusal;
    if (!accessTokenUser(in, u, refusal))
        return refusal;
    return idpOk(userJson(u, false));
}

// Lists users page by page, with an optional filter on one attribute. The order and the position
// come from SQL, while the filter runs in the loop, so a page can read many more rows than it
// returns.
HttpResponse Cloud::idpListUsers(const HttpRequest& req, const QJsonObject& in)
{
    Caller caller;
    QString code, message;
    int status = 400;
    if (!checkSignature(req, QStringLiteral("cognito-idp"), SigV4::PathStyle::EncodeTwice, caller, code,
                        message, status))
        return idpError(status, code, message);
    Fields f(in);
    f.require(QStringLiteral("UserPoolId"));
    const auto poolId = f.text(QStringLiteral("UserPoolId"));
    const auto filter = f.text(QStringLiteral("Filter"));
    const auto limit = f.integer(QStringLiteral("Limit"), 0, 60);
    const auto token = f.text(QStringLiteral("PaginationToken"));
    if (!f.ok())
        return idpError(400, QStringLiteral("InvalidParameterException"), f.error());
    if (*poolId != opt_.userPoolId)
        return idpError(400, QStringLiteral("ResourceNotFoundException"),
                        QStringLiteral("User pool %1 does not exist.").arg(*poolId));
    // attribute left empty means no filter; the loop tests just that.
    QString attribute, op, value;
    if (filter && !filter->isEmpty()) {
        // attribute = "value" or attribute ^= "value"; inside the quotes \" and \\ stand for " and \.
        static const QRegularExpression re(
            QStringLiteral("^\\s*([A-Za-z_:]+)\\s*(=|\\^=)\\s*\"((?:[^\"\\\\]|\\\\.)*)\"\\s*$"));
        // Group 1 is the attribute, group 2 the operator, group 3 the quoted text with its escapes
        // still in place. For email ^= "jo" they are email, ^= and jo.
        const auto m = re.match(*filter);
        static const QStringList known = {QStringLiteral("username"), QStringLiteral("email"),
                                          QStringLiteral("sub"), QStringLiteral("status"),
                                          QStringLiteral("cognito:user_status")};
        if (!m.hasMatch() || !known.contains(m.captured(1)))
            return idpError(400, QStringLiteral("InvalidParameterException"),
                            QStringLiteral("Invalid filter: ") + *filter);
        attribute = m.captured(1);
        op = m.captured(2);
        value = m.captured(3);
        // Removes the backslash and keeps the character after it, pair by pair from the left: a\"b
        // becomes a"b, and two backslashes become one.
        value.replace(QRegularExpression(QStringLiteral("\\\\(.)")), QStringLiteral("\\1"));
    }
    // Users come in the order they were made; a page ends after `Limit` matches (60 without
    // one) and its token names the last user given, so the next page starts after that user.
    qint64 afterCreated = -1;
    QString afterName;
    if (token) {
        const QByteArray decoded = QByteArray::fromBase64(token->toLatin1(), QByteArray::Base64UrlEncoding);
        const QJsonObject t = QJsonDocument::fromJson(decoded).object();
        afterCreated = qint64(t.value(QStringLiteral("c")).toDouble(-1));
        afterName = t.value(QStringLiteral("u")).toString();
        if (afterCreated < 0 || afterName.isEmpty())
            return idpError(400, QStringLiteral("InvalidParameterException"),
                            QStringLiteral("Invalid pagination token"));
    }
    // A Limit of 0 counts as no limit given, so it means 60 and not an empty page.
    const qint64 pageSize = limit && *limit > 0 ? *limit : 60;
    QJsonArray users;
    User lastGiven;
    QString next;
    // The time alone cannot mark the position, since two users can be created in the same
    // millisecond. The username breaks the tie, both in the condition and in the sort order, and
    // the two have to stay in step or pages would skip or repeat users.
    for (const QVariantMap& r :
         rows(QStringLiteral("SELECT * FROM users WHERE created_ms>? OR (created_ms=? AND username>?)"
                             " ORDER BY created_ms, username"),
              {afterCreated, afterCreated, afterName})) {
        const User u = userFromRow(r);
        if (!attribute.isEmpty()) {
            // The user's status compares without case, the other attributes exactly.
            const QString have = attribute == QStringLiteral("username") ? u.username
                                 : attribute == QStringLiteral("email")  ? u.email
                                 : attribute == QStringLiteral("sub")    ? u.sub
                                 : attribute == QStringLiteral("status")
                                     ? (u.enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"))
                                     : u.status;
            const Qt::CaseSensitivity cs =
                attribute == QStringLiteral("cognito:user_status") ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // Skips users that do not match: "=" wants the whole text, "^=" just the beginning.
            if (op == QStringLiteral("=") ? have.compare(value, cs) != 0 : !have.startsWith(value, cs))
                continue;
        }
        // Example with Limit 2: users A and B made at 100 and C at 200. A and B fill the page,
        // then C is the further match, so the token holds c=100 and u=B. The next page selects
        // times above 100, or 100 with a name after B, and starts with C. Had C not matched, there
        // would be no token, so a full last page does not lead to an empty one.
        if (users.size() == pageSize) { // one more match: the listing goes on
            next = QString::fromLatin1(
                QJsonDocument(QJsonObject{{QStringLiteral("c"), double(lastGiven.created)},
                                          {QStringLiteral("u"), lastGiven.username}})
                    .toJson(QJsonDocument::Compact)
                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
            break;
        }
        users.append(userJson(u, true));
        lastGiven = u;
    }
    QJsonObject out{{QStringLiteral("Users"), users}};
    if (!next.isEmpty())
        out.insert(QStringLiteral("PaginationToken"), next);
    return idpOk(out);
}

// ---- hosted sign-in domain: /login and /oauth2/token ----

HttpResponse Cloud::auth(const HttpRequest& req)
{
    if (req.path == "/oauth2/token")
        return tokenEndpoint(req);
    if (req.path == "/oauth2/revoke") {
        if (req.method != "POST")
            return HttpResponse::json(405, R"({"error":"invalid_request"})");
        const QUrlQuery form(QString::fromUtf8(req.body));
        QJsonObject claims;
        Jwt::verify(form.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toLatin1(), jwtKey_,
                    nowSeconds(), &claims);
        // Marks the row and does not delete it; both refresh paths ask for revoked=0. The answer
        // is 200 whether or not a row matched.
        exec(QStringLiteral("UPDATE refresh_tokens SET revoked=1 WHERE jti=?"),
             {claims.value(QStringLiteral("jti")).toString()});
        return HttpResponse::json(200, QByteArray());
    }
    if (req.path == "/login")
        return hostedLogin(req);
    return HttpResponse::text(404, "not found\n");
}

// Exchanges a refresh token or an authorization code for tokens. The client is checked first, then
// the grant. Errors follow the OAuth form, a JSON object with a short error name, so different
// causes share one answer.
HttpResponse Cloud::tokenEndpoint(const HttpRequest& req)
{
    auto oauthError = [](int status, const char* error) {
        // The error name goes into the JSON without escaping, so it must be a plain literal, as in
        // the calls below.
        return HttpResponse::json(status, QByteArray("{\"error\":\"") + error + "\"}");
    };
    if (req.method != "POST")
        return oauthError(405, "invalid_request");
    // Compares just the beginning, because a charset parameter may follow the type.
    if (!req.header("content-type").toLower().startsWith("application/x-www-form-urlencoded"))
        return oauthError(400, "invalid_request");
    QString body = QString::fromUtf8(req.body);
    // In form data "+" stands for a space, which QUrlQuery does not convert. This has to happen
    // before the percent-decoding, so that an encoded plus, %2B, stays a plus.
    body.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QUrlQuery form(body);
    const auto field = [&form](const char* k) {
        return form.queryItemValue(QString::fromLatin1(k), QUrl::FullyDecoded);
    };
    QString clientId = field("client_id");
    QString clientSecret = field("client_secret");
    const QByteArray basic = req.header("authorization");
    // Credentials in the header replace those in the form, both of them at once.
    if (basic.startsWith("Basic ")) {
        const QString pair = QString::fromUtf8(QByteArray::fromBase64(basic.mid(6)));
        clientId = pair.section(QLatin1Char(':'), 0, 0);
        // Takes everything after the first colon, so a secret may contain colons itself: "id:a:b"
        // gives the secret "a:b".
        clientSecret = pair.section(QLatin1Char(':'), 1);
    }
    if (clientId != opt_.clientId)
        return oauthError(400, "invalid_client");
    // A missing secret passes here, as a public client may refresh without one. A secret that is
    // sent has to be right, and the code grant below insists on having it.
    if (!clientSecret.isEmpty() && clientSecret != opt_.clientSecret)
        return oauthError(400, "invalid_client");
    const QString grant = field("grant_type");
    if (grant == QStringLiteral("refresh_token")) {
        QJsonObject claims;
        // Same rule as the refresh flow of idpInitiateAuth, with valid signature, unrevoked row
        // and existing user, but here a disabled user gets the same invalid_grant as the rest. The
        // reply has no refresh_token, because the old one stays in use.
        const Jwt::Check c = Jwt::verify(field("refresh_token").toLatin1(), jwtKey_, nowSeconds(), &claims);
        const QVariantMap t = row(QStringLiteral("SELECT * FROM refresh_tokens WHERE jti=? AND revoked=0"),
                                  {claims.value(QStringLiteral("jti")).toString()});
        const User u = userBySub(claims.value(QStringLiteral("sub")).toString());
        if (c != Jwt::Check::Valid || t.isEmpty() || !u.valid() || !u.enabled ||
            claims.value(QStringLiteral("token_use")).toString() != QStringLiteral("refresh"))
            return oauthError(400, "invalid_grant");
        const QJsonObject tokens = issueTokens(u, false);
        return HttpResponse::json(
            200,
            QJsonDocument(
                QJsonObject{{QStringLiteral("id_token"), tokens.value(QStringLiteral("IdToken"))},
                            {QStringLiteral("access_token"), tokens.value(QStringLiteral("AccessToken"))},
                            {QStringLiteral("expires_in"), opt_.tokenLifetime},
                            {QStringLiteral("token_type"), QStringLiteral("Bearer")}})
                .toJson(QJsonDocument::Compact));
    }
    if (grant == QStringLiteral("authorization_code")) {
        if (clientSecret.isEmpty())
            return oauthError(400, "invalid_client");
        const QVariantMap c =
            row(QStringLiteral("SELECT * FROM auth_codes WHERE code=? AND used=0"), {field("code")});
        // The redirect URI must equal the one stored when hostedLogin made the code. A request
        // refused here does not use the code up.
        if (c.isEmpty() || c.value(QStringLiteral("expires_ms")).toLongLong() < nowMs() ||
            c.value(QStringLiteral("redirect_uri")).toString() != field("redirect_uri"))
            return oauthError(400, "invalid_grant");
        // Marked as used before any token is made, so the code cannot be exchanged a second time,
        // not even when the user turns out to be disabled.
        exec(QStringLiteral("UPDATE auth_codes SET used=1 WHERE code=?"), {field("code")});
        const User u = userByName(c.value(QStringLiteral("username")).toString());
        if (!u.valid() || !u.enabled)
            return oauthError(400, "invalid_grant");
        const QJsonObject tokens = issueTokens(u, true);
        // issueTokens names its fields in the style of the JSON protocol; OAuth clients expect the
        // lower-case names, so the values are copied over.
        return HttpResponse::json(
            200,
            QJsonDocument(
                QJsonObject{{QStringLiteral("id_token"), tokens.value(QStringLiteral("IdToken"))},
                            {QStringLiteral("access_token"), tokens.value(QStringLiteral("AccessToken"))},
                            {QStringLiteral("refresh_token"), tokens.value(QStringLiteral("RefreshToken"))},
                            {QStringLiteral("expires_in"), opt_.tokenLifetime},
                            {QStringLiteral("token_type"), QStringLiteral("Bearer")}})
                .toJson(QJsonDocument::Compact));
    }
    if (grant.isEmpty())
        return oauthError(400, "invalid_request");
    return oauthError(400, "unsupported_grant_type");
}

// Shows the sign-in form and handles its submission. A successful sign-in returns a short-lived
// code through the redirect, and tokenEndpoint exchanges it for tokens, so no token passes through
// the browser's address line.
HttpResponse Cloud::hostedLogin(const HttpRequest& req)
{
    // The request's query is repeated in the form action, so that the POST carries the same
    // client_id, redirect_uri and response_type and passes the same checks. It comes from the
    // request and is therefore escaped before it goes into the HTML.
    auto page = [](int status, const QString& message, const QString& query) {
        const QString html =
            QStringLiteral(
                "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sign in</title></head><body>"
                "<h1>Sign in</h1><p>%1</p><form method=\"post\" action=\"/login?%2\">"
                "<label>User name <input name=\"username\"></label> "
                "<label>Password <input name=\"password\" type=\"password\"></label> "
                "<button type=\"submit\">Sign in</button></form></body></html>\n")
                .arg(message.toHtmlEscaped(), query.toHtmlEscaped());
        return HttpResponse::text(status, html.toUtf8(), "text/html; charset=utf-8");
    };
    const QString clientId = req.queryValue(QStringLiteral("client_id"));
    const QString redirect = req.queryValue(QStringLiteral("redirect_uri"));
    // These three checks come before the method is looked at, so they hold for both GET and POST.
    // Failures are answered with plain text and not with a redirect, since the redirect target
    // itself may be the part that is wrong.
    if (clientId != opt_.clientId)
        return HttpResponse::text(400, "unknown client_id\n");
    if (redirect != opt_.redirectUri)
        return HttpResponse::text(400, "redirect_mismatch\n");
    if (req.queryValue(QStringLiteral("response_type")) != QStringLiteral("code"))
        return HttpResponse::text(400, "unsupported response_type\n");
    const QString query = QString::fromUtf8(req.query);
    if (req.method == "GET")
        return page(200, QString(), query);
    if (req.method != "POST")
        return HttpResponse::text(405, "method not allowed\n");
    QString body = QString::fromUtf8(req.body);
    body.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QUrlQuery form(body);
    const User u = userByName(form.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded));
    // An unknown user and a wrong password give the same page. valid() has to come first, because
    // a user that was not found has no salt or verifier to check against.
    if (!u.valid() ||
        !Srp::checkPassword({u.saltHex, u.verifierHex}, poolName(), u.sub,
                            form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded)))
        return page(400, QStringLiteral("Incorrect username or password."), query);
    // The account's state is shown only after the password has proved right.
    if (!u.enabled)
        return page(400, QStringLiteral("User is disabled."), query);
    if (u.status != QStringLiteral("CONFIRMED"))
        return page(400, QStringLiteral("User is not confirmed."), query);
    const QString code = Crypto::randomUuid();
    // The code is good for 300,000 ms, five minutes. The redirect URI is stored for the comparison
    // in tokenEndpoint. The insert does not set used, so that column has to default to 0 for the
    // code to be found.
    exec(
        QStringLiteral("INSERT INTO auth_codes(code, username, redirect_uri, expires_ms) VALUES(?, ?, ?, ?)"),
        {code, u.username, redirect, nowMs() + 300000});
    HttpResponse r = HttpResponse::text(302, QByteArray());
    // The code is appended with "?", which relies on the configured redirect URI having no query
    // of its own. A UUID needs no percent-encoding.
    r.setHeader("Location", (redirect + QStringLiteral("?code=") + code).toUtf8());
    return r;
}

} // namespace LocalCloud
