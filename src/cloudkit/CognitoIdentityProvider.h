#pragma once
#include "Credentials.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

// The user pool's records and client (JSON 1.1: POST to USERPOOL_ENDPOINT with
// "X-Amz-Target: AWSCognitoIdentityProviderService.<Operation>"). Member names are the wire
// names; an empty text or an unset optional is left out of a request.
namespace Velmora::CloudKit {

struct ResponseMetadataType {
    QString RequestId;
};

// Every response carries the HTTP status of its reply (200 on success).
struct AmazonWebServiceResponse {
    int HttpStatusCode = 0;
    ResponseMetadataType ResponseMetadata;
};

struct AttributeType {
    QString Name;
    QString Value;
};

struct CodeDeliveryDetailsType {
    QString Destination;
    QString DeliveryMedium;
    QString AttributeName;
};

// The UserStatus texts of the user pool.
namespace UserStatusType {
inline const QString UNCONFIRMED = QStringLiteral("UNCONFIRMED");
inline const QString CONFIRMED = QStringLiteral("CONFIRMED");
inline const QString ARCHIVED = QStringLiteral("ARCHIVED");
inline const QString COMPROMISED = QStringLiteral("COMPROMISED");
inline const QString UNKNOWN = QStringLiteral("UNKNOWN");
inline const QString RESET_REQUIRED = QStringLiteral("RESET_REQUIRED");
inline const QString FORCE_CHANGE_PASSWORD = QStringLiteral("FORCE_CHANGE_PASSWORD");
} // namespace UserStatusType

struct UserType {
    QString Username;
    QList<AttributeType> Attributes;
    QDateTime UserCreateDate;
    QDateTime UserLastModifiedDate;
    bool Enabled = false;
    QString UserStatus;
};

struct SignUpRequest {
    QString ClientId;
    QString SecretHash;
    QString Username;
    QString Password;
    QList<AttributeType> UserAttributes;
    QList<AttributeType> ValidationData;
};
struct SignUpResponse : AmazonWebServiceResponse {
    bool UserConfirmed = false;
    std::optional<CodeDeliveryDetailsType> CodeDeliveryDetails;
    QString UserSub;
};

struct ConfirmSignUpRequest {
    QString ClientId;
    QString SecretHash;
    QString Username;
    QString ConfirmationCode;
    std::optional<bool> ForceAliasCreation;
};
struct ConfirmSignUpResponse : AmazonWebServiceResponse {};

struct ResendConfirmationCodeRequest {
    QString ClientId;
    QString SecretHash;
    QString Username;
};
struct ResendConfirmationCodeResponse : AmazonWebServiceResponse {
    std::optional<CodeDeliveryDetailsType> CodeDeliveryDetails;
};

struct ForgotPasswordRequest {
    QString ClientId;
    QString SecretHash;
    QString Username;
};
struct ForgotPasswordResponse : AmazonWebServiceResponse {
    std::optional<CodeDeliveryDetailsType> CodeDeliveryDetails;
};

struct ConfirmForgotPasswordRequest {
    QString ClientId;
    QString SecretHash;
    QString Username;
    QString ConfirmationCode;
    QString Password;
};
struct ConfirmForgotPasswordResponse : AmazonWebServiceResponse {};

struct ChangePasswordRequest {
    QString AccessToken;
    QString PreviousPassword;
    QString ProposedPassword;
};
struct ChangePasswordResponse : AmazonWebServiceResponse {};

struct DeleteUserRequest {
    QString AccessToken;
};
struct DeleteUserResponse : AmazonWebServiceResponse {};

struct GetUserRequest {
    QString AccessToken;
};
struct GetUserResponse : AmazonWebServiceResponse {
    QString Username;
    QList<AttributeType> UserAttributes;
};

struct UpdateUserAttributesRequest {
    QString AccessToken;
    QList<AttributeType> UserAttributes;
};
struct UpdateUserAttributesResponse : AmazonWebServiceResponse {
    QList<CodeDeliveryDetailsType> CodeDeliveryDetailsList;
};

struct ListUsersRequest {
    QString UserPoolId;
    QString Filter; // for example: email = "a@b.c" (see FilterEquals)
    std::optional<int> Limit;
    QString PaginationToken;
    QList<QString> AttributesToGet;
};
struct ListUsersResponse : AmazonWebServiceResponse {
    QList<UserType> Users;
    QString PaginationToken;
};

struct AuthenticationResultType {
    QString AccessToken;
    int ExpiresIn = 0;
    QString TokenType;
    QString RefreshToken;
    QString IdToken;
};

namespace AuthFlowType {
inline const QString USER_SRP_AUTH = QStringLiteral("USER_SRP_AUTH");
inline const QString REFRESH_TOKEN_AUTH = QStringLiteral("REFRESH_TOKEN_AUTH");
} // namespace AuthFlowType

namespace ChallengeNameType {
inline const QString PASSWORD_VERIFIER = QStringLiteral("PASSWORD_VERIFIER");
inline const QString NEW_PASSWORD_REQUIRED = QStringLiteral("NEW_PASSWORD_REQUIRED");
} // namespace ChallengeNameType

struct InitiateAuthRequest {
    QString AuthFlow;
    QString ClientId;
    QMap<QString, QString> AuthParameters;
    QMap<QString, QString> ClientMetadata;
};
struct InitiateAuthResponse : AmazonWebServiceResponse {
    QString ChallengeName;
    QString Session;
    QMap<QString, QString> ChallengeParameters;
    std::optional<AuthenticationResultType> AuthenticationResult;
};

struct RespondToAuthChallengeRequest {
    QString ClientId;
    QString ChallengeName;
    QString Session;
    QMap<QString, QString> ChallengeResponses;
    QMap<QString, QString> ClientMetadata;
};
struct RespondToAuthChallengeResponse : AmazonWebServiceResponse {
    QString ChallengeName;
    QString Session;
    QMap<QString, QString> ChallengeParameters;
    std::optional<AuthenticationResultType> AuthenticationResult;
};

// The user pool client. With anonymous credentials requests go out unsigned; with other
// credentials every request is SigV4-signed (service "cognito-idp"), as ListUsers requires.
// A refusal fails with ServiceError, no reply with HttpRequestError.
class AmazonCognitoIdentityProviderClient {
public:
    explicit AmazonCognitoIdentityProviderClient(QString region); // anonymous
    AmazonCognitoIdentityProviderClient(std::shared_ptr<AWSCredentials> credentials, QString region);
    ~AmazonCognitoIdentityProviderClient();

