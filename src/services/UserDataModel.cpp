#include "UserDataModel.h"

#include "AWSHelper.h"
#include "Uty.h"

#include "kit/Application.h"
#include "kit/DebugLog.h"
#include "kit/Timing.h"
#include "records/Json.h"
#include "texts/AppResources.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <vector>

namespace Velmora::CS {

using namespace ViewModel::DataClass;
using Resources::AppResources;
using ViewModel::Json::MakeObject;

namespace {

// Waits for every task, then fails with the first error in the tasks' order.
QCoro::Task<> AwaitAllInOrder(std::vector<QCoro::Task<>> tasks)
{
    std::exception_ptr first;
    for (auto& task : tasks) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

// The reading time as the wire carries it, with the fraction padded to seven digits.
QString IsoWithSevenDigits(const QDateTime& local)
{
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("0000") +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

UserDataModel& UserDataModel::Instance()
{
    static UserDataModel instance;
    return instance;
}

UserDataModel::UserDataModel()
{
    SetSensors({});
}

void UserDataModel::ResetForTests()
{
    latestFirmwareVersion = QString();
    latestFirmwareVersionTime = 0;
    latestFirmwareUpdateText = QString();
    _currentSensorId = QString();
    sensorList_ = {};
    SetSensors({});
    sensorDataNow_.clear();
    sensorDataDay_.clear();
    trends_.clear();
}

void UserDataModel::RequireId(const QString& sensorId)
{
    if (sensorId.isNull())
        throw std::invalid_argument("UserDataModel: no sensor id");
}

// ---- sensors ---------------------------------------------------------------------------------

void UserDataModel::SetSensors(SensorDictionary sensors)
{
    _sensors = std::move(sensors);
    SensorSettingsList list = _sensors.values();
    std::stable_sort(list.begin(), list.end(), [](const SensorSettingsPtr& a, const SensorSettingsPtr& b) {
        return a->registered < b->registered;
    });
    sensorList_ = std::move(list);
    emit SensorsChanged();
}

QCoro::Task<> UserDataModel::GetSensors()
{
    std::optional<GetSensorsResponse> reply = co_await AWSHelper::API::GetSensors();
    // A refusal or a failed request carries no `sensors`: the list the model has stays.
    if (!reply || !reply->sensors)
        co_return;
    SensorDictionary sensors;
    for (auto it = reply->sensors->cbegin(); it != reply->sensors->cend(); ++it)
        sensors.insert(it.key(), std::make_shared<SensorSettings>(it.value()));
    SetSensors(std::move(sensors));
}

QString UserDataModel::CurrentSensorId()
{
    const QString key = QString::fromLatin1(SettingsKey::CurrentSensorId);
    if (auto* app = Kit::Application::Current(); app && app->Properties().Contains(key))
        _currentSensorId = app->Properties().Value(key);
    if (_currentSensorId.isNull() && !sensorList_.isEmpty())
        _currentSensorId = sensorList_.first()->sensorId.value_or(QString());
    return _currentSensorId;
}

void UserDataModel::SetCurrentSensorId(const QString& sensorId)
{
    _currentSensorId = sensorId;
    const QString key = QString::fromLatin1(SettingsKey::CurrentSensorId);
    if (sensorId.isNull())
        Uty::RemoveParam(key);
    else
        Uty::StoreParam(key, sensorId);
}

SensorSettingsPtr UserDataModel::getSelectedSensor(const QString& sensorId) const
{
    RequireId(sensorId);
    return _sensors.value(sensorId);
}

SensorSettingsPtr UserDataModel::CurrentSensor() const
{
    return _currentSensorId.isNull() ? nullptr : _sensors.value(_currentSensorId);
}

void UserDataModel::AllSensorsClear()
{
    sensorDataDay_.clear();
    sensorDataNow_.clear();
    _sensors.clear();
    trends_.clear();
}

// ---- current readings ------------------------------------------------------------------------

QCoro::Task<> UserDataModel::GetSelectedSensorDataNowAll()
{
    const SensorSettingsList list = sensorList_; // a later GetSensors does not disturb the walk
    const QString mode = QStringLiteral("");
    for (const SensorSettingsPtr& sensor : list) {
        const QString sensorId = sensor->sensorId.value_or(QString());
        std::optional<GetSensorDataNowResponse> reply =
            co_await AWSHelper::API::GetSensorDataNow(sensorId, mode);
        if (reply && reply->sensor) {
            sensorDataNow_.insert(sensorId, reply->sensor);
            reply->sensor->setIsOffline(false);
            continue;
        }
        SensorDataPtr& kept = sensorDataNow_[sensorId];
        if (!kept)
            kept = MakeObject<SensorData>();
        kept->setIsOffline(true);
    }
}

SensorDataPtr UserDataModel::GetSelectedSensorDataNow(const QString& sensorId) const
{
    RequireId(sensorId);
    return sensorDataNow_.value(sensorId);
}

SensorDataPtr UserDataModel::CurrentSensorDataNow() const
{
    return _currentSensorId.isNull() ? nullptr : sensorDataNow_.value(_currentSensorId);
}

QCoro::Task<> UserDataModel::GetSensorDataNow()
{
    RequireId(_currentSensorId);
    const QString sensorId = _currentSensorId;
    co_await GetSelectedSensorDataNowApi(sensorId);
}

QCoro::Task<> UserDataModel::GetSelectedSensorDataNowApi(QString sensorId)
{
    RequireId(sensorId);
    const QString mode = QStringLiteral("");
    std::optional<GetSensorDataNowResponse> reply = co_await AWSHelper::API::GetSensorDataNow(sensorId, mode);
    if (!reply || !reply->sensor)
        co_return;
    sensorDataNow_.insert(sensorId, reply->sensor);
    reply->sensor->setIsOffline(false);
}

// ---- day readings and trends -----------------------------------------------------------------

QCoro::Task<> UserDataModel::GetSensorDataDaysLatest60min()
{
    std::vector<QCoro::Task<>> tasks;
    for (const SensorSettingsPtr& sensor : SensorSettingsList(sensorList_))
        tasks.push_back(GetSelectedSensorDataDayLatest60min(sensor->sensorId.value_or(QString())));
    co_await AwaitAllInOrder(std::move(tasks));
}

QString UserDataModel::Latest60minStart()
{
    return IsoWithSevenDigits(Kit::Clock::Now().addSecs(-60 * 60));
}

QString UserDataModel::SampleInto(SensorDataCollection& collection, const QList<SensorDataPtr>& data)
{
    collection.Clear();
    int counter = 0;
    int start = 0;
    int end = 0;
    for (const SensorDataPtr& reading : data) {
        if (counter % 10 == 0) {
            if (start == 0)
                start = reading->CO2();
            end = reading->CO2();
            collection.Append(reading);
            counter = 0;
        }
        ++counter;
    }
    if (collection.Count() < 2)
        return QStringLiteral("");
    const int change = end - start;
    if (change < 0)
        return AppResources::STR_FALLING();
    if (change == 0)
        return AppResources::STR_STABLE();
    return AppResources::STR_UPWARD();
}

QCoro::Task<> UserDataModel::GetSelectedSensorDataDayLatest60min(QString sensorId)
{
    RequireId(sensorId);
    const QString start = Latest60minStart();
    const QString end;
    std::optional<GetSensorDataDayResponse> reply =
        co_await AWSHelper::API::GetSensorDataDay(sensorId, start, end);
    if (!reply || !reply->data)
        co_return; // chart data and trend stay as they were
    const QList<SensorDataPtr>& data = *reply->data;
    const SensorDataCollectionPtr day = GetSelectedSensorDataDay(sensorId);
    // The previous load still covers the start of the new window: keep it.
    if (!day->isEmpty() && !data.isEmpty() && data.first()->Time() < day->Last()->Time())
        co_return;
    trends_.insert(sensorId, SampleInto(*day, data));
}

SensorDataCollectionPtr UserDataModel::GetSelectedSensorDataDay(const QString& sensorId)
{
    RequireId(sensorId);
    SensorDataCollectionPtr& day = sensorDataDay_[sensorId];
    if (!day)
        day = MakeObject<SensorDataCollection>();
    return day;
}

QString UserDataModel::GetSelectedTrend(const QString& sensorId)
{
    RequireId(sensorId);
    QString& trend = trends_[sensorId];
    if (trend.isNull())
        trend = QStringLiteral("");
    return trend;
}

SensorDataCollectionPtr UserDataModel::CurrentSensorDataDay()
{
    return GetSelectedSensorDataDay(_currentSensorId);
}

QCoro::Task<> UserDataModel::GetSensorDataDayLatest()
{
    const QString sensorId = _currentSensorId;
    const SensorDataCollectionPtr day = GetSelectedSensorDataDay(sensorId);
    const QString start = day->isEmpty() ? QString() : day->Last()->datetime();
    const QString end;
    std::optional<GetSensorDataDayResponse> reply =
        co_await AWSHelper::API::GetSensorDataDay(sensorId, start, end);
    if (!reply || !reply->data)
        co_return;
    const QList<SensorDataPtr>& data = *reply->data;
    if (!data.isEmpty() && !day->isEmpty() && data.first()->Time() < day->Last()->Time())
        co_return;
    for (const SensorDataPtr& reading : data)
        day->Append(reading);
}

QCoro::Task<> UserDataModel::GetSensorDataDayOlder()
{
    const QString sensorId = _currentSensorId;
    const SensorDataCollectionPtr day = GetSelectedSensorDataDay(sensorId);
    co_await OlderInto(sensorId, day);
}

QCoro::Task<> UserDataModel::GetSelectedSensorDataDayOlder(QString sensorId)
{
    RequireId(sensorId);
    const SensorDataCollectionPtr day = sensorDataDay_.value(sensorId);
    if (!day)
        throw std::out_of_range("GetSelectedSensorDataDayOlder: no day readings of this sensor");
    co_await OlderInto(sensorId, day);
}

QCoro::Task<> UserDataModel::OlderInto(QString sensorId, SensorDataCollectionPtr day)
{
    const bool wasEmpty = day->isEmpty();
    const QString start;
    const QString end = wasEmpty ? QString() : day->First()->datetime();
    std::optional<GetSensorDataDayResponse> reply =
        co_await AWSHelper::API::GetSensorDataDay(sensorId, start, end);
    if (!reply || !reply->data)
        co_return;
    const QList<SensorDataPtr>& data = *reply->data;
    if (wasEmpty || day->isEmpty()) {
        for (const SensorDataPtr& reading : data) {
            try {
                day->Append(reading);
            } catch (const std::exception& e) {
                Kit::DebugLog(QStringLiteral("GetSensorDataDayOlder/error=") + QString::fromUtf8(e.what()));
            }
        }
        co_return;
    }
    if (data.isEmpty() || !(data.last()->Time() < day->First()->Time()))
        co_return;
    for (qsizetype i = data.size() - 1; i >= 0; --i)
        day->Insert(0, data.at(i));
}

std::chrono::milliseconds UserDataModel::CurrentSensorDataDaySpan()
{
    return GetSelectedSensorDataDaySpan(_currentSensorId);
}

std::chrono::milliseconds UserDataModel::GetSelectedSensorDataDaySpan(const QString& sensorId)
{
    const SensorDataCollectionPtr day = GetSelectedSensorDataDay(sensorId);
    if (day->isEmpty())
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(day->First()->Time().msecsTo(day->Last()->Time()));
}

// ---- firmware --------------------------------------------------------------------------------

QCoro::Task<> UserDataModel::GetFwVersion()
{
    co_await GetLatestFwVersion();
    std::vector<QCoro::Task<>> tasks;
    for (const SensorSettingsPtr& sensor : SensorSettingsList(sensorList_))
        tasks.push_back(GetSelectedFwVersion(sensor->sensorId.value_or(QString())));
    co_await AwaitAllInOrder(std::move(tasks));
}

QCoro::Task<> UserDataModel::GetLatestFwVersion()
{
    std::optional<GetLatestFwVersionRequest> request = GetLatestFwVersionRequest{};
    request->model = QString::fromLatin1(FirmwareModel);
    std::optional<GetLatestFwVersionResponse> reply = co_await AWSHelper::API::GetLatestFwVersion(request);
    // A failed request says nothing about the newest firmware: keep what is known.
    if (!reply || !reply->version)
        co_return;
    latestFirmwareVersion = *reply->version;
    latestFirmwareVersionTime = reply->versionTime;
}

QCoro::Task<> UserDataModel::GetSelectedFwVersion(QString sensorId)
{
    const QString mode = QStringLiteral("");
    std::optional<GetSensorDataNowResponse> now = co_await AWSHelper::API::GetSensorDataNow(sensorId, mode);
    if (!now || !now->sensor)
        co_return; // offline: no version request
    std::optional<GetFwVersionResponse> reported = co_await AWSHelper::API::GetFwVersion(sensorId);
    if (!reported || !reported->version)
        co_return;
    // Without a newest version there is nothing to compare with; the sensor keeps its state.
    if (latestFirmwareVersion.isNull())
        co_return;
    SensorSettingsPtr record = _sensors.value(sensorId);
    if (!record)
        co_return; // left the list meanwhile
    record->firmwareVersionTime = reported->versionTime;
    record->doesNeedfirmwareUpdate = false;
    const QString version = *reported->version;
    if (latestFirmwareVersionTime > record->firmwareVersionTime) {
        const QString latest = latestFirmwareVersion;
        std::optional<GetFwUpdateTextResponse> notes = co_await AWSHelper::API::GetFwUpdateText(latest);
        latestFirmwareUpdateText = notes ? notes->updateText.value_or(QString()) : QString();
        record = _sensors.value(sensorId); // the list may have been reloaded meanwhile
        if (!record)
            co_return;
        record->firmwareVersionTime = reported->versionTime;
        record->doesNeedfirmwareUpdate = true;
        record->firmwareVersion = version + QStringLiteral("  ") + AppResources::STR_OLD_FW();
        co_return;
    }
    record->firmwareVersion = version + QStringLiteral("  ") + AppResources::STR_LATAST_FW();
}

void UserDataModel::SetFwupPage(bool isFwupPage)
{
    for (const SensorSettingsPtr& sensor : sensorList_) {
        if (const SensorSettingsPtr record = _sensors.value(sensor->sensorId.value_or(QString())))
            record->isFirmUp = isFwupPage;
    }
}

} // namespace Velmora::CS
