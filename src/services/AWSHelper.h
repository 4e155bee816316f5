#pragma once
// The cloud client of the application: the configuration and the shared HTTP client, the token
// set and its store, the REST request pipeline with one operation per endpoint (API), the
// account operations over the cloud kit, and the connectivity probe.
#include "Tokens.h"

#include "cloudkit/CloudErrors.h"
#include "cloudkit/CognitoIdentityProvider.h"
#include "cloudkit/CognitoUserPool.h"
#include "cloudkit/Credentials.h"
#include "cloudkit/HttpClient.h"
#include "cloudkit/S3.h"
#include "cloudkit/Sns.h"
#include "records/DataClass.h"
#include "records/JsonAsync.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Velmora::CS {

// The token endpoint refused the grant (HTTP 400 or 401 with an OAuth error such as
// "invalid_grant"): the sign-in is over, unlike a transport failure (CloudKit::HttpRequestError),
// after which it may still be good. ErrorCode() is the OAuth error name.
class TokenRefusedError : public CloudKit::ServiceError {
public:
    using CloudKit::ServiceError::ServiceError;
};

// A reply body that cannot be read as text (a character set the platform does not know).
class ReplyTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Query entries in the order they are sent; a null value is sent as the key and "=".
using QueryParams = QList<std::pair<QString, QString>>;

class AWSHelper {
public:
    // ---- configuration (from Kit::Config, read at first use) ----
    static QString POOL_ID();
    static QString CLIENTAPP_ID();
    static QString CLIENTAPP_SECLET();
    static QString FED_POOL_ID();
    static QString ZEFRAHOST();
    static QString URI_COGNITO_SNS_LOGIN();
    static QString URI_COGNITO_SNS_TOKEN();
    static QString URI_COGNITO_SNS_REDIRECT();
    static QString REGION();
    // The provider name under which the id token is registered with the identity pool.
    static QString UserPoolProviderName();

    // The one HTTP client of the REST pipeline and the token endpoint (time limit 100 s on the
    // time scale, whole replies buffered, no default headers).
    static CloudKit::HttpClient& client();
    static constexpr std::chrono::seconds RequestTimeLimit{100};

    // Every request of this class (REST calls, token requests, the probe) is sent through the
    // sender; tests install one that records requests and serves canned replies (README.md).
    // A null sender restores the shared clients.
    using Sender = std::function<QCoro::Task<CloudKit::HttpResponse>(CloudKit::HttpRequest)>;
    static void SetSender(Sender sender);

    // ---- tokens and their store ----
    // The current sign-in, or none. Reading it first sets the class up (LoadTokens).
    static std::shared_ptr<CS::Tokens> Tokens();
    static void SetTokens(std::shared_ptr<CS::Tokens> tokens);
    // Restores the token set from the protected store; runs once, at first use of the class.
    static void LoadTokens();
    // Registers the id token with the identity-pool credentials and stores the three tokens.
    static QCoro::Task<> SaveTokens();
    // Renews the id and access tokens at the token endpoint, keeping the refresh token. The new
    // set is published and saved only when both tokens of the answer decode. A refusal fails with
    // TokenRefusedError, no reply with CloudKit::HttpRequestError.
    static QCoro::Task<std::shared_ptr<CS::Tokens>> RefreshTokens();
    static std::shared_ptr<CloudKit::CognitoAWSCredentials> GetCredentials();
    static bool IsLogin();