    const QString& Region() const;
    const QUrl& Endpoint() const;

    QCoro::Task<SignUpResponse> SignUpAsync(SignUpRequest request);
    QCoro::Task<ConfirmSignUpResponse> ConfirmSignUpAsync(ConfirmSignUpRequest request);
    QCoro::Task<ResendConfirmationCodeResponse>
    ResendConfirmationCodeAsync(ResendConfirmationCodeRequest request);
    QCoro::Task<ForgotPasswordResponse> ForgotPasswordAsync(ForgotPasswordRequest request);
    QCoro::Task<ConfirmForgotPasswordResponse>
    ConfirmForgotPasswordAsync(ConfirmForgotPasswordRequest request);
    QCoro::Task<ChangePasswordResponse> ChangePasswordAsync(ChangePasswordRequest request);
    QCoro::Task<DeleteUserResponse> DeleteUserAsync(DeleteUserRequest request);
    QCoro::Task<GetUserResponse> GetUserAsync(GetUserRequest request);
    QCoro::Task<UpdateUserAttributesResponse> UpdateUserAttributesAsync(UpdateUserAttributesRequest request);
    QCoro::Task<ListUsersResponse> ListUsersAsync(ListUsersRequest request);
    QCoro::Task<InitiateAuthResponse> InitiateAuthAsync(InitiateAuthRequest request);
    QCoro::Task<RespondToAuthChallengeResponse>
    RespondToAuthChallengeAsync(RespondToAuthChallengeRequest request);

    // The filter text `attribute = "value"`, a double quote or backslash in the value preceded by
    // a backslash.
    static QString FilterEquals(const QString& attribute, const QString& value);

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace Velmora::CloudKit
