#include "CognitoUserPool.h"

#include "CloudErrors.h"
#include "Srp.h"
#include "kit/Timing.h"

namespace Velmora::CloudKit {

CognitoUserPool::CognitoUserPool(QString poolID, QString clientID,
                                 std::shared_ptr<AmazonCognitoIdentityProviderClient> provider,
                                 QString clientSecret)
    : poolID_(std::move(poolID)), clientID_(std::move(clientID)), provider_(std::move(provider)),
      clientSecret_(std::move(clientSecret))
{}

CognitoUser CognitoUserPool::GetUser(const QString& userID) const
{
    return CognitoUser(userID, clientID_, *this, provider_, clientSecret_);
}

struct CognitoUser::State {
    QString userID;
    QString username;
    QString clientID;
    CognitoUserPool pool;
    std::shared_ptr<AmazonCognitoIdentityProviderClient> provider;
    QString clientSecret;
    std::optional<CognitoUserSession> session;
};

namespace {

using StatePtr = std::shared_ptr<CognitoUser::State>;

QString secretHash(const CognitoUser::State& s, const QString& username)
{
    return s.clientSecret.isEmpty() ? QString()
                                    : AuthenticationHelper::SecretHash(username, s.clientID, s.clientSecret);
}

AmazonCognitoIdentityProviderClient& provider(const CognitoUser::State& s)
{
    if (!s.provider)
        throw CloudError(QStringLiteral("the user has no identity-provider client"));
    return *s.provider;
}

const CognitoUserSession& session(const CognitoUser::State& s)
{
    if (!s.session || s.session->AccessToken.isEmpty())
        throw CloudError(QStringLiteral("the user is not signed in"));
    return *s.session;
}

QCoro::Task<AuthFlowResponse> srpAuth(StatePtr s, InitiateSrpAuthRequest q)
{
    const QString poolName = s->pool.PoolID().section(QLatin1Char('_'), 1);
    if (poolName.isEmpty())
        throw CloudError(QStringLiteral("the user pool id has no \"_\""));
    const AuthenticationHelper srp(poolName);

    InitiateAuthRequest start;
    start.AuthFlow = AuthFlowType::USER_SRP_AUTH;
    start.ClientId = s->clientID;
    start.AuthParameters.insert(QStringLiteral("USERNAME"), s->userID);
    start.AuthParameters.insert(QStringLiteral("SRP_A"), srp.LargeAHex());
    if (!s->clientSecret.isEmpty())
        start.AuthParameters.insert(QStringLiteral("SECRET_HASH"), secretHash(*s, s->userID));
    start.ClientMetadata = q.ClientMetadata;
    const InitiateAuthResponse challenge = co_await provider(*s).InitiateAuthAsync(std::move(start));
    if (challenge.ChallengeName != ChallengeNameType::PASSWORD_VERIFIER)
        throw UnsupportedChallengeError(challenge.ChallengeName.isEmpty() ? QStringLiteral("(none)")
                                                                          : challenge.ChallengeName);

    const auto& p = challenge.ChallengeParameters;
    const QString userIdForSrp = p.value(QStringLiteral("USER_ID_FOR_SRP"));
    const QString username = p.value(QStringLiteral("USERNAME"), userIdForSrp);
    const QString secretBlock = p.value(QStringLiteral("SECRET_BLOCK"));
    if (userIdForSrp.isEmpty() || secretBlock.isEmpty() || p.value(QStringLiteral("SRP_B")).isEmpty() ||
        p.value(QStringLiteral("SALT")).isEmpty())
        throw MalformedReplyError(
            QStringLiteral("InitiateAuth: the PASSWORD_VERIFIER challenge lacks parameters"));
    const QByteArray key = srp.PasswordAuthenticationKey(
        p.value(QStringLiteral("SRP_B")), p.value(QStringLiteral("SALT")), userIdForSrp, q.Password);
    const QString timestamp = AuthenticationHelper::Timestamp(AuthenticationHelper::Now());

    RespondToAuthChallengeRequest answer;
    answer.ClientId = s->clientID;
    answer.ChallengeName = ChallengeNameType::PASSWORD_VERIFIER;
    answer.Session = challenge.Session;
    answer.ChallengeResponses.insert(QStringLiteral("PASSWORD_CLAIM_SECRET_BLOCK"), secretBlock);
    answer.ChallengeResponses.insert(QStringLiteral("PASSWORD_CLAIM_SIGNATURE"),
                                     srp.PasswordClaimSignature(key, userIdForSrp, secretBlock, timestamp));
    answer.ChallengeResponses.insert(QStringLiteral("TIMESTAMP"), timestamp);
    answer.ChallengeResponses.insert(QStringLiteral("USERNAME"), username);
    if (!s->clientSecret.isEmpty())
        answer.ChallengeResponses.insert(QStringLiteral("SECRET_HASH"), secretHash(*s, username));
    answer.ClientMetadata = q.ClientMetadata;
    const RespondToAuthChallengeResponse reply =
        co_await provider(*s).RespondToAuthChallengeAsync(std::move(answer));

    if (!reply.AuthenticationResult) {
        if (!reply.ChallengeName.isEmpty())
            throw UnsupportedChallengeError(reply.ChallengeName);
        throw MalformedReplyError(QStringLiteral("RespondToAuthChallenge: the reply has no tokens"));
    }
    const AuthenticationResultType& result = *reply.AuthenticationResult;
    if (result.IdToken.isEmpty() || result.AccessToken.isEmpty())
        throw MalformedReplyError(QStringLiteral("RespondToAuthChallenge: the reply lacks a token"));
    const QDateTime issued = Kit::Clock::UtcNow();
    s->username = username;
    s->session = CognitoUserSession{result.IdToken, result.AccessToken, result.RefreshToken, issued,
                                    issued.addSecs(result.ExpiresIn)};
    AuthFlowResponse out;
    out.SessionID = reply.Session;
    out.AuthenticationResult = reply.AuthenticationResult;
    out.ChallengeParameters = reply.ChallengeParameters;
    out.HttpStatusCode = reply.HttpStatusCode;
    co_return out;
}

QCoro::Task<> resend(StatePtr s)
{
    ResendConfirmationCodeRequest q{s->clientID, secretHash(*s, s->username), s->username};
    co_await provider(*s).ResendConfirmationCodeAsync(std::move(q));
}

QCoro::Task<> confirmSignUp(StatePtr s, QString code, bool forcedAliasCreation)
{
    ConfirmSignUpRequest q{s->clientID, secretHash(*s, s->username), s->username, std::move(code),
                           forcedAliasCreation};
    co_await provider(*s).ConfirmSignUpAsync(std::move(q));
}

QCoro::Task<> forgot(StatePtr s)
{
    ForgotPasswordRequest q{s->clientID, secretHash(*s, s->username), s->username};
    co_await provider(*s).ForgotPasswordAsync(std::move(q));
}

QCoro::Task<> confirmForgot(StatePtr s, QString code, QString newPassword)
{
    ConfirmForgotPasswordRequest q{s->clientID, secretHash(*s, s->username), s->username, std::move(code),
                                   std::move(newPassword)};
    co_await provider(*s).ConfirmForgotPasswordAsync(std::move(q));
}

QCoro::Task<> changePassword(StatePtr s, QString oldPassword, QString newPassword)
{
    ChangePasswordRequest q{session(*s).AccessToken, std::move(oldPassword), std::move(newPassword)};
    co_await provider(*s).ChangePasswordAsync(std::move(q));
}

QCoro::Task<GetUserResponse> details(StatePtr s)
{
    GetUserRequest q{session(*s).AccessToken};
    const GetUserResponse r = co_await provider(*s).GetUserAsync(std::move(q));
    co_return r;
}

QCoro::Task<> updateAttributes(StatePtr s, QMap<QString, QString> attributes)
{
    UpdateUserAttributesRequest q{session(*s).AccessToken, {}};
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        q.UserAttributes.append({it.key(), it.value()});
    co_await provider(*s).UpdateUserAttributesAsync(std::move(q));
}

} // namespace

CognitoUser::CognitoUser(QString userID, QString clientID, CognitoUserPool pool,
                         std::shared_ptr<AmazonCognitoIdentityProviderClient> provider, QString clientSecret)
    : state_(std::make_shared<State>(State{userID,
                                           userID,
                                           std::move(clientID),
                                           std::move(pool),
                                           std::move(provider),
                                           std::move(clientSecret),
                                           {}}))
{}

const QString& CognitoUser::UserID() const
{
    return state_->userID;
}

const QString& CognitoUser::Username() const
{
    return state_->username;
}

const QString& CognitoUser::ClientID() const
{
    return state_->clientID;
}

const CognitoUserPool& CognitoUser::UserPool() const
{
    return state_->pool;
}

std::optional<CognitoUserSession> CognitoUser::SessionTokens() const
{
    return state_->session;
}

QCoro::Task<AuthFlowResponse> CognitoUser::StartWithSrpAuthAsync(InitiateSrpAuthRequest request)
{
    return srpAuth(state_, std::move(request));
}

QCoro::Task<> CognitoUser::ResendConfirmationCodeAsync()
{
    return resend(state_);
}

QCoro::Task<> CognitoUser::ConfirmSignUpAsync(QString confirmationCode, bool forcedAliasCreation)
{
    return confirmSignUp(state_, std::move(confirmationCode), forcedAliasCreation);
}

QCoro::Task<> CognitoUser::ForgotPasswordAsync()
{
    return forgot(state_);
}

QCoro::Task<> CognitoUser::ConfirmForgotPasswordAsync(QString confirmationCode, QString newPassword)
{
    return confirmForgot(state_, std::move(confirmationCode), std::move(newPassword));
}

QCoro::Task<> CognitoUser::ChangePasswordAsync(QString oldPassword, QString newPassword)
{
    return changePassword(state_, std::move(oldPassword), std::move(newPassword));
}

QCoro::Task<GetUserResponse> CognitoUser::GetUserDetailsAsync()
{
    return details(state_);
}

QCoro::Task<> CognitoUser::UpdateAttributesAsync(QMap<QString, QString> attributes)
{
    return updateAttributes(state_, std::move(attributes));
}

} // namespace Velmora::CloudKit