    // ---- REST request pipeline ----
    // The record of the reply (none for the JSON text null). A request that gets no HTTP reply
    // gives the record with errorCode 40800; token, reading and conversion failures fail.
    template <class T>
    static QCoro::Task<std::optional<T>> BaseRequestApiAsync(QByteArray method, QString path, QString body,
                                                             QueryParams query);
    template <class T>
    static QCoro::Task<std::optional<T>> GetApiRequestAsync(QString path, QueryParams query)
    {
        return BaseRequestApiAsync<T>(QByteArrayLiteral("GET"), std::move(path), QString(), std::move(query));
    }
    template <class T>
    static QCoro::Task<std::optional<T>> PostApiRequestAsync(QString path, QString body)
    {
        return BaseRequestApiAsync<T>(QByteArrayLiteral("POST"), std::move(path), std::move(body), {});
    }
    template <class T>
    static QCoro::Task<std::optional<T>> PatchApiRequestAsync(QString path, QString body)
    {
        return BaseRequestApiAsync<T>(QByteArrayLiteral("PATCH"), std::move(path), std::move(body), {});
    }
    template <class T>
    static QCoro::Task<std::optional<T>> DeleteApiRequestAsync(QString path, QueryParams query)
    {
        return BaseRequestApiAsync<T>(QByteArrayLiteral("DELETE"), std::move(path), QString(),
                                      std::move(query));
    }

    // Sends one REST request and gives the reply body as text (the substitute's text when no
    // HTTP reply came). The part of BaseRequestApiAsync before the conversion.
    static QCoro::Task<QString> SendApiRequestAsync(QByteArray method, QString path, QString body,
                                                    QueryParams query);
    // Form-URL encoding of entries in their order ("%20" written as "+").
    static QString EncodeQuery(const QueryParams& query);
    // A sensor id as one path segment (letters, digits and - _ . ~ unchanged); fails with
    // std::invalid_argument for an empty or absent id.
    static QString SensorPathSegment(const QString& sensorId);
    // The body text of a reply: the byte-order mark's encoding, else the content type's
    // character set, else UTF-8. Fails with ReplyTextError for an unknown character set.
    static QString ReadBodyText(const CloudKit::HttpResponse& reply);
    static constexpr int NoReplyErrorCode = 40800;

    class API;

    // ---- identity operations ----
    static std::shared_ptr<CloudKit::AmazonCognitoIdentityProviderClient> GetProvider();
    static CloudKit::CognitoUser GetUser(const QString& username);
    static QCoro::Task<CloudKit::AuthFlowResponse> SignInUser(QString userName, QString email,
                                                              QString password);
    static QCoro::Task<CloudKit::SignUpResponse> SignUpUser(QString UserName, QString email,
                                                            QString password);
    static QCoro::Task<std::optional<CloudKit::UserType>> CheckUserStatus(QString email);
    static QCoro::Task<CloudKit::ForgotPasswordResponse> ResetPassword(QString username);
    static QCoro::Task<bool> ConfirmForgetPassword(QString userSub, QString newPassword,
                                                   QString validationCode);
    static QCoro::Task<bool> ResendConfirmCode(QString userName);
    static QCoro::Task<CloudKit::ChangePasswordResponse> ChangePasswordAsync(QString oldPassword,
                                                                             QString newPassword);
    static QCoro::Task<bool> DeleteUser();
    static std::shared_ptr<CloudKit::AmazonSimpleNotificationServiceClient> GetSnsClient();
    static std::shared_ptr<CloudKit::AmazonS3Client> GetS3Client(CloudKit::AmazonS3Config config);

    // Operations no page calls.
    static QCoro::Task<bool> ValidateUser(QString username, QString password);
    static QCoro::Task<bool> VerifyAccessCode(QString username, QString code);
    static QCoro::Task<bool> UpdatePassword(QString username, QString code, QString newpassword);
    static QCoro::Task<bool> UpdateAttribute(QString mail, QString gateway);
    static bool SignOut();
    // Authorization-code grant; fails with std::logic_error while the app client secret is not
    // configured.
    static QCoro::Task<std::shared_ptr<CS::Tokens>> GetTokensByCode(QString code);
    static QString GetCognitoSnsUri();
    static std::shared_ptr<CloudKit::AmazonCognitoIdentityProviderClient> CognitoIdentityProviderClient();
    static std::shared_ptr<CloudKit::CognitoUserPool> CognitoUserPool();
    // The access token of the last ValidateUser.
    static QString token();

    // ---- connectivity probe ----
    // True when the connectivity-test address answers with a success status within 10 s (on
    // the time scale); never fails.
    static QCoro::Task<bool> IsInternetAccess();
    static constexpr std::chrono::seconds ProbeTimeLimit{10};

