#pragma once
#include "CognitoIdentityProvider.h"

#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

namespace Velmora::CloudKit {

class CognitoUser;

// A user pool seen by one app client. The client secret is optional; with one, every request
// that names a user carries its SECRET_HASH.
class CognitoUserPool {
public:
    CognitoUserPool(QString poolID, QString clientID,
                    std::shared_ptr<AmazonCognitoIdentityProviderClient> provider, QString clientSecret = {});

    const QString& PoolID() const { return poolID_; }
    const QString& ClientID() const { return clientID_; }
    const QString& ClientSecret() const { return clientSecret_; }
    const std::shared_ptr<AmazonCognitoIdentityProviderClient>& Provider() const { return provider_; }

    // A user object; no request goes out.
    CognitoUser GetUser(const QString& userID) const;

private:
    QString poolID_;
    QString clientID_;
    std::shared_ptr<AmazonCognitoIdentityProviderClient> provider_;
    QString clientSecret_;
};

// The tokens of a signed-in user.
struct CognitoUserSession {
    QString IdToken;
    QString AccessToken;
    QString RefreshToken;
    QDateTime IssuedTime;
    QDateTime ExpirationTime;
};

struct InitiateSrpAuthRequest {
    QString Password;
    QMap<QString, QString> ClientMetadata;
};

struct AuthFlowResponse {
    QString SessionID;
    QString ChallengeName; // empty when the result holds tokens
    std::optional<AuthenticationResultType> AuthenticationResult;
    QMap<QString, QString> ChallengeParameters;
    int HttpStatusCode = 0;
};

// One user of a pool. Copies share the user's state (the session after sign-in). The async
// operations keep what they need themselves, so the object may be a temporary.
class CognitoUser {
public:
    CognitoUser(QString userID, QString clientID, CognitoUserPool pool,
                std::shared_ptr<AmazonCognitoIdentityProviderClient> provider, QString clientSecret = {});

    const QString& UserID() const;
    const QString& Username() const; // the name the service gave at sign-in; UserID before
    const QString& ClientID() const;
    const CognitoUserPool& UserPool() const;
    std::optional<CognitoUserSession> SessionTokens() const;

    // SRP sign-in: USER_SRP_AUTH, then the PASSWORD_VERIFIER answer. The result holds the
    // tokens, which also become SessionTokens(). A refusal fails with ServiceError; any other
    // challenge in place of tokens fails with UnsupportedChallengeError.
    QCoro::Task<AuthFlowResponse> StartWithSrpAuthAsync(InitiateSrpAuthRequest request);

    QCoro::Task<> ResendConfirmationCodeAsync();
    QCoro::Task<> ConfirmSignUpAsync(QString confirmationCode, bool forcedAliasCreation);
    QCoro::Task<> ForgotPasswordAsync();
    QCoro::Task<> ConfirmForgotPasswordAsync(QString confirmationCode, QString newPassword);
    // These need a signed-in session (else CloudError).
    QCoro::Task<> ChangePasswordAsync(QString oldPassword, QString newPassword);
    QCoro::Task<GetUserResponse> GetUserDetailsAsync();
    QCoro::Task<> UpdateAttributesAsync(QMap<QString, QString> attributes);

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace Velmora::CloudKit
