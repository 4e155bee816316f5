#include "App.h"
#include "FlyoutMenuPage.h"
#include "MainPage.h"
#include "PageHelpers.h"
#include "SensorDataPage.h"
#include "SignUpPage.h"

#include "cloudkit/CloudErrors.h"
#include "kit/DebugLog.h"
#include "kit/Device.h"
#include "kit/Essentials.h"
#include "kit/MessagingCenter.h"
#include "services/AWSHelper.h"
#include "services/UserDataModel.h"
#include "services/Uty.h"

namespace Velmora {

App::App(QObject* parent) : Kit::Application(parent) {}

App* App::Current()
{
    return qobject_cast<App*>(Kit::Application::Current());
}

void App::DebugLog(const QString& message)
{
    Kit::DebugLog(message);
}

void App::OnStart()
{
    // Runs on by itself; it catches its own failures.
    ChooseFirstPage();
}

void App::OnSleep()
{
    Kit::MessagingCenter::Send(this, QStringLiteral("AppOnSleep"));
}

void App::OnResume()
{
    Kit::MessagingCenter::Send(this, QStringLiteral("AppOnResume"));
}

QCoro::Task<> App::ChooseFirstPage()
{
    // How the sensor list load at start ended, apart from a reply.
    enum class Load { Done, TokensRefused, NoReply };
    try {
        bool online = Kit::Connectivity::NetworkAccess() == Kit::NetworkAccess::Internet;
        // The probe only runs when the platform says the internet is there.
        if (online) {
            const bool reached = co_await CS::AWSHelper::IsInternetAccess();
            online = reached;
        }
        if (!online) {
            showSignIn(true);
            co_return;
        }
        if (!CS::AWSHelper::IsLogin()) {
            showSignIn(false);
            co_return;
        }
        Load load = Load::Done;
        try {
            co_await CS::UserDataModel::Instance().GetSensors();
        } catch (const CS::TokenRefusedError& e) {
            // The stored sign-in is over (expired or revoked): starting with it again would
            // fail the same way on every start.
            DebugLog(QStringLiteral("OnStart/tokensRefused=") + e.ErrorCode());
            load = Load::TokensRefused;
        } catch (const CloudKit::HttpRequestError& e) {
            DebugLog(QStringLiteral("OnStart/noReply=") + QString::fromUtf8(e.what()));
            load = Load::NoReply;
        } catch (const CloudKit::ServiceError& e) {
            // Only the token renewal raises service errors here: its endpoint failed without
            // refusing the sign-in, so the tokens may still be good.
            DebugLog(QStringLiteral("OnStart/tokenEndpoint=") + e.ErrorCode());
            load = Load::NoReply;
        } catch (const std::exception& e) {
            // An unreadable list: the shell opens as for a user without sensors.
            DebugLog(QStringLiteral("OnStart/sensors=") + QString::fromUtf8(e.what()));
        }
        if (load == Load::TokensRefused) {
            co_await RemoveStoredTokens();
            CS::AWSHelper::SetTokens(nullptr);
            showSignIn(false);
            co_return;
        }
        if (load == Load::NoReply) {
            showSignIn(true);
            co_return;
        }
        showFirstPage(shell());
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("OnStart/failed=") + QString::fromUtf8(e.what()));
        if (!MainPage())
            showSignIn(false);
    }
}

QList<QUrl> App::StartLayouts() const
{
    return {SensorDataPage::LayoutUrl(), FlyoutMenuPage::LayoutUrl()};
}

void App::showFirstPage(Kit::Page* page)
{
    Kit::Application::SetMainPage(page);
    firstPageShown_ = true;
    emit FirstPageShown();
}

void App::showSignIn(bool hasNoNetwork)
{
    showFirstPage(new Kit::NavigationPage(new SignUpPage(hasNoNetwork)));
}

QCoro::Task<> App::RemoveStoredTokens()
{
    for (const char* key :
         {CS::SettingsKey::IdToken, CS::SettingsKey::AccessToken, CS::SettingsKey::RefreshToken})
        CS::Uty::RemoveParam(QString::fromLatin1(key));
    static constexpr char operation[] = "RemoveStoredTokens";
    co_await SaveStoresQuietly(operation);
}

Velmora::MainPage* App::FlyoutShell() const
{
    return _mainPage;
}

Velmora::MainPage* App::shell()
{
    if (!_mainPage)
        _mainPage = new Velmora::MainPage(this);
    return _mainPage;
}

bool App::showsShell() const
{
    // The exact type: a navigation page holding the sign-in page, or a set-up page that replaced
    // the shell, is another.
    const Kit::Page* current = MainPage();
    return current && current->metaObject() == &Velmora::MainPage::staticMetaObject;
}

void App::SetMainPage()
{
    if (!_mainPage) {
        Kit::Application::SetMainPage(shell());
        return;
    }
    if (!showsShell())
        Kit::Application::SetMainPage(_mainPage);
    PopRoot();
}

void App::PopRoot()
{
    Velmora::MainPage* page = shell();
    if (!showsShell())
        Kit::Application::SetMainPage(page);
    page->PopRoot();
}

void App::BackMainPage()
{
    if (!_mainPage)
        Kit::Application::SetMainPage(shell());
    else if (!showsShell())
        Kit::Application::SetMainPage(_mainPage);
}

void App::ReloadFlyoutPage()
{
    const QPointer<Velmora::MainPage> page = shell();
    Kit::Device::BeginInvokeOnMainThread([page] {
        if (page)
            page->ReloadFlyoutPage();
    });
}

} // namespace Velmora
