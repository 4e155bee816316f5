// The 22 endpoint operations: each forms its path and its query or body and hands them to the
// entry point of its method.
#include "AWSHelper.h"

namespace Velmora::CS {

using namespace ViewModel::DataClass;
using ViewModel::JsonSerializeAsync;
using API = AWSHelper::API;

namespace {

QString sensorPath(const QString& sensorId, const char* rest = "")
{
    return QStringLiteral("/sensors/") + AWSHelper::SensorPathSegment(sensorId) + QLatin1String(rest);
}

// No query (named: no temporary may stand inside a co_await expression).
const QueryParams noQuery;

QString dataPath(const QString& sensorId, const char* rest)
{
    return QStringLiteral("/data/") + AWSHelper::SensorPathSegment(sensorId) + QLatin1String(rest);
}

template <class Request>
QCoro::Task<std::optional<CommonResponse>> post(QString path, std::optional<Request> request)
{
    const QString body = co_await JsonSerializeAsync(std::move(request));
    std::optional<CommonResponse> reply = co_await AWSHelper::PostApiRequestAsync<CommonResponse>(path, body);
    co_return reply;
}

} // namespace

// ---- sensors ----

API::Result<GetSensorsResponse> API::GetSensors()
{
    return GetApiRequestAsync<GetSensorsResponse>(QStringLiteral("/sensors"), {});
}

API::Result<CommonResponse> API::PostSensorSettings(std::optional<PostSensorSettingsRequest> request)
{
    return post(QStringLiteral("/sensors"), std::move(request));
}

API::Result<CommonResponse> API::PatchSensorSettings(QString sensorId,
                                                     std::optional<PatchSensorSettingsRequest> request)
{
    const QString path = sensorPath(sensorId);
    const QString body = co_await JsonSerializeAsync(std::move(request));
    std::optional<CommonResponse> reply = co_await PatchApiRequestAsync<CommonResponse>(path, body);
    co_return reply;
}

API::Result<CommonResponse> API::DeleteSensor(QString sensorId)
{
    const QString path = sensorPath(sensorId);
    std::optional<CommonResponse> reply = co_await DeleteApiRequestAsync<CommonResponse>(path, noQuery);
    co_return reply;
}

API::Result<CommonResponse> API::PostUpdateSensor(QString sensorId,
                                                  std::optional<PostUpdateSensorRequest> request)
{
    const QString path = sensorPath(sensorId, "/update");
    std::optional<CommonResponse> reply = co_await post(path, std::move(request));
    co_return reply;
}

API::Result<GetCertResponse> API::GetCert(QString mac)
{
    const QueryParams query{{QStringLiteral("mac"), mac}};
    return GetApiRequestAsync<GetCertResponse>(QStringLiteral("/sensors/cert"), query);
}

// ---- readings ----

API::Result<GetSensorDataNowResponse> API::GetSensorDataNow(QString sensorId, QString force)
{
    const QString path = dataPath(sensorId, "/now");
    const QueryParams query{{QStringLiteral("mode"), force}};
    std::optional<GetSensorDataNowResponse> reply =
        co_await GetApiRequestAsync<GetSensorDataNowResponse>(path, query);
    co_return reply;
}

API::Result<GetSensorDataDayResponse> API::GetSensorDataDay(QString sensorId, QString start, QString end)
{
    const QString path = dataPath(sensorId, "/day");
    const QueryParams query{{QStringLiteral("start"), start}, {QStringLiteral("end"), end}};
    std::optional<GetSensorDataDayResponse> reply =
        co_await GetApiRequestAsync<GetSensorDataDayResponse>(path, query);
    co_return reply;
}

API::Result<GetCsvDataDayResponse> API::GetCsvDataDay(QString sensorId, QString start, QString end)
{
    const QString path = dataPath(sensorId, "/day/csv");
    const QueryParams query{{QStringLiteral("start"), start}, {QStringLiteral("end"), end}};
    std::optional<GetCsvDataDayResponse> reply =
        co_await GetApiRequestAsync<GetCsvDataDayResponse>(path, query);
    co_return reply;
}

// ---- firmware and application versions ----

API::Result<GetLatestFwVersionResponse>
API::GetLatestFwVersion(std::optional<GetLatestFwVersionRequest> latestFwRequest)
{
    if (!latestFwRequest)
        throw std::invalid_argument("GetLatestFwVersion: no request");
    const QueryParams query{{QStringLiteral("model"), latestFwRequest->model.value_or(QString())}};
    const QString path = QStringLiteral("/version/sensors");
    std::optional<GetLatestFwVersionResponse> reply =
        co_await GetApiRequestAsync<GetLatestFwVersionResponse>(path, query);
    co_return reply;
}

API::Result<GetFwVersionResponse> API::GetFwVersion(QString sensorId)
{
    const QString path = QStringLiteral("/version/sensors/") + AWSHelper::SensorPathSegment(sensorId);
    std::optional<GetFwVersionResponse> reply =
        co_await GetApiRequestAsync<GetFwVersionResponse>(path, noQuery);
    co_return reply;
}

API::Result<GetFwUpdateTextResponse> API::GetFwUpdateText(QString version)
{
    const QueryParams query{{QStringLiteral("ver"), version}};
    return GetApiRequestAsync<GetFwUpdateTextResponse>(QStringLiteral("/version/sensors/text"), query);
}

API::Result<GetLatestAppVersionResponse> API::GetLatestAppVersion()
{
    return GetApiRequestAsync<GetLatestAppVersionResponse>(QStringLiteral("/version/app"), {});
}

// ---- mailing lists and users ----

API::Result<GetMailAddressResponse> API::GetMailAddressUser()
{
    return GetApiRequestAsync<GetMailAddressResponse>(QStringLiteral("/user/mailingList"), {});
}

API::Result<CommonResponse> API::PostAddMailAddressUser(std::optional<PostAddMailAddressRequest> request)
{
    return post(QStringLiteral("/user/mailingList"), std::move(request));
}

API::Result<CommonResponse> API::DeleteMailAddressUser()
{
    return DeleteApiRequestAsync<CommonResponse>(QStringLiteral("/user/mailingList"), {});
}

API::Result<CommonResponse>
API::PostConfirmMailAddressUser(std::optional<PostConfirmMailAddressRequest> request)
{
    return post(QStringLiteral("/user/mailingList/confirmation"), std::move(request));
}

API::Result<GetMailAddressResponse> API::GetMailAddressSensor(QString sensorId)
{
    const QString path = sensorPath(sensorId, "/mailingList");
    std::optional<GetMailAddressResponse> reply =
        co_await GetApiRequestAsync<GetMailAddressResponse>(path, noQuery);
    co_return reply;
}

API::Result<CommonResponse> API::PostAddMailAddressSensor(QString sensorId,
                                                          std::optional<PostAddMailAddressRequest> request)
{
    const QString path = sensorPath(sensorId, "/mailingList");
    std::optional<CommonResponse> reply = co_await post(path, std::move(request));
    co_return reply;
}

API::Result<CommonResponse> API::DeleteMailAddressSensor(QString sensorId)
{
    const QString path = sensorPath(sensorId, "/mailingList");
    std::optional<CommonResponse> reply = co_await DeleteApiRequestAsync<CommonResponse>(path, noQuery);
    co_return reply;
}

API::Result<CommonResponse> API::PostMoveUser(std::optional<PostMoveUserRequest> request)
{
    return post(QStringLiteral("/user/change"), std::move(request));
}

API::Result<CommonResponse> API::PostCopyUser(std::optional<PostCopyUserRequest> request)
{
    return post(QStringLiteral("/user/copy"), std::move(request));
}

} // namespace Velmora::CS
