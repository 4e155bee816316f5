// AWSHelper's configuration, its shared clients, and the token set with its store.
#include "AWSHelper.h"
#include "AWSHelperState.h"
#include "Uty.h"

#include "kit/Application.h"
#include "kit/Config.h"
#include "kit/DebugLog.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Velmora::CS {

namespace Detail {

namespace {

AWSHelperState& storage()
{
    static AWSHelperState state;
    return state;
}

void configure(AWSHelperState& state)
{
    AWSHelperState fresh;
    const auto text = [](const char* key) { return Kit::Config::Require(QString::fromLatin1(key)); };
    fresh.POOL_ID = text("POOL_ID");
    fresh.CLIENTAPP_ID = text("CLIENTAPP_ID");
    fresh.CLIENTAPP_SECLET = Kit::Config::Get(QStringLiteral("CLIENTAPP_SECLET"));
    fresh.FED_POOL_ID = text("FED_POOL_ID");
    fresh.ZEFRAHOST = text("ZEFRAHOST");
    fresh.URI_COGNITO_SNS_LOGIN = text("URI_COGNITO_SNS_LOGIN");
    fresh.URI_COGNITO_SNS_TOKEN = text("URI_COGNITO_SNS_TOKEN");
    fresh.URI_COGNITO_SNS_REDIRECT = text("URI_COGNITO_SNS_REDIRECT");
    fresh.REGION = text("REGION");
    fresh.USERPOOL_ISSUER_HOST = text("USERPOOL_ISSUER_HOST");
    fresh.CONNECTIVITY_TEST_URL = text("CONNECTIVITY_TEST_URL");
    fresh.client = std::make_unique<CloudKit::HttpClient>(AWSHelper::RequestTimeLimit);
    fresh.probeClient = std::make_unique<CloudKit::HttpClient>(AWSHelper::ProbeTimeLimit);
    fresh.configured = true;
    state = std::move(fresh);
    try {
        AWSHelper::LoadTokens();
    } catch (const std::exception& e) {
        Kit::DebugLog(QStringLiteral("AWSHelper/LoadTokens=") + QString::fromUtf8(e.what()));
    }
}

} // namespace

AWSHelperState& State()
{
    AWSHelperState& state = storage();
    if (!state.configured)
        configure(state); // a missing setting fails here, and again at the next use
    return state;
}

} // namespace Detail

using Detail::State;

QString AWSHelper::POOL_ID()
{
    return State().POOL_ID;
}
QString AWSHelper::CLIENTAPP_ID()
{
    return State().CLIENTAPP_ID;
}
QString AWSHelper::CLIENTAPP_SECLET()
{
    return State().CLIENTAPP_SECLET;
}
QString AWSHelper::FED_POOL_ID()
{
    return State().FED_POOL_ID;
}
QString AWSHelper::ZEFRAHOST()
{
    return State().ZEFRAHOST;
}
QString AWSHelper::URI_COGNITO_SNS_LOGIN()
{
    return State().URI_COGNITO_SNS_LOGIN;
}
QString AWSHelper::URI_COGNITO_SNS_TOKEN()
{
    return State().URI_COGNITO_SNS_TOKEN;
}
QString AWSHelper::URI_COGNITO_SNS_REDIRECT()
{
    return State().URI_COGNITO_SNS_REDIRECT;
}
QString AWSHelper::REGION()
{
    return State().REGION;
}
QString AWSHelper::UserPoolProviderName()
{
    const auto& s = State();
    return s.USERPOOL_ISSUER_HOST + QLatin1Char('/') + s.POOL_ID;
}

CloudKit::HttpClient& AWSHelper::client()
{
    return *State().client;
}

void AWSHelper::SetSender(Sender sender)
{
    State().sender = std::move(sender);
}

namespace {

// Holds its own copy of the sender: the installed one may be replaced while this request runs.
QCoro::Task<CloudKit::HttpResponse> sendThrough(AWSHelper::Sender sender, CloudKit::HttpRequest request)
{
    CloudKit::HttpResponse reply = co_await sender(std::move(request));
    co_return reply;
}

} // namespace

QCoro::Task<CloudKit::HttpResponse> AWSHelper::Send(CloudKit::HttpRequest request, bool probe)
{
    auto& s = State();
    if (s.sender)
        return sendThrough(s.sender, std::move(request));
    // The client's own task: no frame of this function in between.
    CloudKit::HttpClient& http = probe ? *s.probeClient : *s.client;
    return http.SendAsync(std::move(request));
}

void AWSHelper::ResetForTests()
{
    Detail::storage() = Detail::AWSHelperState();
}

// ---- tokens ----

std::shared_ptr<Tokens> AWSHelper::Tokens()
{
    return State().tokens;
}

void AWSHelper::SetTokens(std::shared_ptr<CS::Tokens> tokens)
{
    State().tokens = std::move(tokens);
}

