/*
 * Runs the account page: it checks and submits a password change, logs the user out, or deletes
 * the account. Each button starts a coroutine that asks or validates first, then awaits the
 * service and reports the outcome in an alert. A password change returns to the previous page,
 * while log-out and deletion lead to EndApplication. The grey overlay and the busy indicator cover
 * the page during the service calls of a change or a deletion.
 */
#include "AccountSettingPage.h"
#include "App.h"
#include "IdentityFailure.h"
#include "PageFlow.h"
#include "PageHelpers.h"
#include "SignUpPage.h"

#include "kit/PageTypes.h"
#include "services/AWSHelper.h"
#include "services/Uty.h"
#include "texts/AppResources.h"

#include <QScopeGuard>

namespace Velmora {

using CS::AWSHelper;
using CS::Uty;
using Resources::AppResources;

namespace {

// The name of the page in its diagnostic lines.
constexpr char pageName[] = "AccountSettingPage";

const QColor steelBlue(70, 130, 180);

// The message of a password change that the service refused, by the refusal's name.
QString changeRefusalMessage(const IdentityFailure& failure)
{
    if (failure.IsServiceError({QStringLiteral("NotAuthorizedException")}))
        return AppResources::STR_ERR_FAILED_TO_CHANGE_PASSWORD();
    if (failure.IsServiceError({QStringLiteral("LimitExceededException"),
                                QStringLiteral("InternalErrorException"),
                                QStringLiteral("TooManyRequestsException")}))
        return AppResources::STR_ERR_TRY_AGAIN();
    if (failure.IsServiceError(
            {QStringLiteral("InvalidPasswordException"), QStringLiteral("InvalidParameterException")}))
        return AppResources::STR_ERR_PASSWORD_LENGTH();
    if (failure.IsServiceError({QStringLiteral("PasswordResetRequiredException")}))
        return AppResources::STR_ERR_NEED_TO_RESET_PASSWORD();
    // A refusal whose name is in none of the lists above ends here, so a new name needs its own
    // branch to get a more helpful message.
    return AppResources::STR_ERR_UNKNOWN();
}

} // namespace

AccountSettingPage::AccountSettingPage(QObject* parent) : Kit::ContentPage(parent)
{
    ShowBarTitle(this, PageTitle_, AppResources::STR_ACCOUNT_SETTINGS(), QMarginsF(-70, 0, 0, 0));

    LabelMailAddress_.SetFontSize(QStringLiteral("Small"));
    for (Kit::Entry* entry : {&CurrentPasswordEntry_, &NewPasswordEntry_, &NewPasswordConfirmEntry_}) {
        entry->SetIsPassword(true);
        entry->SetKeyboard(Kit::Keyboard::Plain);
    }
    CurrentPasswordEntry_.SetMargin(20, 0, 20, 0); // the first field's text only
    CurrentPasswordEntry_.SetPlaceholder(AppResources::STR_CURRENT_PASSWORD());
    NewPasswordEntry_.SetPlaceholder(AppResources::STR_NEW_PASSWORD());
    NewPasswordConfirmEntry_.SetPlaceholder(AppResources::STR_NEW_PASSWORD_CONFIRMATION());
    SaveUserButton_.SetText(AppResources::STR_SAVE());
    SaveUserButton_.SetTextColor(Qt::white);
    SaveUserButton_.SetBackgroundColor(steelBlue);
    LogoutButton_.SetText(AppResources::STR_LOGOUT());
    LogoutButton_.SetTextColor(steelBlue);
    DeleteUserButton_.SetText(AppResources::STR_DELETE_ACCOUNT());
    DeleteUserButton_.SetTextColor(Qt::red);
    busyScreen_.SetBackgroundColor(QColor(128, 128, 128));
    busyScreen_.SetOpacity(0.8);
    // The overlay starts hidden; StartIndicator and StopIndicator switch it from here on.
    busyScreen_.SetIsVisible(false);
    busyIndicator_.SetIsBusy(false);

    // Passing this as the context object ends the connections together with the page, so no lambda
    // runs with a dangling pointer.
    connect(&SaveUserButton_, &Kit::Button::Clicked, this,
            [this] { StartHandler(SaveUserButton_Clicked()); });
    connect(&LogoutButton_, &Kit::Button::Clicked, this, [this] { StartHandler(LogoutButton_Clicked()); });
    connect(&DeleteUserButton_, &Kit::Button::Clicked, this,
            [this] { StartHandler(DeleteUserButton_Clicked()); });

    // Tokens can be null, in which case the label shows its caption with no address after it. The
    // text is set once, here, and this page does not follow later token changes.
    const std::shared_ptr<CS::Tokens> tokens = AWSHelper::Tokens();
    const QString address = tokens ? tokens->EmailAddress() : QString();
    LabelMailAddress_.SetText(AppResources::STR_MAILADDRESS() + QStringLiteral(": ") + address);
}

QUrl AccountSettingPage::Layout() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/pages/AccountSettingPage.qml"));
}

