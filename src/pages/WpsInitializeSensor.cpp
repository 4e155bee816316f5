/*
 * Runs the WPS set-up of one sensor as a chain of coroutines that starts when the page first
 * appears. initSensor awaits Run, which takes the steps in a fixed order because later ones use
 * the certificate and the address that earlier ones produced. Run returns an alert text on failure
 * and none on success. For a text or a caught exception initSensor awaits Fail, which shows the
 * alert and returns to the shell in the way back_ says.
 */
#include "WpsInitializeSensor.h"
#include "App.h"
#include "PageHelpers.h"

#include "kit/PageTypes.h"
#include "kit/Timing.h"
#include "services/QUELM.h"
#include "texts/AppResources.h"

#include <memory>
#include <typeinfo>

namespace Velmora {

using CS::QUELM;
using Resources::AppResources;

// The constructor needs an address and a name, so the maker supplies samples. It also sets the
// search text, which otherwise appears only when Run starts.
VELMORA_PAGE_TYPE_MADE_BY(WpsInitializeSensor, [] {
    auto* page = new WpsInitializeSensor(QStringLiteral("001a2b3c4d5e"), QStringLiteral("Office"));
    page->message()->SetText(AppResources::STR_WPS_SEARCH_SENSOR());
    return page;
})

namespace {
// Ten checks with 7000 ms before each: the wait for the version lasts at most 70 s plus the time
// of the requests.
constexpr int MaxVersionChecks = 10;
constexpr std::chrono::milliseconds VersionInterval{7000};
} // namespace

WpsInitializeSensor::WpsInitializeSensor(QString _macaddress, QString _sensorName, QObject* parent)
    : Kit::ContentPage(parent), macAddress(std::move(_macaddress)), sensorName(std::move(_sensorName))
{
    ShowBarTitle(this, PageTitle_, AppResources::STR_DETECTING_SENSOR(), QMarginsF(60, 60, 100, 0));
    message_.SetText(QStringLiteral(""));
    message_.SetTextColor(Qt::black);
    message_.SetFontSize(QStringLiteral("Medium"));
    message_.SetHorizontalTextAlignment(QStringLiteral("Center"));
    Indicator_.SetIsBusy(true);
}

QUrl WpsInitializeSensor::Layout() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/pages/WpsInitializeSensor.qml"));
}

void WpsInitializeSensor::OnAppearing()
{
    // A page can appear again later; the flag is cleared before the start so that one page runs
    // the set-up, and with it the registration, only once.
    if (!IsFirst)
        return;
    IsFirst = false;
    StartHandler(initSensor(macAddress, sensorName));
}

bool WpsInitializeSensor::OnBackButtonPressed()
{
    // True marks the key as handled, so it does nothing on this page.
    return true;
}

void WpsInitializeSensor::StartIndicator()
{
    Indicator_.SetIsBusy(true);
}

void WpsInitializeSensor::StopIndicator()
{
    Indicator_.SetIsBusy(false);
}

// The parameters are taken by value, so the coroutine keeps its own copies across suspensions;
// inside they hide the members of the same names.
QCoro::Task<> WpsInitializeSensor::initSensor(QString macAddress, QString sensorName)
{
    // C++ does not allow co_await inside a catch block, so the handler only records the text and
    // the alert is awaited after it.
    std::optional<QString> failure;
    try {
        failure = co_await Run(macAddress, sensorName);
    } catch (const std::exception& e) {
        // Whatever failed on the way (a cloud reply that cannot be read, a failed token renewal):
        // the sensor has to start over.
        App::DebugLog(QStringLiteral("initSensor/failed=") + QString::fromLatin1(typeid(e).name()));
        failure = AppResources::STR_ERR_CONNECTION_RETRY_AFTER_RESET();
        back_ = Back::Root;
    }
    if (failure)
        co_await Fail(*failure, back_);
}

QCoro::Task<std::optional<QString>> WpsInitializeSensor::Run(QString macAddress, QString sensorName)
{
    message_.SetText(AppResources::STR_WPS_SEARCH_SENSOR());
    auto comm = std::make_unique<QUELM>();
    const std::optional<GetCertResponse> certResponse = co_await SensorSetup::GetCert(macAddress);
    // A certificate the sensor cannot be given: nothing is broadcast or sent.
    if (!SensorSetup::IsUsable(certResponse))
        co_return AppResources::STR_ERR_GETTING_CERTIFICATE();

    StartIndicator();
    // A successful search leaves the sensor's address in comm, which therefore has to live until
    // the address is copied below.
    const bool found = co_await comm->ConfirmConnection(macAddress);
    if (!found)
        co_return AppResources::STR_WPS_ERROR();

    message_.SetText(AppResources::STR_WPS_TRANPORT_SENSOR());
    const QHostAddress address = comm->foundSensorIpAddress;
    bool ok = false;
    // An exception counts as a plain false here, so both kinds of failure leave through the same
    // exit.
    try {
        ok = co_await QUELM::InitializeTovrin2wSensor(macAddress, address, *certResponse);
    } catch (const std::exception& e) {
        App::DebugLog(QStringLiteral("InitializeTovrin2wSensor/failed=") +
                      QString::fromLatin1(typeid(e).name()));
        ok = false;
    }
    if (!ok)
        co_return AppResources::STR_ERR_CONNECTION_RETRY_AFTER_RESET();

    message_.SetText(AppResources::STR_WPS_INITIALIZE_SENSOR());
    const bool registered = co_await registerSensor(macAddress, *certResponse, sensorName);
    if (!registered) {
        // Run can return only the text, so the way back travels in this member; initSensor reads
        // it after Run has ended.
        back_ = Back::KeepDetail;
        co_return AppResources::STR_ERR_CONNECTION_RETRY_AFTER_RESET();
    }

    QString version;
    // The delay comes first, so the earliest check is 7 s after registration. An empty version
    // means asking again.
    for (int i = 0; i < MaxVersionChecks; ++i) {
        co_await Kit::Timing::Delay(VersionInterval);
        version = co_await GetSensorVersion(certResponse);
        if (!version.isEmpty())
            break;
    }
    if (version.isEmpty())
        co_return AppResources::STR_ERR_CONNECTION_RETRY_AFTER_RESET();

    const QString sensorId = certResponse->sensorId.value_or(QString());
    co_await SensorSetup::KeepNewSensor(sensorId);
    // Fail stops the indicator on the other paths; success does not pass through it.
    StopIndicator();
    co_await SensorSetup::ShowCompleteAndReturn(this);
    co_return std::nullopt;
}

QCoro::Task<> WpsInitializeSensor::Fail(QString text, Back back)
{
    StopIndicator();
    const QString title = AppResources::STR_ERR();
    const QString ok = AppResources::STR_OK();
    co_await DisplayAlert(title, text, ok);
    App* app = App::Current();
    if (!app)
        co_return;
    if (back == Back::KeepDetail)
        app->BackMainPage();
    else
        app->SetMainPage();
}

QCoro::Task<bool> WpsInitializeSensor::registerSensor(QString macaddress, GetCertResponse certResponse,
                                                      QString sensorName)
{
    const bool registered = co_await SensorSetup::Register(sensorName, macaddress, certResponse);
    co_return registered;
}

QCoro::Task<QString> WpsInitializeSensor::GetSensorVersion(std::optional<GetCertResponse> certResponse)
{
    const QString version = co_await SensorSetup::GetSensorVersion(certResponse);
    co_return version;
}

} // namespace Velmora
