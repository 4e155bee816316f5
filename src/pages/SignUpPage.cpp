#include "SignUpPage.h"
#include "App.h"
#include "PageHelpers.h"
#include "SetNewPasswordFromForgotPage.h"

#include "cloudkit/CloudErrors.h"
#include "kit/PageTypes.h"
#include "services/AWSHelper.h"
#include "services/UserDataModel.h"
#include "services/Uty.h"
#include "texts/AppResources.h"

#include <QRegularExpression>
#include <memory>
#include <optional>

namespace Velmora {

using CS::AWSHelper;
using CS::Uty;
using Resources::AppResources;

namespace {

// How an identity call failed, as far as this page tells failures apart.
struct Failure {
    enum Kind { None, Service, NoConnection, Other } kind = None;
    QString code; // the service's error-code name
};

Failure failureOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CloudKit::ServiceError& e) {
        return {Failure::Service, e.ErrorCode()};
    } catch (const CloudKit::HttpRequestError& e) {
        App::DebugLog(QStringLiteral("SignUpPage/noConnection=") + QString::fromUtf8(e.what()));
        return {Failure::NoConnection, {}};
    } catch (const std::exception& e) {
        App::DebugLog(QStringLiteral("SignUpPage/failed=") + QString::fromUtf8(e.what()));
    } catch (...) {
        App::DebugLog(QStringLiteral("SignUpPage/failed=unknown"));
    }
    return {Failure::Other, {}};
}

// The message of a failed forgot-password request with the service's error code.
QString forgotPasswordMessage(const QString& code)
{
    static const QStringList notFound{QStringLiteral("UserNotFoundException"),
                                      QStringLiteral("InvalidParameterException"),
                                      QStringLiteral("ResourceNotFoundException")};
    static const QStringList tryAgain{
        QStringLiteral("InternalErrorException"), QStringLiteral("LimitExceededException"),
        QStringLiteral("NotAuthorizedException"), QStringLiteral("TooManyRequestsException"),
        QStringLiteral("CodeDeliveryFailureException")};
    if (notFound.contains(code))
        return AppResources::STR_ERR_EMAIL_NOT_FOUND();
    if (tryAgain.contains(code))
        return AppResources::STR_ERR_TRY_AGAIN();
    return AppResources::STR_ERR_UNKNOWN();
}

} // namespace

bool SignUpPage::IsValidPassword(const QString& password)
{
    static const QRegularExpression rule(QString::fromLatin1(PasswordPattern));
    if (password.isEmpty())
        return false;
    // "$" also matches before a final line break: the match must cover the whole text.
    const QRegularExpressionMatch match = rule.match(password);
    return match.hasMatch() && match.capturedLength() == password.size();
}

QString SignUpPage::createUserName(const QString& email)
{
    return QString(email).remove(QLatin1Char('@'));
}

SignUpPage::SignUpPage(bool hasNoNetwork, QObject* parent) : Kit::ContentPage(parent)
{
    SetHasNavigationBar(false);
    InputEmail_.SetPlaceholder(AppResources::STR_MAILADDRESS());
    InputEmail_.SetKeyboard(Kit::Keyboard::Email);
    InputPassword_.SetPlaceholder(AppResources::STR_PASSWORD());
    InputPassword_.SetKeyboard(Kit::Keyboard::Plain);
    InputPassword_.SetIsPassword(true);
    LoginButton_.SetText(AppResources::STR_LOGIN());
    LoginButton_.SetTextColor(Qt::white);
    LoginButton_.SetBackgroundColor(QColor(70, 130, 180));
    RegisterButton_.SetText(AppResources::STR_USER_REGISTRATION_BUTTON());
    RegisterButton_.SetTextColor(Qt::white);
    RegisterButton_.SetBackgroundColor(QColor(70, 130, 180));
    ForgotPasswordLink_.SetText(AppResources::STR_FORGOT_PASSWORD());
    ForgotPasswordLink_.SetFontSize(QStringLiteral("Small"));
    ForgotPasswordLink_.SetHorizontalTextAlignment(QStringLiteral("Center"));
    busyScreen_.SetBackgroundColor(QColor(128, 128, 128));
    busyScreen_.SetOpacity(0.8);
    busyScreen_.SetIsVisible(false);
    busyIndicator_.SetIsBusy(false);
    connect(&LoginButton_, &Kit::Button::Clicked, this, [this] { StartHandler(login_button_Clicked()); });
    connect(&RegisterButton_, &Kit::Button::Clicked, this,
            [this] { StartHandler(register_button_Clicked()); });
    connect(&ForgotPasswordLink_, &Kit::Label::Tapped, this,
            [this] { StartHandler(OnClickedForgotPassword()); });
    isNetworkDialogRequired = hasNoNetwork;
}

