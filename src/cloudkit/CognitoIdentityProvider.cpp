/*
 * Turns typed Cognito requests into JSON objects, sends them through one common call path and
 * reads the answers back into typed responses. Each public Async method hands its request and the
 * shared state to a coroutine in the unnamed namespace. That coroutine fills the body with the put
 * overloads, awaits call, and builds its result from base plus the small readers for reply
 * members. Region, endpoint and credentials are set in the constructor and only read afterwards.
 * This layer catches nothing: an exception from Detail::CallJsonService passes through the
 * awaiting coroutines to the caller.
 */
#include "CognitoIdentityProvider.h"

#include "JsonService.h"
#include "kit/Config.h"

#include <QJsonArray>

namespace Velmora::CloudKit {

// Held by shared_ptr and passed by value into the coroutines, so a call still waiting for its
// reply keeps the state alive even if the client object is destroyed meanwhile. Calls made through
// one client share the same instance.
struct AmazonCognitoIdentityProviderClient::State {
    std::shared_ptr<AWSCredentials> credentials;
    QString region;
    QUrl endpoint;
};

namespace {

using Detail::JsonReply;

// Request members: empty texts and unset optionals are left out.
void put(QJsonObject& o, const char* name, const QString& v)
{
    // Required members get no check here: an empty ClientId simply goes out as a missing member.
    if (!v.isEmpty())
        o.insert(QLatin1String(name), v);
}

void put(QJsonObject& o, const char* name, const std::optional<bool>& v)
{
    // Tests whether a value is set, not what it is, so an explicit false is still sent.
    if (v)
        o.insert(QLatin1String(name), *v);
}

void put(QJsonObject& o, const char* name, const std::optional<int>& v)
{
    // As with the flag above, a set value of 0 is sent and only an unset one is left out.
    if (v)
        o.insert(QLatin1String(name), *v);
}

void put(QJsonObject& o, const char* name, const QList<AttributeType>& v)
{
    if (v.isEmpty())
        return;
    QJsonArray a;
    // The leave-out rule stops at the whole list: an attribute with an empty Value keeps its place
    // in the array, with "Value" as "".
    for (const AttributeType& at : v)
        a.append(QJsonObject{{QStringLiteral("Name"), at.Name}, {QStringLiteral("Value"), at.Value}});
    o.insert(QLatin1String(name), a);
}

void put(QJsonObject& o, const char* name, const QList<QString>& v)
{
    if (!v.isEmpty())
        o.insert(QLatin1String(name), QJsonArray::fromStringList(v));
}

void put(QJsonObject& o, const char* name, const QMap<QString, QString>& v)
{
    if (v.isEmpty())
        return;
    QJsonObject m;
    // Entries with empty values are kept too; only a map without entries drops the member.
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        m.insert(it.key(), it.value());
    o.insert(QLatin1String(name), m);
}

// Reply members.
QString text(const QJsonObject& o, const char* name)
{
    // A member that is absent or not a string reads as an empty QString, so response fields do not
    // tell "missing" from "empty".
    return o.value(QLatin1String(name)).toString();
}

// An absent or non-array value gives an empty list, because toArray falls back to an empty array;
// elements that are not objects become attributes with empty texts.
QList<AttributeType> attributes(const QJsonValue& v)
{
    QList<AttributeType> out;
    for (const QJsonValue& e : v.toArray())
        out.append({text(e.toObject(), "Name"), text(e.toObject(), "Value")});
    return out;
}

CodeDeliveryDetailsType delivery(const QJsonObject& o)
{
    return {text(o, "Destination"), text(o, "DeliveryMedium"), text(o, "AttributeName")};
}

// Keeps "no delivery details in the reply" (nullopt) apart from details whose texts are empty,
// which the plain text reader could not do.
std::optional<CodeDeliveryDetailsType> deliveryOf(const QJsonObject& body)
{
    const QJsonValue v = body.value(QStringLiteral("CodeDeliveryDetails"));
    if (!v.isObject())
        return std::nullopt;
    return delivery(v.toObject());
}

// Values that are not strings keep their key but become empty texts.
QMap<QString, QString> textMap(const QJsonValue& v)
{
    QMap<QString, QString> out;
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

// Gives nullopt when the reply carries no result object, as when sign-in is answered by a further
// challenge, so callers must test the optional before using the tokens. In a result that is
// present, a missing ExpiresIn reads as 0 and a missing token as an empty text.
std::optional<AuthenticationResultType> authResult(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    return AuthenticationResultType{text(o, "AccessToken"), o.value(QStringLiteral("ExpiresIn")).toInt(),
                                    text(o, "TokenType"), text(o, "RefreshToken"), text(o, "IdToken")};
}

// Dates of the JSON 1.1 protocol: epoch seconds, maybe fractional.
QDateTime epoch(const QJsonValue& v)
{
    // An absent date becomes an invalid QDateTime instead of the start of 1970.
    if (!v.isDouble())
        return {};
    // Scaling to milliseconds before the cast keeps the fraction: 1700000000.5 becomes
    // 1700000000500. Anything finer than a millisecond is cut off.
    return QDateTime::fromMSecsSinceEpoch(qint64(v.toDouble() * 1000.0), Qt::UTC);
}

// Starts a response of type R with the fields shared by all replies, the HTTP status and the
// request id; the caller then fills in what its own operation returns. R must have HttpStatusCode
// and ResponseMetadata.
template <class R>
R base(const JsonReply& reply)
{
    R r;
    r.HttpStatusCode = reply.StatusCode;
    r.ResponseMetadata.RequestId = reply.RequestId;
    return r;
}

// `operation` is a literal: no temporary text may stand inside a co_await expression.
QCoro::Task<JsonReply> call(std::shared_ptr<AmazonCognitoIdentityProviderClient::State> s,
                            const char* operation, QJsonObject body)
{
    // The operation name is joined to the service prefix, so "SignUp" becomes
    // "AWSCognitoIdentityProviderService.SignUp". Misspelling it would still compile, as nothing
    // here checks it. Credentials are copied as a shared_ptr, while the body is moved because it
    // is not needed again.
    Detail::JsonCall c{
        s->endpoint,     QStringLiteral("AWSCognitoIdentityProviderService.") + QLatin1String(operation),
        std::move(body), s->credentials,
        s->region,       QStringLiteral("cognito-idp")};
    const JsonReply reply = co_await Detail::CallJsonService(std::move(c));
    co_return reply;
}

using StatePtr = std::shared_ptr<AmazonCognitoIdentityProviderClient::State>;

// Shows the pattern the other operations follow: fill the body, await the reply, start from base,
// then read the operation's own members. The request is taken by value, so it lives in the
// coroutine frame and not with the caller.
QCoro::Task<SignUpResponse> signUp(StatePtr s, SignUpRequest q)
{
    QJsonObject o;
    put(o, "ClientId", q.ClientId);
    put(o, "SecretHash", q.SecretHash);
    put(o, "Username", q.Username);
    put(o, "Password", q.Password);
    put(o, "UserAttributes", q.UserAttributes);
    put(o, "ValidationData", q.ValidationData);
    const JsonReply reply = co_await call(s, "SignUp", o);
    auto r = base<SignUpResponse>(reply);
    // A missing member counts as false, that is, the user still has to confirm.
    r.UserConfirmed = reply.Body.value(QStringLiteral("UserConfirmed")).toBool();
    r.CodeDeliveryDetails = deliveryOf(reply.Body);
    r.UserSub = text(reply.Body, "UserSub");
    co_return r;
}

// The reply body is not read: reaching the co_return without an exception is the success signal,
// and the response holds just the status and request id.
QCoro::Task<ConfirmSignUpResponse> confirmSignUp(StatePtr s, ConfirmSignUpRequest q)
{
    QJsonObject o;
    put(o, "ClientId", q.ClientId);
    put(o, "SecretHash", q.SecretHash);
    put(o, "Username", q.Username);
    put(o, "ConfirmationCode", q.ConfirmationCode);
    put(o, "ForceAliasCreation", q.ForceAliasCreation);
    const JsonReply reply = co_await call(s, "ConfirmSignUp", o);
    co_return base<ConfirmSignUpResponse>(reply);
}

// Names the user by Username alone, without the password given at sign-up; the optional details
// tell where the new code went.
QCoro::Task<ResendConfirmationCodeResponse> resend(StatePtr s, ResendConfirmationCodeRequest q)
{
    QJsonObject o;
    put(o, "ClientId", q.ClientId);
    put(o, "SecretHash", q.SecretHash);
    put(o, "Username", q.Username);
    const JsonReply reply = co_await call(s, "ResendConfirmationCode", o);
    auto r = base<ResendConfirmationCodeResponse>(reply);
    r.CodeDeliveryDetails = deliveryOf(reply.Body);
    co_return r;
}

// First half of a password reset. It changes no password itself; the code it causes to be sent is
// what confirmForgot passes on as ConfirmationCode.
QCoro::Task<ForgotPasswordResponse> forgot(StatePtr s, ForgotPasswordRequest q)
{
    QJsonObject o;
    put(o, "ClientId", q.ClientId);
    put(o, "SecretHash", q.SecretHash);
    put(o, "Username", q.Username);
    const JsonReply reply = co_await call(s, "ForgotPassword", o);
    auto r = base<ForgotPasswordResponse>(reply);
    r.CodeDeliveryDetails = deliveryOf(reply.Body);
    co_return r;
}

// Second half of the reset: the member called "Password" is the new password, proven by the code
// instead of the old one.
QCoro::Task<ConfirmForgotPasswordResponse> confirmForgot(StatePtr s, ConfirmForgotPasswordRequest q)
{
    QJsonObject o;
    put(o, "ClientId", q.ClientId);
    put(o, "SecretHash", q.SecretHash);
    put(o, "Username", q.Username);
    put(o, "ConfirmationCode", q.ConfirmationCode);
    put(o, "Password", q.Password);
    const JsonReply reply = co_await call(s, "ConfirmForgotPassword", o);
    co_return base<ConfirmForgotPasswordResponse>(reply);
}

// Identifies the user by access token rather than by ClientId and Username, so it needs a
// signed-in user, unlike the reset pair above.
QCoro::Task<ChangePasswordResponse> changePassword(StatePtr s, ChangePasswordRequest q)
{
    QJsonObject o;
    put(o, "AccessToken", q.AccessToken);
    put(o, "PreviousPassword", q.PreviousPassword);
    put(o, "ProposedPassword", q.ProposedPassword);
    const JsonReply reply = co_await call(s, "ChangePassword", o);
    co_return base<ChangePasswordResponse>(reply);
}

// The access token alone selects the account to delete; there is no user name in the request to
// cross-check.
QCoro::Task<DeleteUserResponse> deleteUser(StatePtr s, DeleteUserRequest q)
{
    QJsonObject o;
    put(o, "AccessToken", q.AccessToken);
    const JsonReply reply = co_await call(s, "DeleteUser", o);
    co_return base<DeleteUserResponse>(reply);
}

QCoro::Task<GetUserResponse> getUser(StatePtr s, GetUserRequest q)
{
    QJsonObject o;
    put(o, "AccessToken", q.AccessToken);
    const JsonReply reply = co_await call(s, "GetUser", o);
    auto r = base<GetUserResponse>(reply);
    r.Username = text(reply.Body, "Username");
    // Attributes arrive as Name/Value pairs and stay a list in the order of the reply; callers
    // look them up by Name.
    r.UserAttributes = attributes(reply.Body.value(QStringLiteral("UserAttributes")));
    co_return r;
}

QCoro::Task<UpdateUserAttributesResponse> updateAttributes(StatePtr s, UpdateUserAttributesRequest q)
{
    QJsonObject o;
    put(o, "AccessToken", q.AccessToken);
    put(o, "UserAttributes", q.UserAttributes);
    const JsonReply reply = co_await call(s, "UpdateUserAttributes", o);
    auto r = base<UpdateUserAttributesResponse>(reply);
    // This operation answers with a list, one entry per delivery, where the sign-up calls have a
    // single optional object. An absent list leaves the result empty.
    for (const QJsonValue& d : reply.Body.value(QStringLiteral("CodeDeliveryDetailsList")).toArray())
        r.CodeDeliveryDetailsList.append(delivery(d.toObject()));
    co_return r;
}

// Fetches one page per call. The first request has an empty PaginationToken, which put leaves out;
// for the next page the caller passes back the token from the response, and an empty token there
// means that no further page was announced.
QCoro::Task<ListUsersResponse> listUsers(StatePtr s, ListUsersRequest q)
{
    QJsonObject o;
    put(o, "UserPoolId", q.UserPoolId);
    put(o, "Filter", q.Filter);
    put(o, "Limit", q.Limit);
    put(o, "PaginationToken", q.PaginationToken);
    put(o, "AttributesToGet", q.AttributesToGet);
    const JsonReply reply = co_await call(s, "ListUsers", o);
    auto r = base<ListUsersResponse>(reply);
    for (const QJsonValue& v : reply.Body.value(QStringLiteral("Users")).toArray()) {
        const QJsonObject u = v.toObject();
        // The initialiser is positional, so its order must match the field order of the user type.
        // Here the list is called "Attributes", not "UserAttributes" as in getUser.
        r.Users.append({text(u, "Username"), attributes(u.value(QStringLiteral("Attributes"))),
                        epoch(u.value(QStringLiteral("UserCreateDate"))),
                        epoch(u.value(QStringLiteral("UserLastModifiedDate"))),
                        u.value(QStringLiteral("Enabled")).toBool(), text(u, "UserStatus")});
    }
    r.PaginationToken = text(reply.Body, "PaginationToken");
    co_return r;
}

// Shared by initiateAuth and respond, whose replies have the same form: either tokens in
// AuthenticationResult, or a ChallengeName with the Session and parameters for the next step. Both
// sides are filled without judging which one applies; that is left to the caller.
template <class R>
R challengeReply(const JsonReply& reply)
{
    auto r = base<R>(reply);
    r.ChallengeName = text(reply.Body, "ChallengeName");
    r.Session = text(reply.Body, "Session");
    r.ChallengeParameters = textMap(reply.Body.value(QStringLiteral("ChallengeParameters")));
    r.AuthenticationResult = authResult(reply.Body.value(QStringLiteral("AuthenticationResult")));
    return r;
}

// Opens a sign-in. AuthFlow decides which keys AuthParameters has to hold, and the map is passed
// on unchecked.
QCoro::Task<InitiateAuthResponse> initiateAuth(StatePtr s, InitiateAuthRequest q)
{
    QJsonObject o;
    put(o, "AuthFlow", q.AuthFlow);
    put(o, "ClientId", q.ClientId);
    put(o, "AuthParameters", q.AuthParameters);
    put(o, "ClientMetadata", q.ClientMetadata);
    const JsonReply reply = co_await call(s, "InitiateAuth", o);
    co_return challengeReply<InitiateAuthResponse>(reply);
}

// Continues a sign-in: ChallengeName and Session come from the previous challengeReply. The answer
// may be yet another challenge, so a caller may have to repeat this step with the newest Session.
QCoro::Task<RespondToAuthChallengeResponse> respond(StatePtr s, RespondToAuthChallengeRequest q)
{
    QJsonObject o;
    put(o, "ClientId", q.ClientId);
    put(o, "ChallengeName", q.ChallengeName);
    put(o, "Session", q.Session);
    put(o, "ChallengeResponses", q.ChallengeResponses);
    put(o, "ClientMetadata", q.ClientMetadata);
    const JsonReply reply = co_await call(s, "RespondToAuthChallenge", o);
    co_return challengeReply<RespondToAuthChallengeResponse>(reply);
}

} // namespace

// Delegates with anonymous credentials, for operations that need no AWS account keys.
AmazonCognitoIdentityProviderClient::AmazonCognitoIdentityProviderClient(QString region)
    : AmazonCognitoIdentityProviderClient(std::make_shared<AnonymousAWSCredentials>(), std::move(region))
{}

AmazonCognitoIdentityProviderClient::AmazonCognitoIdentityProviderClient(
    std::shared_ptr<AWSCredentials> credentials, QString region)
    : state_(std::make_shared<State>())
{
    // A null pointer is replaced by anonymous credentials, so State never holds null credentials.
    state_->credentials = credentials ? std::move(credentials) : std::make_shared<AnonymousAWSCredentials>();
    state_->region = std::move(region);
    // The endpoint comes from configuration and is not derived from the region, so the two have to
    // be kept in step there. It is read once, at construction; later configuration changes do not
    // reach an existing client.
    state_->endpoint = QUrl(Kit::Config::Require(QStringLiteral("USERPOOL_ENDPOINT")));
}

AmazonCognitoIdentityProviderClient::~AmazonCognitoIdentityProviderClient() = default;

const QString& AmazonCognitoIdentityProviderClient::Region() const
{
    // Returns a reference into the state, so copy the value if it must outlive the client.
    return state_->region;
}

const QUrl& AmazonCognitoIdentityProviderClient::Endpoint() const
{
    return state_->endpoint;
}

QCoro::Task<SignUpResponse> AmazonCognitoIdentityProviderClient::SignUpAsync(SignUpRequest request)
{
    return signUp(state_, std::move(request));
}

QCoro::Task<ConfirmSignUpResponse>
AmazonCognitoIdentityProviderClient::ConfirmSignUpAsync(ConfirmSignUpRequest request)
{
    return confirmSignUp(state_, std::move(request));
}

QCoro::Task<ResendConfirmationCodeResponse>
AmazonCognitoIdentityProviderClient::ResendConfirmationCodeAsync(ResendConfirmationCodeRequest request)
{
    return resend(state_, std::move(request));
}

QCoro::Task<ForgotPasswordResponse>
AmazonCognitoIdentityProviderClient::ForgotPasswordAsync(ForgotPasswordRequest request)
{
    return forgot(state_, std::move(request));
}

QCoro::Task<ConfirmForgotPasswordResponse>
AmazonCognitoIdentityProviderClient::ConfirmForgotPasswordAsync(ConfirmForgotPasswordRequest request)
{
    return confirmForgot(state_, std::move(request));
}

QCoro::Task<ChangePasswordResponse>
AmazonCognitoIdentityProviderClient::ChangePasswordAsync(ChangePasswordRequest request)
{
    return changePassword(state_, std::move(request));
}

QCoro::Task<DeleteUserResponse>
AmazonCognitoIdentityProviderClient::DeleteUserAsync(DeleteUserRequest request)
{
    return deleteUser(state_, std::move(request));
}

QCoro::Task<GetUserResponse> AmazonCognitoIdentityProviderClient::GetUserAsync(GetUserRequest request)
{
    return getUser(state_, std::move(request));
}

QCoro::Task<UpdateUserAttributesResponse>
AmazonCognitoIdentityProviderClient::UpdateUserAttributesAsync(UpdateUserAttributesRequest request)
{
    return updateAttributes(state_, std::move(request));
}

QCoro::Task<ListUsersResponse> AmazonCognitoIdentityProviderClient::ListUsersAsync(ListUsersRequest request)
{
    return listUsers(state_, std::move(request));
}

QCoro::Task<InitiateAuthResponse>
AmazonCognitoIdentityProviderClient::InitiateAuthAsync(InitiateAuthRequest request)
{
    return initiateAuth(state_, std::move(request));
}

QCoro::Task<RespondToAuthChallengeResponse>
AmazonCognitoIdentityProviderClient::RespondToAuthChallengeAsync(RespondToAuthChallengeRequest request)
{
    return respond(state_, std::move(request));
}

// Builds a ListUsers filter for an exact match: attribute email with value a"b gives email =
// "a\"b". The attribute name is copied in unchanged; only the value is escaped.
QString AmazonCognitoIdentityProviderClient::FilterEquals(const QString& attribute, const QString& value)
{
    QString escaped;
    escaped.reserve(value.size() + 2);
    for (const QChar c : value) {
        // The backslash needs escaping as well as the quote; otherwise a value ending in one would
        // swallow the closing quote.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    return attribute + QStringLiteral(" = \"") + escaped + QLatin1Char('"');
}

} // namespace Velmora::CloudKit
