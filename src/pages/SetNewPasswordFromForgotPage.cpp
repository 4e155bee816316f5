#include "SetNewPasswordFromForgotPage.h"
#include "IdentityFailure.h"
#include "PageFlow.h"
#include "PageHelpers.h"
#include "SignUpPage.h"

#include "kit/PageTypes.h"
#include "services/AWSHelper.h"
#include "services/Uty.h"
#include "texts/AppResources.h"

namespace Velmora {

using CS::AWSHelper;
using CS::Uty;
using Resources::AppResources;

namespace {

// The name of the page in its diagnostic lines.
constexpr char pageName[] = "SetNewPasswordFromForgotPage";

// Refusals that mean "not now": the service limits how often codes are asked for and tried.
const QStringList tryAgainCodes{QStringLiteral("LimitExceededException"),
                                QStringLiteral("TooManyRequestsException")};

// The message of a failure the request does not tell apart: no reply, or anything else (a
// refusal by any name included).
QString unlistedMessage(const IdentityFailure& failure)
{
    if (failure.kind == IdentityFailure::NoConnection)
        return AppResources::STR_ERR_NO_INTERNET_CONNECTION();
    return AppResources::STR_ERR_UNKNOWN();
}

// The message of a failed password reset.
QString confirmMessage(const IdentityFailure& failure)
{
    if (failure.IsServiceError(
            {QStringLiteral("CodeMismatchException"), QStringLiteral("ExpiredCodeException")}))
        return AppResources::STR_ERR_2FA_CODE_NOT_MATCH();
    if (failure.IsServiceError({QStringLiteral("InvalidPasswordException")}))
        return AppResources::STR_ERR_PASSWORD_LENGTH();
    if (failure.IsServiceError(tryAgainCodes))
        return AppResources::STR_ERR_TRY_AGAIN();
    return unlistedMessage(failure);
}

} // namespace

SetNewPasswordFromForgotPage::SetNewPasswordFromForgotPage(QString _email,
                                                           CloudKit::ForgotPasswordResponse _response,
                                                           QObject* parent)
    : Kit::ContentPage(parent), email(std::move(_email))
{
    Q_UNUSED(_response)
    SetHasNavigationBar(false);
    MailAddressText_.SetText(email);
    MailAddressText_.SetFontSize(QStringLiteral("Micro"));
    PasswordText_.SetIsPassword(true);
    PasswordText_.SetPlaceholder(AppResources::STR_NEW_PASSWORD());
    PasswordText_.SetKeyboard(Kit::Keyboard::Plain);
    ConfirmCodeText_.SetKeyboard(Kit::Keyboard::Numeric);
    ConfirmCodeText_.SetMaxLength(CodeLength);
    ConfirmCodeText_.SetPlaceholder(AppResources::STR_2FA_CODE());
    // "OK" in both languages.
    CheckCodeButton_.SetText(QStringLiteral("OK"));
    CheckCodeButton_.SetTextColor(Qt::white);
    CheckCodeButton_.SetBackgroundColor(QColor(70, 130, 180));
    ReSendCodeLink_.SetText(AppResources::STR_RESEND_2FA_CODE());
    ReSendCodeLink_.SetFontSize(QStringLiteral("Small"));
    ReSendCodeLink_.SetHorizontalTextAlignment(QStringLiteral("Center"));
    connect(&CheckCodeButton_, &Kit::Button::Clicked, this, [this] { StartHandler(OnClickedCheckCode()); });
    connect(&ReSendCodeLink_, &Kit::Label::Tapped, this, [this] { StartHandler(OnClickedReSendCode()); });
}

QUrl SetNewPasswordFromForgotPage::Layout() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/pages/SetNewPasswordFromForgotPage.qml"));
}

QCoro::Task<> SetNewPasswordFromForgotPage::OnClickedCheckCode()
{
    const QString code = ConfirmCodeText_.Text();
    const QString password = PasswordText_.Text();
    // Only the length of the code is checked; the field offers digits.
    if (code.size() < CodeLength) {
        const QString message = AppResources::STR_ERR_2FA_CODE_NOT_MATCH();
        co_await ShowErrorAlert(this, message);
        co_return;
    }
    if (password.size() < 8) {
        const QString message = AppResources::STR_ERR_PASSWORD_LENGTH();
        co_await ShowErrorAlert(this, message);
        co_return;
    }
    if (!SignUpPage::IsValidPassword(password)) {
        const QString message = AppResources::STR_PASSWORD_NOTE();
        co_await ShowErrorAlert(this, message);
        co_return;
    }

    bool changed = false;
    IdentityFailure failure;
    try {
        changed = co_await AWSHelper::ConfirmForgetPassword(email, password, code);
    } catch (...) {
        failure = IdentityFailure::Of(std::current_exception(), QStringLiteral("ConfirmForgetPassword"));
    }
    if (!changed) {
        // An answer without success is no reset either.
        const QString message =
            failure.Failed() ? confirmMessage(failure) : AppResources::STR_ERR_TRY_AGAIN();
        co_await ShowErrorAlert(this, message);
        co_return;
    }

    Uty::StoreParam(QString::fromLatin1(CS::SettingsKey::UserMailAddress), MailAddressText_.Text());
    Uty::StoreParam(QString::fromLatin1(CS::SettingsKey::UserPassword), password);
    co_await SaveStoresQuietly(pageName);
    const QString title = AppResources::STR_COMPLETE_CHANGE_PASSWORD_TITLE();
    const QString message = AppResources::STR_COMPLETE_CHANGE_PASSWORD();
    co_await ShowAlert(this, title, message);
    // Back, unless the user has gone back already.
    co_await PageFlow::PopIfShown(this);
}

QCoro::Task<> SetNewPasswordFromForgotPage::OnClickedReSendCode()
{
    // A new reset code: the sign-up confirmation resend refuses every account that can reach
    // this page (a reset needs a confirmed address).
    int status = 0;
    IdentityFailure failure;
    try {
        const CloudKit::ForgotPasswordResponse response = co_await AWSHelper::ResetPassword(email);
        status = response.HttpStatusCode;
    } catch (...) {
        failure = IdentityFailure::Of(std::current_exception(), QStringLiteral("ResendCode"));
    }
    if (failure.Failed() || status != 200) {
        const QString message =
            failure.Failed() ? unlistedMessage(failure) : AppResources::STR_ERR_TRY_AGAIN();
        co_await ShowErrorAlert(this, message);
        co_return;
    }
    const QString title = QString("");
    const QString message = AppResources::STR_RESENT_2FA_CODE();
    co_await ShowAlert(this, title, message);
}

VELMORA_PAGE_TYPE_MADE_BY(SetNewPasswordFromForgotPage, []() -> Kit::Page* {
    return new SetNewPasswordFromForgotPage(QStringLiteral("user@example.com"), {});
})

} // namespace Velmora