void AccountSettingPage::StartIndicator()
{
    // The calls are not counted: they set fixed states, so a single StopIndicator hides everything
    // however often this ran.
    busyIndicator_.SetIsBusy(true);
    busyIndicator_.SetIsEnabled(true);
    busyIndicator_.SetIsVisible(true);
    busyScreen_.SetIsVisible(true);
}

void AccountSettingPage::StopIndicator()
{
    busyIndicator_.SetIsBusy(false);
    busyIndicator_.SetIsEnabled(false);
    busyIndicator_.SetIsVisible(false);
    busyScreen_.SetIsVisible(false);
}

QCoro::Task<> AccountSettingPage::SaveUserButton_Clicked()
{
    // Both texts are copied before the first await, so what is typed later cannot change the
    // request that was validated.
    const QString current = CurrentPasswordEntry_.Text();
    const QString proposed = NewPasswordEntry_.Text();
    // Stays null as long as no check fails. The checks run from the most basic to the most
    // specific and the first failure decides the message: a proposed password of 7 characters gets
    // the length message even if the confirmation differs too.
    QString message;
    if (current.isEmpty() || proposed.isEmpty())
        message = AppResources::STR_ERR_PASSWORD_ISEMPTY();
    else if (proposed.size() < 8)
        message = AppResources::STR_ERR_PASSWORD_LENGTH();
    else if (!SignUpPage::IsValidPassword(proposed))
        message = AppResources::STR_PASSWORD_NOTE();
    else if (proposed != NewPasswordConfirmEntry_.Text())
        message = AppResources::STR_ERR_PASSWORD_NOT_MATCH();
    // Tests for null rather than empty, so even an empty message text would still stop the change.
    if (!message.isNull()) {
        co_await ShowErrorAlert(this, message);
        co_return;
    }

    // Only shown once validation has passed; the early return above never touches the overlay.
    StartIndicator();
    // The overlay goes however the change ends, also by an error that is caught further out.
    const auto hideOverlay = qScopeGuard([this] { StopIndicator(); });
    try {
        // ChangePassword shows its own result alerts, so the overlay stays up behind them until
        // they are dismissed.
        co_await ChangePassword(current, proposed);
    } catch (const std::exception& e) {
        // An alert that could not be shown, ...
        App::DebugLog(QStringLiteral("AccountSettingPage/changeFailed=") + QString::fromUtf8(e.what()));
    }
}

// The passwords are taken by value because a coroutine keeps reference parameters as references,
// and those could dangle after the first suspension.
QCoro::Task<> AccountSettingPage::ChangePassword(QString oldPassword, QString newPassword)
{
    int status = 0;
    IdentityFailure failure;
    try {
        const CloudKit::ChangePasswordResponse response =
            co_await AWSHelper::ChangePasswordAsync(oldPassword, newPassword);
        status = response.HttpStatusCode;
    } catch (...) {
        // The exception is only turned into a value here, because C++ does not allow co_await
        // inside a catch handler. The alert follows after the block.
        failure = IdentityFailure::Of(std::current_exception(), QStringLiteral("ChangePasswordAsync"));
    }

    // Both conditions matter: a call can return without throwing and still carry another status.
    // With status 500 and no exception, the code goes on to the switch with kind None.
    if (!failure.Failed() && status == 200) {
        // The address of the sign-in form stays as it is.
        Uty::StoreParam(QString::fromLatin1(CS::SettingsKey::UserPassword), newPassword);
        // Saved before the alert, so that the new password does not wait in memory for the user to
        // dismiss it.
        co_await SaveStoresQuietly(pageName);
        const QString title = AppResources::STR_COMPLETE();
        const QString done = AppResources::STR_COMPLETE_CHANGE_PASSWORD();
        co_await ShowAlert(this, title, done);
        // Back, unless the user has gone back already.
        co_await PageFlow::PopIfShown(this);
        co_return;
    }

    QString message;
    // A service refusal is looked up by name; the other kinds each have one fixed message. The
    // fields keep their text, so the user can correct them and try again.
    switch (failure.kind) {
    case IdentityFailure::None: // an answer other than success
        message = AppResources::STR_ERR_TRY_AGAIN();
        break;
    case IdentityFailure::Service:
        message = changeRefusalMessage(failure);
        break;
    case IdentityFailure::NoConnection:
        message = AppResources::STR_ERR_NO_INTERNET_CONNECTION();
        break;
    case IdentityFailure::Other:
        message = AppResources::STR_ERR_UNKNOWN_TRY_AGAIN();
        break;
    }
    co_await ShowErrorAlert(this, message);
}