    // Tests: forget everything (configuration, tokens, credentials, clients, sender), so that
    // the next use sets the class up again from the current configuration and stores.
    static void ResetForTests();

private:
    static QCoro::Task<CloudKit::HttpResponse> Send(CloudKit::HttpRequest request, bool probe = false);
    // Reads a token endpoint answer into a new token set; fails unless it is a success with an
    // id and an access token that decode.
    static QCoro::Task<std::shared_ptr<CS::Tokens>> ReadTokenAnswer(CloudKit::HttpResponse reply);
};

template <class T>
QCoro::Task<std::optional<T>> AWSHelper::BaseRequestApiAsync(QByteArray method, QString path, QString body,
                                                             QueryParams query)
{
    const QString text =
        co_await SendApiRequestAsync(std::move(method), std::move(path), std::move(body), std::move(query));
    std::optional<T> record = co_await ViewModel::JsonDeserializeAsync<T>(text);
    co_return record;
}

// One operation per endpoint of the cloud REST API; each returns what the pipeline returns.
class AWSHelper::API {
public:
    using CommonResponse = ViewModel::DataClass::CommonResponse;
    template <class T>
    using Result = QCoro::Task<std::optional<T>>;

    // Sensors
    static Result<ViewModel::DataClass::GetSensorsResponse> GetSensors();
    static Result<CommonResponse>
    PostSensorSettings(std::optional<ViewModel::DataClass::PostSensorSettingsRequest> request);
    static Result<CommonResponse>
    PatchSensorSettings(QString sensorId,
                        std::optional<ViewModel::DataClass::PatchSensorSettingsRequest> request);
    static Result<CommonResponse> DeleteSensor(QString sensorId);
    static Result<CommonResponse>
    PostUpdateSensor(QString sensorId, std::optional<ViewModel::DataClass::PostUpdateSensorRequest> request);
    static Result<ViewModel::DataClass::GetCertResponse> GetCert(QString mac);

    // Readings
    static Result<ViewModel::DataClass::GetSensorDataNowResponse> GetSensorDataNow(QString sensorId,
                                                                                   QString force);
    static Result<ViewModel::DataClass::GetSensorDataDayResponse>
    GetSensorDataDay(QString sensorId, QString start, QString end);
    static Result<ViewModel::DataClass::GetCsvDataDayResponse> GetCsvDataDay(QString sensorId, QString start,
                                                                             QString end);

    // Firmware and application versions
    static Result<ViewModel::DataClass::GetLatestFwVersionResponse>
    GetLatestFwVersion(std::optional<ViewModel::DataClass::GetLatestFwVersionRequest> latestFwRequest);
    static Result<ViewModel::DataClass::GetFwVersionResponse> GetFwVersion(QString sensorId);
    static Result<ViewModel::DataClass::GetFwUpdateTextResponse> GetFwUpdateText(QString version);
    static Result<ViewModel::DataClass::GetLatestAppVersionResponse> GetLatestAppVersion();

    // Mailing lists and users
    static Result<ViewModel::DataClass::GetMailAddressResponse> GetMailAddressUser();
    static Result<CommonResponse>
    PostAddMailAddressUser(std::optional<ViewModel::DataClass::PostAddMailAddressRequest> request);
    static Result<CommonResponse> DeleteMailAddressUser();
    static Result<CommonResponse>
    PostConfirmMailAddressUser(std::optional<ViewModel::DataClass::PostConfirmMailAddressRequest> request);
    static Result<ViewModel::DataClass::GetMailAddressResponse> GetMailAddressSensor(QString sensorId);
    static Result<CommonResponse>
    PostAddMailAddressSensor(QString sensorId,
                             std::optional<ViewModel::DataClass::PostAddMailAddressRequest> request);
    static Result<CommonResponse> DeleteMailAddressSensor(QString sensorId);
    static Result<CommonResponse>
    PostMoveUser(std::optional<ViewModel::DataClass::PostMoveUserRequest> request);
    static Result<CommonResponse>
    PostCopyUser(std::optional<ViewModel::DataClass::PostCopyUserRequest> request);
};

} // namespace Velmora::CS