QUrl SignUpPage::Layout() const
{
    return LayoutUrl();
}

QUrl SignUpPage::LayoutUrl()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/pages/SignUpPage.qml"));
}

void SignUpPage::OnAppearing()
{
    // The stored form, also over what the user had typed.
    InputEmail_.SetText(Uty::LoadParam(QString::fromLatin1(CS::SettingsKey::UserMailAddress)));
    InputPassword_.SetText(Uty::LoadParam(QString::fromLatin1(CS::SettingsKey::UserPassword)));
    if (isNetworkDialogRequired) {
        isNetworkDialogRequired = false;
        StartHandler(ShowNetworkAlert());
    }
}

QCoro::Task<> SignUpPage::ShowNetworkAlert()
{
    const QString message = AppResources::INVALID_NETWORK();
    co_await ShowError(message);
}

QCoro::Task<> SignUpPage::ShowError(QString message)
{
    const QString title = AppResources::STR_ERR();
    const QString ok = AppResources::STR_OK();
    co_await DisplayAlert(title, message, ok);
}

void SignUpPage::StartIndicator()
{
    busyIndicator_.SetIsBusy(true);
    busyIndicator_.SetIsEnabled(true);
    busyIndicator_.SetIsVisible(true);
    busyScreen_.SetIsVisible(true);
}

void SignUpPage::StopIndicator()
{
    busyIndicator_.SetIsBusy(false);
    busyIndicator_.SetIsEnabled(false);
    busyIndicator_.SetIsVisible(false);
    busyScreen_.SetIsVisible(false);
}

QCoro::Task<> SignUpPage::StoreCredentials(QString email, QString password)
{
    Uty::StoreParam(QString::fromLatin1(CS::SettingsKey::UserMailAddress), email);
    Uty::StoreParam(QString::fromLatin1(CS::SettingsKey::UserPassword), password);
    // A failed save only leaves the form unfilled next time; what the user did has succeeded.
    static constexpr char operation[] = "SignUpPage";
    co_await SaveStoresQuietly(operation);
}

QCoro::Task<bool> SignUpPage::BeginAccountCall(QString email, QString password)
{
    QString message;
    if (!Uty::IsValidMailAddress(email))
        message = AppResources::STR_INVALID_EMAIL();
    else if (!IsValidPassword(password))
        message = AppResources::STR_PASSWORD_NOTE();
    if (!message.isNull()) {
        co_await ShowError(message);
        co_return false;
    }
    StartIndicator();
    const bool online = co_await AWSHelper::IsInternetAccess();
    if (online)
        co_return true;
    const QString offline = AppResources::INVALID_NETWORK();
    co_await ShowError(offline);
    StopIndicator();
    co_return false;
}

QCoro::Task<> SignUpPage::login_button_Clicked()
{
    const QString email = InputEmail_.Text();
    const QString password = InputPassword_.Text();
    const bool goOn = co_await BeginAccountCall(email, password);
    if (!goOn)
        co_return;

    std::optional<CloudKit::AuthFlowResponse> response;
    Failure failure;
    try {
        const QString userName = createUserName(email);
        CloudKit::AuthFlowResponse signedIn = co_await AWSHelper::SignInUser(userName, email, password);
        response = std::move(signedIn);
    } catch (...) {
        failure = failureOf(std::current_exception());
    }

    QString message;
    if (failure.kind == Failure::Service && failure.code == QLatin1String("UserNotConfirmedException")) {
        message = AppResources::STR_ERR_NOT_CONFIRMED_EMAIL();
        try {
            CloudKit::CognitoUser user = AWSHelper::GetUser(email);
            co_await user.ResendConfirmationCodeAsync();
        } catch (...) {
            failureOf(std::current_exception());
            message = AppResources::STR_ERR_UNKNOWN_TRY_AGAIN();
        }
    } else if (failure.kind == Failure::NoConnection) {
        message = AppResources::STR_ERR_NO_INTERNET_CONNECTION();
    } else if (failure.kind == Failure::Other) {
        message = AppResources::STR_ERR_UNKNOWN_TRY_AGAIN();
    } else if (!response || !response->AuthenticationResult ||
               response->AuthenticationResult->IdToken.isEmpty()) {
        // Any other refusal of the service, or an answer without an id token.
        message = AppResources::INVALID_LOGIN_PARAMETER();
    }
    if (!message.isNull()) {
        co_await ShowError(message);
        StopIndicator();
        co_return;
    }

    AWSHelper::GetSnsClient();
    co_await StoreCredentials(email, password);
    try {
        co_await CS::UserDataModel::Instance().GetSensors();
    } catch (const std::exception& e) {
        // The shell opens all the same; the overview loads the list again.
        App::DebugLog(QStringLiteral("SignUpPage/sensors=") + QString::fromUtf8(e.what()));
    }
    if (App* app = App::Current())
        app->SetMainPage();
    StopIndicator();
}