// Asks first, and a "no" leaves everything as it was. After a "yes" the stored tokens are removed
// before the application ends, since the next start would otherwise still find them.
QCoro::Task<> AccountSettingPage::LogoutButton_Clicked()
{
    const QString title = AppResources::STR_LOGOUT();
    const QString question = AppResources::STR_ASK_LOGOUT();
    const bool yes = co_await AskYesNo(this, title, question);
    if (!yes)
        co_return;
    // The address and the password stay for the sign-in form of the next start.
    co_await App::RemoveStoredTokens();
    LogEndpoint();
    co_await EndApplication();
}

QCoro::Task<> AccountSettingPage::DeleteUserButton_Clicked()
{
    const QString title = AppResources::STR_DELETE_ACCOUNT();
    const QString question = AppResources::STR_ASK_DELETE_ACCOUNT();
    const bool yes = co_await AskYesNo(this, title, question);
    if (!yes)
        co_return;
    // On success nothing hides this overlay again: it stays until the process ends, so the page of
    // a deleted account cannot be used meanwhile.
    StartIndicator();
    // The account goes first and the local data second. If the result is false, tokens and
    // settings are left untouched and the user can try again.
    const bool deleted = co_await AWSHelper::DeleteUser();
    if (!deleted) {
        // After the alert, also when the alert itself fails.
        const auto hideOverlay = qScopeGuard([this] { StopIndicator(); });
        const QString message = AppResources::STR_ERR_COULD_NOT_REMOVE_ACCOUNT();
        co_await ShowErrorAlert(this, message);
        co_return;
    }

    // Nothing of the account stays on this device: every setting and every secret (tokens,
    // password, Wi-Fi passphrases). The tokens in memory go too, so that no renewal writes them
    // back before the process has ended.
    AWSHelper::SetTokens(nullptr);
    if (Kit::Application* app = Kit::Application::Current()) {
        // The plain settings are cleared separately from the protected ones, so a std::logic_error
        // from the latter is logged and the saving, the alert and the exit still follow.
        app->Properties().Clear();
        try {
            app->Protected().Clear();
        } catch (const std::logic_error& e) {
            App::DebugLog(QStringLiteral("AccountSettingPage/protected=") + QString::fromUtf8(e.what()));
        }
    }
    // Clearing changed the stores in memory; saving before the alert keeps the removal from
    // depending on the user dismissing it.
    co_await SaveStoresQuietly(pageName);
    LogEndpoint();
    const QString done = AppResources::STR_COMPLETE_DELETE_ACCOUNT();
    co_await ShowAlert(this, title, done);
    co_await EndApplication();
}

void AccountSettingPage::LogEndpoint()
{
    App::DebugLog(QStringLiteral("endpoint = ") + Uty::LoadParam(QString::fromLatin1(Uty::SNS_ENDPOINT_ARN)));
}

QCoro::Task<> AccountSettingPage::EndApplication()
{
    // The stores are flushed, then the event loop ends: no page is shown after this.
    if (Kit::Application* app = Kit::Application::Current())
        co_await app->QuitAsync(0);
}

VELMORA_PAGE_TYPE(AccountSettingPage)

} // namespace Velmora
