// The account operations of the identity service, over the cloud kit.
#include "AWSHelper.h"
#include "AWSHelperState.h"

#include "kit/DebugLog.h"

namespace Velmora::CS {

using namespace CloudKit;
using Detail::State;

namespace {

std::shared_ptr<AmazonCognitoIdentityProviderClient> requireProvider()
{
    auto provider = AWSHelper::GetProvider();
    if (!provider)
        throw CloudError(QStringLiteral("no identity-provider client could be created"));
    return provider;
}

// The client of the operations that sign with the identity-pool credentials.
std::shared_ptr<AmazonCognitoIdentityProviderClient> signingProvider()
{
    return std::make_shared<AmazonCognitoIdentityProviderClient>(AWSHelper::GetCredentials(),
                                                                 AWSHelper::REGION());
}

std::shared_ptr<Tokens> signedIn(const char* operation)
{
    auto tokens = AWSHelper::Tokens();
    if (!tokens)
        throw std::logic_error(std::string(operation) + ": nobody is signed in");
    return tokens;
}

QString messageOf(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

std::shared_ptr<AmazonCognitoIdentityProviderClient> AWSHelper::GetProvider()
{
    try {
        return std::make_shared<AmazonCognitoIdentityProviderClient>(REGION());
    } catch (const std::exception& e) {
        Kit::DebugLog(QStringLiteral("GetProvider/error=") + messageOf(e));
        return nullptr;
    }
}

CognitoUser AWSHelper::GetUser(const QString& username)
{
    const CloudKit::CognitoUserPool pool(POOL_ID(), CLIENTAPP_ID(), requireProvider());
    return pool.GetUser(username);
}

QCoro::Task<AuthFlowResponse> AWSHelper::SignInUser(QString userName, QString email, QString password)
{
    Q_UNUSED(email)
    const auto provider = requireProvider();
    const CloudKit::CognitoUserPool pool(POOL_ID(), CLIENTAPP_ID(), provider);
    CognitoUser user(userName, CLIENTAPP_ID(), pool, provider);
    InitiateSrpAuthRequest request;
    request.Password = password;
    // Resumes on this (the UI) thread: the token set and the stores are written here only.
    AuthFlowResponse response = co_await user.StartWithSrpAuthAsync(std::move(request));
    if (!response.AuthenticationResult)
        throw MalformedReplyError(QStringLiteral("sign-in gave no authentication result"));
    auto tokens = std::make_shared<CS::Tokens>();
    tokens->set_id_token(response.AuthenticationResult->IdToken);
    tokens->set_access_token(response.AuthenticationResult->AccessToken);
    tokens->set_refresh_token(response.AuthenticationResult->RefreshToken);
    SetTokens(tokens);
    co_await SaveTokens();
    const auto credentials = GetCredentials();
    credentials->AddLogin(UserPoolProviderName(), tokens->id_token());
    co_await credentials->GetIdentityIdAsync();
    co_return response;
}

QCoro::Task<SignUpResponse> AWSHelper::SignUpUser(QString UserName, QString email, QString password)
{
    const auto provider = signingProvider();
    SignUpRequest request;
    request.ClientId = CLIENTAPP_ID();
    request.Username = UserName;
    request.Password = password;
    request.UserAttributes = {AttributeType{QStringLiteral("email"), email}};
    SignUpResponse response = co_await provider->SignUpAsync(std::move(request));
    co_return response;
}

QCoro::Task<std::optional<UserType>> AWSHelper::CheckUserStatus(QString email)
{
    const auto provider = signingProvider();
    ListUsersRequest request;
    request.UserPoolId = POOL_ID();
    request.Filter = AmazonCognitoIdentityProviderClient::FilterEquals(QStringLiteral("email"), email);
    const ListUsersResponse response = co_await provider->ListUsersAsync(std::move(request));
    if (response.Users.isEmpty())
        co_return std::nullopt;
    co_return response.Users.first();
}

QCoro::Task<ForgotPasswordResponse> AWSHelper::ResetPassword(QString username)
{
    const auto provider = requireProvider();
    ForgotPasswordRequest request;
    request.ClientId = CLIENTAPP_ID();
    request.Username = username;
    ForgotPasswordResponse response = co_await provider->ForgotPasswordAsync(std::move(request));
    co_return response;
}

QCoro::Task<bool> AWSHelper::ConfirmForgetPassword(QString userSub, QString newPassword,
                                                   QString validationCode)
{
    const auto provider = requireProvider();
    ConfirmForgotPasswordRequest request;
    request.ClientId = CLIENTAPP_ID();
    request.Username = userSub;
    request.Password = newPassword;
    request.ConfirmationCode = validationCode;
    const ConfirmForgotPasswordResponse response =
        co_await provider->ConfirmForgotPasswordAsync(std::move(request));
    co_return response.HttpStatusCode == 200;
}

QCoro::Task<bool> AWSHelper::ResendConfirmCode(QString userName)
{
    const auto provider = requireProvider();
    ResendConfirmationCodeRequest request;
    request.ClientId = CLIENTAPP_ID();
    request.Username = userName;
    const ResendConfirmationCodeResponse response =
        co_await provider->ResendConfirmationCodeAsync(std::move(request));
    co_return response.HttpStatusCode == 200;
}

QCoro::Task<ChangePasswordResponse> AWSHelper::ChangePasswordAsync(QString oldPassword, QString newPassword)
{
    const auto provider = requireProvider();
    const auto tokens = signedIn("ChangePasswordAsync");
    co_await tokens->UpdateToken();
    ChangePasswordRequest request;
    request.AccessToken = Tokens()->access_token();
    request.PreviousPassword = oldPassword;
    request.ProposedPassword = newPassword;
    ChangePasswordResponse response = co_await provider->ChangePasswordAsync(std::move(request));
    co_return response;
}

QCoro::Task<bool> AWSHelper::DeleteUser()
{
    try {
        const auto provider = requireProvider();
        const auto tokens = signedIn("DeleteUser");
        co_await tokens->UpdateToken();
        DeleteUserRequest request;
        request.AccessToken = Tokens()->access_token();
        const DeleteUserResponse response = co_await provider->DeleteUserAsync(std::move(request));
        co_return response.HttpStatusCode == 200;
    } catch (const std::exception& e) {
        Kit::DebugLog(QStringLiteral("DeleteUser/error=") + messageOf(e));
    }
    co_return false;
}

std::shared_ptr<AmazonSimpleNotificationServiceClient> AWSHelper::GetSnsClient()
{
    auto& s = State();
    if (!s.snsClient)
        s.snsClient = std::make_shared<AmazonSimpleNotificationServiceClient>(GetCredentials(), s.REGION);
    return s.snsClient;
}

std::shared_ptr<AmazonS3Client> AWSHelper::GetS3Client(AmazonS3Config config)
{
    auto& s = State();
    if (!s.s3client)
        s.s3client = std::make_shared<AmazonS3Client>(GetCredentials(), std::move(config));
    return s.s3client;
}

// ---- operations no page calls ----

QCoro::Task<bool> AWSHelper::ValidateUser(QString username, QString password)
{
    try {
        const auto provider = requireProvider();
        const CloudKit::CognitoUserPool pool(POOL_ID(), CLIENTAPP_ID(), provider);
        CognitoUser user(username, CLIENTAPP_ID(), pool, provider);
        InitiateSrpAuthRequest request;
        request.Password = password;
        const AuthFlowResponse response = co_await user.StartWithSrpAuthAsync(std::move(request));
        if (!response.AuthenticationResult)
            co_return false;
        State().token = response.AuthenticationResult->AccessToken;
        const auto credentials = GetCredentials();
        credentials->AddLogin(UserPoolProviderName(), response.AuthenticationResult->IdToken);
        co_await credentials->GetIdentityIdAsync();
        co_await user.GetUserDetailsAsync();
        co_return true;
    } catch (const std::exception& e) {
        Kit::DebugLog(QStringLiteral("ValidateUser/error=") + messageOf(e));
    }
    co_return false;
}

QCoro::Task<bool> AWSHelper::VerifyAccessCode(QString username, QString code)
{
    try {
        const auto provider = requireProvider();
        ConfirmSignUpRequest request;
        request.ClientId = CLIENTAPP_ID();
        request.Username = username;
        request.ConfirmationCode = code;
        co_await provider->ConfirmSignUpAsync(std::move(request));
        co_return true;
    } catch (const std::exception& e) {
        Kit::DebugLog(QStringLiteral("VerifyAccessCode/error=") + messageOf(e));
    }
    co_return false;
}

QCoro::Task<bool> AWSHelper::UpdatePassword(QString username, QString code, QString newpassword)
{
    try {
        CognitoUser user = GetUser(username);
        co_await user.ConfirmForgotPasswordAsync(code, newpassword);
        co_return true;
    } catch (const std::exception& e) {
        Kit::DebugLog(QStringLiteral("UpdatePassword/error=") + messageOf(e));
    }
    co_return false;
}

QCoro::Task<bool> AWSHelper::UpdateAttribute(QString mail, QString gateway)
{
    try {
        CognitoUser user = GetUser(mail);
        const QMap<QString, QString> attributes{{QStringLiteral("custom:IMSI"), gateway}};
        co_await user.UpdateAttributesAsync(attributes);
        co_return true;
    } catch (const std::exception& e) {
        Kit::DebugLog(QStringLiteral("UpdateAttribute/error=") + messageOf(e));
    }
    co_return false;
}

bool AWSHelper::SignOut()
{
    try {
        GetCredentials()->ClearCredentials();
        return true;
    } catch (const std::exception& e) {
        Kit::DebugLog(QStringLiteral("SignOut/error=") + messageOf(e));
        return false;
    }
}

QCoro::Task<std::shared_ptr<Tokens>> AWSHelper::GetTokensByCode(QString code)
{
    const QString secret = CLIENTAPP_SECLET();
    if (secret.isEmpty())
        throw std::logic_error("GetTokensByCode: the app client secret is not configured");
    const QueryParams form{
        {QStringLiteral("client_id"), CLIENTAPP_ID()},
        {QStringLiteral("client_secret"), secret},
        {QStringLiteral("redirect_uri"), URI_COGNITO_SNS_REDIRECT()},
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), code},
    };
    HttpRequest request;
    request.Method = QByteArrayLiteral("POST");
    request.Url = QUrl(URI_COGNITO_SNS_TOKEN(), QUrl::StrictMode);
    request.Headers = {
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded")}};
    request.Body = EncodeQuery(form).toUtf8();
    const HttpResponse reply = co_await Send(std::move(request));
    const std::shared_ptr<CS::Tokens> tokens = co_await ReadTokenAnswer(reply);
    SetTokens(tokens);
    co_await SaveTokens();
    co_return tokens;
}

QString AWSHelper::GetCognitoSnsUri()
{
    const QueryParams query{
        {QStringLiteral("client_id"), CLIENTAPP_ID()},
        {QStringLiteral("redirect_uri"), URI_COGNITO_SNS_REDIRECT()},
        {QStringLiteral("response_type"), QStringLiteral("code")},
    };
    return URI_COGNITO_SNS_LOGIN() + QLatin1Char('?') + EncodeQuery(query);
}

std::shared_ptr<AmazonCognitoIdentityProviderClient> AWSHelper::CognitoIdentityProviderClient()
{
    auto& s = State();
    if (!s.cognitoIdentityProviderClient)
        s.cognitoIdentityProviderClient = std::make_shared<AmazonCognitoIdentityProviderClient>(s.REGION);
    return s.cognitoIdentityProviderClient;
}

std::shared_ptr<CloudKit::CognitoUserPool> AWSHelper::CognitoUserPool()
{
    auto& s = State();
    if (!s.cognitoUserPool)
        s.cognitoUserPool = std::make_shared<CloudKit::CognitoUserPool>(s.POOL_ID, s.CLIENTAPP_ID,
                                                                        CognitoIdentityProviderClient());
    return s.cognitoUserPool;
}

QString AWSHelper::token()
{
    return State().token;
}

} // namespace Velmora::CS