namespace {

Kit::ProtectedProperties& protectedStore()
{
    auto* app = Kit::Application::Current();
    if (!app)
        throw std::logic_error("the protected store is not there: no application");
    auto& store = app->Protected(); // std::logic_error without a credential store
    if (!store.IsLoaded())
        throw std::logic_error("the protected store has not been loaded");
    return store;
}

} // namespace

void AWSHelper::LoadTokens()
{
    auto& store = protectedStore();
    const QString refreshKey = QString::fromLatin1(SettingsKey::RefreshToken);
    if (!store.Contains(refreshKey))
        return;
    auto tokens = std::make_shared<CS::Tokens>();
    tokens->set_id_token(store.Value(QString::fromLatin1(SettingsKey::IdToken)));
    tokens->set_access_token(store.Value(QString::fromLatin1(SettingsKey::AccessToken)));
    tokens->set_refresh_token(store.Value(refreshKey));
    SetTokens(tokens);
    GetCredentials()->AddLogin(UserPoolProviderName(), tokens->id_token());
}

QCoro::Task<> AWSHelper::SaveTokens()
{
    const auto tokens = Tokens();
    if (!tokens)
        throw std::logic_error("SaveTokens: nobody is signed in");
    GetCredentials()->AddLogin(UserPoolProviderName(), tokens->id_token());
    auto& store = protectedStore();
    store.Set(QString::fromLatin1(SettingsKey::IdToken), tokens->id_token());
    store.Set(QString::fromLatin1(SettingsKey::AccessToken), tokens->access_token());
    store.Set(QString::fromLatin1(SettingsKey::RefreshToken), tokens->refresh_token());
    co_await store.Flush();
}

QCoro::Task<std::shared_ptr<Tokens>> AWSHelper::ReadTokenAnswer(CloudKit::HttpResponse reply)
{
    const QString text = QString::fromUtf8(reply.Body);
    if (reply.StatusCode < 200 || reply.StatusCode > 299) {
        // An OAuth refusal names its error; anything else is the endpoint failing.
        const QJsonObject answer = QJsonDocument::fromJson(reply.Body).object();
        const QString error = answer.value(QStringLiteral("error")).toString();
        const QString description = answer.value(QStringLiteral("error_description")).toString();
        if (!error.isEmpty() && (reply.StatusCode == 400 || reply.StatusCode == 401))
            throw TokenRefusedError(error, description, reply.StatusCode);
        throw CloudKit::ServiceError(error.isEmpty() ? QStringLiteral("HTTP %1").arg(reply.StatusCode)
                                                     : error,
                                     description, reply.StatusCode);
    }
    std::optional<CS::Tokens> answer = co_await ViewModel::JsonDeserializeAsync<CS::Tokens>(text);
    if (!answer)
        throw CloudKit::MalformedReplyError(QStringLiteral("the token endpoint answered null"));
    if (!answer->IdToken() || !answer->AccessToken())
        throw CloudKit::MalformedReplyError(
            QStringLiteral("the token endpoint's answer lacks the %1 token")
                .arg(answer->IdToken() ? QStringLiteral("access") : QStringLiteral("id")));
    co_return std::make_shared<CS::Tokens>(std::move(*answer));
}

QCoro::Task<std::shared_ptr<Tokens>> AWSHelper::RefreshTokens()
{
    const auto current = Tokens();
    if (!current)
        throw std::logic_error("RefreshTokens: nobody is signed in");
    const QString refreshToken = current->refresh_token();
    const QueryParams form{
        {QStringLiteral("client_id"), CLIENTAPP_ID()},
        {QStringLiteral("redirect_uri"), URI_COGNITO_SNS_REDIRECT()},
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("refresh_token"), refreshToken},
    };
    CloudKit::HttpRequest request;
    request.Method = QByteArrayLiteral("POST");
    request.Url = QUrl(URI_COGNITO_SNS_TOKEN(), QUrl::StrictMode);
    request.Headers = {
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded")}};
    request.Body = EncodeQuery(form).toUtf8();
    const CloudKit::HttpResponse reply = co_await Send(std::move(request));
    const std::shared_ptr<CS::Tokens> renewed = co_await ReadTokenAnswer(reply);
    // The remembered refresh token wins, also over one the answer carries.
    renewed->set_refresh_token(refreshToken);
    SetTokens(renewed);
    co_await SaveTokens();
    co_return Tokens();
}

std::shared_ptr<CloudKit::CognitoAWSCredentials> AWSHelper::GetCredentials()
{
    auto& s = State();
    if (!s.credentials)
        s.credentials = std::make_shared<CloudKit::CognitoAWSCredentials>(s.FED_POOL_ID, s.REGION);
    return s.credentials;
}

bool AWSHelper::IsLogin()
{
    const auto& s = State();
    return s.credentials && s.credentials->LoginsCount() > 0;
}

} // namespace Velmora::CS