QCoro::Task<> SignUpPage::register_button_Clicked()
{
    const QString email = InputEmail_.Text();
    const QString password = InputPassword_.Text();
    const bool goOn = co_await BeginAccountCall(email, password);
    if (!goOn)
        co_return;

    std::optional<CloudKit::SignUpResponse> response;
    Failure failure;
    try {
        const QString userName = createUserName(email);
        CloudKit::SignUpResponse signedUp = co_await AWSHelper::SignUpUser(userName, email, password);
        response = std::move(signedUp);
    } catch (...) {
        failure = failureOf(std::current_exception());
    }

    if (response) {
        if (response->HttpStatusCode == 200) {
            AWSHelper::GetSnsClient();
            co_await StoreCredentials(email, password);
            const QString title = AppResources::STR_CONFIRMATION();
            const QString message = AppResources::STR_CONFIRM_NUMBER_NOTE();
            const QString ok = AppResources::STR_OK();
            co_await DisplayAlert(title, message, ok);
        } else {
            const QString message = AppResources::STR_SIGNUP_FAILED();
            co_await ShowError(message);
        }
        StopIndicator();
        co_return;
    }

    QString message;
    bool storeTyped = false;
    if (failure.kind == Failure::Service && failure.code == QLatin1String("UsernameExistsException")) {
        try {
            std::optional<CloudKit::UserType> user = co_await AWSHelper::CheckUserStatus(email);
            if (!user) {
                // The user name is taken by another address (one that differs only in where its
                // "@" stands): this address has no account to confirm or to sign in to.
                message = AppResources::STR_SIGNUP_FAILED();
            } else if (user->UserStatus == QLatin1String("UNCONFIRMED")) {
                CloudKit::CognitoUser pending = AWSHelper::GetUser(email);
                co_await pending.ResendConfirmationCodeAsync();
                message = AppResources::STR_ERR_NOT_CONFIRMED_EMAIL();
            } else {
                message = AppResources::STR_ERR_EMAIL_ALREADY_REGISTERED();
                storeTyped = true;
            }
        } catch (...) {
            failureOf(std::current_exception());
            message = AppResources::STR_ERR_UNKNOWN_TRY_AGAIN();
        }
    } else if (failure.kind == Failure::Service &&
               failure.code == QLatin1String("InvalidPasswordException")) {
        message = AppResources::STR_ERR_PASSWORD_LENGTH();
    } else {
        message = AppResources::STR_ERR_UNKNOWN_TRY_AGAIN();
    }
    co_await ShowError(message);
    if (storeTyped)
        co_await StoreCredentials(email, password);
    StopIndicator();
}

QCoro::Task<> SignUpPage::OnClickedForgotPassword()
{
    const QString title = AppResources::STR_CONFIRMATION();
    const QString prompt = AppResources::STR_INPUT_EMAIL_FOR_RESET();
    const QString ok = AppResources::STR_OK();
    const QString cancel = AppResources::STR_CANCEL();
    const QString placeholder = QString::fromLatin1(ResetPromptPlaceholder);
    const QString initial = QString("");
    const int noLimit = -1;
    const Kit::Keyboard keyboard = Kit::Keyboard::Email;
    const std::optional<QString> text =
        co_await DisplayPromptAsync(title, prompt, ok, cancel, placeholder, noLimit, keyboard, initial);
    if (!text)
        co_return;
    const QString email = *text;
    if (!Uty::IsValidMailAddress(email)) {
        const QString message = AppResources::STR_INVALID_EMAIL();
        co_await ShowError(message);
        co_return;
    }
    StartIndicator();
    Failure failure;
    try {
        CloudKit::ForgotPasswordResponse response = co_await AWSHelper::ResetPassword(email);
        auto next = std::make_unique<SetNewPasswordFromForgotPage>(email, std::move(response));
        Kit::Page* shown = next.get();
        co_await Navigation().PushAsync(shown);
        next.release(); // the navigation stack has it now
    } catch (...) {
        failure = failureOf(std::current_exception());
    }
    if (failure.kind != Failure::None) {
        const QString message = failure.kind == Failure::Service ? forgotPasswordMessage(failure.code)
                                : failure.kind == Failure::NoConnection
                                    ? AppResources::STR_ERR_NO_INTERNET_CONNECTION()
                                    : AppResources::STR_ERR_UNKNOWN_TRY_AGAIN();
        co_await ShowError(message);
    }
    StopIndicator();
}

VELMORA_PAGE_TYPE_MADE_BY(SignUpPage, []() -> Kit::Page* { return new SignUpPage(false); })

} // namespace Velmora
