#include "AddSensorPage.h"
#include "App.h"
#include "MacAddressPage.h"
#include "PageHelpers.h"
#include "WpsDescriptionPage.h"

#include "kit/PageTypes.h"
#include "kit/Timing.h"
#include "services/AWSHelper.h"
#include "services/UserDataModel.h"
#include "texts/AppResources.h"

namespace Velmora {

using Resources::AppResources;

VELMORA_PAGE_TYPE(AddSensorPage)

AddSensorPage::AddSensorPage(QObject* parent) : Kit::ContentPage(parent)
{
    ShowBarTitle(this, PageTitle_, AppResources::STR_ADD_SENSOR(), QMarginsF(-60, 0, 0, 0));
    AddSensorMacButton_.SetText(AppResources::STR_ADD_NEW_SENSOR());
    AddSensorMacButton_.SetTextColor(Qt::white);
    AddSensorMacButton_.SetBackgroundColor(QColor(70, 130, 180));
    WpsButton_.SetText(AppResources::STR_DETECT_WPS_CONNECTED());
    WpsButton_.SetTextColor(Qt::white);
    WpsButton_.SetBackgroundColor(QColor(176, 196, 222));
    connect(&AddSensorMacButton_, &Kit::Button::Clicked, this,
            [this] { StartHandler(OnAddSensorMacButtonClicked()); });
    connect(&WpsButton_, &Kit::Button::Clicked, this, [this] { StartHandler(OnWpsButtonClicked()); });
}

QUrl AddSensorPage::Layout() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/pages/AddSensorPage.qml"));
}

void AddSensorPage::OnAppearing()
{
    StartHandler(ShowWarning());
}

QCoro::Task<> AddSensorPage::ShowWarning()
{
    // A turn of the UI loop first: the shell that comes back at the end of a set-up shows this
    // page for no time at all before its new root detail replaces it, and an alert then would
    // only stand over the overview.
    constexpr std::chrono::milliseconds nextTurn{0};
    co_await Kit::Timing::Delay(nextTurn);
    if (!IsAppeared())
        co_return;
    const QString title = AppResources::STR_WARNING_SENSOR_SETTING_TITLE();
    const QString message = AppResources::STR_WARNING_SENSOR_SETTING();
    const QString ok = AppResources::STR_OK();
    co_await DisplayAlert(title, message, ok);
}

bool AddSensorPage::OnBackButtonPressed()
{
    if (CS::UserDataModel::Instance().Sensors().isEmpty())
        return false;
    if (App* app = App::Current())
        app->PopRoot();
    return true;
}

QCoro::Task<> AddSensorPage::ShowError(QString message)
{
    const QString title = AppResources::STR_ERR();
    const QString ok = AppResources::STR_OK();
    co_await DisplayAlert(title, message, ok);
}

QCoro::Task<bool> AddSensorPage::CanAddSensor()
{
    std::optional<ViewModel::DataClass::GetSensorsResponse> reply;
    try {
        reply = co_await CS::AWSHelper::API::GetSensors();
    } catch (const std::exception& e) {
        // An unreadable reply or a failed token renewal: as a reply without a sensor map.
        App::DebugLog(QStringLiteral("AddSensorPage/GetSensors=") + QString::fromUtf8(e.what()));
        reply.reset();
    }
    // Judged by the map alone: its error code is not looked at.
    if (!reply || !reply->sensors) {
        const QString message = AppResources::STR_ERR_UNKNOWN_TRY_AGAIN();
        co_await ShowError(message);
        co_return false;
    }
    if (reply->sensors->size() >= MaxSensors) {
        const QString message = AppResources::STR_TOO_MANY_SENSORS();
        co_await ShowError(message);
        co_return false;
    }
    co_return true;
}

QCoro::Task<> AddSensorPage::OnAddSensorMacButtonClicked()
{
    const bool allowed = co_await CanAddSensor();
    if (!allowed)
        co_return;
    auto* page = new MacAddressPage(CS::QUELM::CONNECTION_MODE::CONNECT_BY_AP_MODE);
    co_await Navigation().PushModalAsync(page);
}

QCoro::Task<> AddSensorPage::OnWpsButtonClicked()
{
    const bool allowed = co_await CanAddSensor();
    if (!allowed)
        co_return;
    auto* page = new WpsDescriptionPage();
    co_await Navigation().PushModalAsync(page);
}

} // namespace Velmora
