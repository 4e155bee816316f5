#include "Credentials.h"

#include "CloudErrors.h"
#include "JsonService.h"
#include "kit/Config.h"
#include "kit/Timing.h"

#include <QJsonObject>
#include <cmath>

namespace Velmora::CloudKit {

QCoro::Task<ImmutableCredentials> AnonymousAWSCredentials::GetCredentialsAsync()
{
    throw CloudError(QStringLiteral("anonymous credentials cannot sign a request"));
    co_return {};
}

struct CognitoAWSCredentials::State {
    QString identityPoolId;
    QString region;
    QUrl endpoint;
    QMap<QString, QString> logins;
    QString identityId;
    std::optional<ImmutableCredentials> credentials;
    qint64 expiration = 0; // seconds since 1970
    // Changes whenever the identity changes, so that an answer to an older question is dropped.
    quint64 generation = 0;
};

namespace {

using StatePtr = std::shared_ptr<CognitoAWSCredentials::State>;

QJsonObject loginsOf(const QMap<QString, QString>& logins)
{
    QJsonObject o;
    for (auto it = logins.cbegin(); it != logins.cend(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// `operation` is a literal: no temporary text may stand inside a co_await expression.
QCoro::Task<Detail::JsonReply> call(StatePtr s, const char* operation, QJsonObject body)
{
    // The identity pool's own operations are not signed.
    Detail::JsonCall c{
        s->endpoint,     QStringLiteral("AWSCognitoIdentityService.") + QLatin1String(operation),
        std::move(body), nullptr,
        s->region,       QStringLiteral("cognito-identity")};
    const Detail::JsonReply reply = co_await Detail::CallJsonService(std::move(c));
    co_return reply;
}

QCoro::Task<QString> identityId(StatePtr s)
{
    // Copies: QCoro 0.8 moves from a non-const lvalue given to co_return, which would empty the
    // kept value.
    if (!s->identityId.isEmpty()) {
        const QString kept = s->identityId;
        co_return kept;
    }
    const quint64 generation = s->generation;
    QJsonObject body{{QStringLiteral("IdentityPoolId"), s->identityPoolId}};
    if (!s->logins.isEmpty())
        body.insert(QStringLiteral("Logins"), loginsOf(s->logins));
    const Detail::JsonReply reply = co_await call(s, "GetId", body);
    const QString id = reply.Body.value(QStringLiteral("IdentityId")).toString();
    if (id.isEmpty())
        throw MalformedReplyError(QStringLiteral("GetId: the reply has no IdentityId"));
    if (s->generation == generation)
        s->identityId = id;
    co_return id;
}

QCoro::Task<ImmutableCredentials> credentials(StatePtr s)
{
    if (s->credentials &&
        Kit::Clock::UnixSeconds() + CognitoAWSCredentials::RenewBeforeExpirySeconds < s->expiration) {
        const ImmutableCredentials kept = *s->credentials;
        co_return kept;
    }
    const quint64 generation = s->generation;
    const QString id = co_await identityId(s);
    QJsonObject body{{QStringLiteral("IdentityId"), id}};
    if (!s->logins.isEmpty())
        body.insert(QStringLiteral("Logins"), loginsOf(s->logins));
    const Detail::JsonReply reply = co_await call(s, "GetCredentialsForIdentity", body);
    const QJsonObject c = reply.Body.value(QStringLiteral("Credentials")).toObject();
    ImmutableCredentials out{c.value(QStringLiteral("AccessKeyId")).toString(),
                             c.value(QStringLiteral("SecretKey")).toString(),
                             c.value(QStringLiteral("SessionToken")).toString()};
    const QJsonValue expiration = c.value(QStringLiteral("Expiration"));
    if (out.AccessKey.isEmpty() || out.SecretKey.isEmpty() || !expiration.isDouble())
        throw MalformedReplyError(QStringLiteral("GetCredentialsForIdentity: the reply has no credentials"));
    if (s->generation == generation) {
        s->credentials = out;
        s->expiration = qint64(std::floor(expiration.toDouble()));
    }
    co_return out;
}

} // namespace

CognitoAWSCredentials::CognitoAWSCredentials(QString identityPoolId, QString region)
    : state_(std::make_shared<State>())
{
    state_->identityPoolId = std::move(identityPoolId);
    state_->region = std::move(region);
    state_->endpoint = QUrl(Kit::Config::Require(QStringLiteral("IDENTITYPOOL_ENDPOINT")));
}

CognitoAWSCredentials::~CognitoAWSCredentials() = default;

const QString& CognitoAWSCredentials::IdentityPoolId() const
{
    return state_->identityPoolId;
}

const QString& CognitoAWSCredentials::Region() const
{
    return state_->region;
}

void CognitoAWSCredentials::AddLogin(const QString& providerName, const QString& token)
{
    const bool newProvider = !state_->logins.contains(providerName);
    state_->logins.insert(providerName, token);
    if (newProvider)
        ClearIdentityCache();
}

void CognitoAWSCredentials::RemoveLogin(const QString& providerName)
{
    if (state_->logins.remove(providerName) > 0)
        ClearIdentityCache();
}

int CognitoAWSCredentials::LoginsCount() const
{
    return int(state_->logins.size());
}

QMap<QString, QString> CognitoAWSCredentials::Logins() const
{
    return state_->logins;
}

QCoro::Task<QString> CognitoAWSCredentials::GetIdentityIdAsync()
{
    return identityId(state_);
}

QCoro::Task<ImmutableCredentials> CognitoAWSCredentials::GetCredentialsAsync()
{
    return credentials(state_);
}

void CognitoAWSCredentials::ClearCredentials()
{
    state_->credentials.reset();
    state_->expiration = 0;
    ++state_->generation;
}

void CognitoAWSCredentials::ClearIdentityCache()
{
    state_->identityId.clear();
    ClearCredentials();
}

} // namespace Velmora::CloudKit
