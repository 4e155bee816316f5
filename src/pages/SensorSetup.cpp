#include "SensorSetup.h"
#include "App.h"
#include "PageHelpers.h"

#include "kit/Page.h"
#include "services/AWSHelper.h"
#include "services/QUELM.h"
#include "services/UserDataModel.h"
#include "services/Uty.h"
#include "texts/AppResources.h"

namespace Velmora {

using CS::AWSHelper;
using CS::Uty;
using Resources::AppResources;

namespace {

bool present(const ViewModel::DataClass::Text& text)
{
    return text && !text->isEmpty();
}

QString what(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

QCoro::Task<std::optional<SensorSetup::GetCertResponse>> SensorSetup::GetCert(QString mac)
{
    try {
        std::optional<GetCertResponse> reply = co_await AWSHelper::API::GetCert(mac);
        co_return reply;
    } catch (const std::exception& e) {
        App::DebugLog(QStringLiteral("GetCert/failed=") + what(e));
    }
    co_return std::nullopt;
}

bool SensorSetup::IsUsable(const std::optional<GetCertResponse>& cert)
{
    if (!cert || !present(cert->certificateId) || !present(cert->certificatePem) ||
        !present(cert->privateKey) || !present(cert->sensorId))
        return false;
    try {
        // Decoded exactly as provisioning will: a text that fails here would fail there, after
        // the PC has left its network.
        (void)CS::QUELM::CreateSetCertCmd(*cert->certificatePem, 2);
        (void)CS::QUELM::CreateSetCertCmd(*cert->privateKey, 3);
    } catch (const std::exception& e) {
        App::DebugLog(QStringLiteral("GetCert/undecodable=") + what(e));
        return false;
    }
    return true;
}

SensorSetup::PostSensorSettingsRequest
SensorSetup::RegistrationRequest(const QString& name, const QString& mac, const GetCertResponse& cert)
{
    PostSensorSettingsRequest request;
    request.name = name;
    request.sensorId = cert.sensorId;
    request.mac = mac;
    request.snsEndpointArn = Uty::LoadParam(QString::fromLatin1(Uty::SNS_ENDPOINT_ARN), QStringLiteral(""));
    request.certificateId = cert.certificateId;
    request.interval = 1;
    request.times = 5;
    request.state = 1;
    return request;
}

QCoro::Task<bool> SensorSetup::Register(QString name, QString mac, GetCertResponse cert)
{
    const QString sensorId = cert.sensorId.value_or(QString());
    try {
        const std::optional<PostSensorSettingsRequest> request = RegistrationRequest(name, mac, cert);
        const std::optional<ViewModel::DataClass::CommonResponse> reply =
            co_await AWSHelper::API::PostSensorSettings(request);
        if (reply && reply->IsSuccess())
            co_return true;
        App::DebugLog(QStringLiteral("PostSensorSettings/errorCode=") +
                      QString::number(reply ? reply->errorCode : 0));
    } catch (const std::exception& e) {
        App::DebugLog(QStringLiteral("PostSensorSettings/failed=") + what(e));
    }
    // Refused or unanswered: registered all the same when the account lists the sensor.
    try {
        const std::optional<ViewModel::DataClass::GetSensorsResponse> list =
            co_await AWSHelper::API::GetSensors();
        const bool listed = list && list->sensors && list->sensors->contains(sensorId);
        App::DebugLog(QStringLiteral("PostSensorSettings/listed=") + (listed ? "true" : "false"));
        co_return listed;
    } catch (const std::exception& e) {
        App::DebugLog(QStringLiteral("GetSensors/failed=") + what(e));
    }
    co_return false;
}

QCoro::Task<QString> SensorSetup::GetSensorVersion(std::optional<GetCertResponse> cert)
{
    if (!cert || !present(cert->sensorId))
        co_return QStringLiteral("");
    try {
        const std::optional<ViewModel::DataClass::GetFwVersionResponse> reply =
            co_await AWSHelper::API::GetFwVersion(*cert->sensorId);
        if (reply && reply->version)
            co_return *reply->version;
    } catch (const std::exception& e) {
        App::DebugLog(QStringLiteral("GetFwVersion/failed=") + what(e));
    }
    co_return QStringLiteral("");
}

QCoro::Task<> SensorSetup::KeepNewSensor(QString sensorId)
{
    co_await CS::UserDataModel::Instance().GetSensors();
    CS::UserDataModel::Instance().SetCurrentSensorId(sensorId);
    Uty::RemoveParam(QString::fromLatin1(CS::SettingsKey::LastMac));
    Uty::RemoveParam(QString::fromLatin1(CS::SettingsKey::LastName));
    co_await SaveSettings();
}

QCoro::Task<> SensorSetup::ShowCompleteAndReturn(Kit::Page* page)
{
    const QString title = AppResources::STR_SENSOR_CONNECTION_COMPLETE_TITLE();
    const QString message = AppResources::STR_SENSOR_MOVE_TO_TOP();
    const QString ok = AppResources::STR_OK();
    co_await page->DisplayAlert(title, message, ok);
    if (App* app = App::Current()) {
        app->ReloadFlyoutPage();
        app->SetMainPage();
    }
}

QCoro::Task<> SensorSetup::SaveSettings()
{
    static constexpr char operation[] = "SaveSettings";
    co_await SaveStoresQuietly(operation);
}

} // namespace Velmora
