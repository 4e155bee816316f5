#pragma once
// Reply bodies of the sensor endpoints for the data model and view model tests, written as the
// cloud writes them (member order kept), and a network that answers after a delay, for tests
// that look at how many requests are in flight.
#include "Await.h"
#include "RecordingNetwork.h"

#include "kit/Timing.h"
#include "services/AWSHelper.h"
#include "services/UserDataModel.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <tuple>

namespace Velmora::Testing {

struct SensorRow {
    QString id;
    QString name;
    qint64 registered = 0;
};

// {"errorCode":20000,"sensors":{...}} with the sensors in the given order.
inline QByteArray SensorsBody(const QList<SensorRow>& rows)
{
    QStringList members;
    for (const SensorRow& r : rows)
        members.append(QStringLiteral(R"("%1":{"name":"%2","sensorId":"%1","registered":%3})")
                           .arg(r.id, r.name)
                           .arg(r.registered));
    return QStringLiteral(R"({"errorCode":20000,"sensors":{%1}})")
        .arg(members.join(QLatin1Char(',')))
        .toUtf8();
}

inline QString ReadingJson(const QDateTime& time, int co2, double temperature = 25.0, double humidity = 50.0)
{
    return QStringLiteral(R"({"datetime":"%1","Temperature":%2,"Humidity":%3,"CO2":%4})")
        .arg(time.toUTC().toString(Qt::ISODate))
        .arg(temperature)
        .arg(humidity)
        .arg(co2);
}

// A now-reply with a reading, or with "sensor":null.
inline QByteArray NowBody(const QDateTime& time, int co2, double temperature = 25.0, double humidity = 50.0)
{
    return QStringLiteral(R"({"errorCode":20000,"sensor":%1})")
        .arg(ReadingJson(time, co2, temperature, humidity))
        .toUtf8();
}
inline QByteArray NowWithoutReading()
{
    return QByteArrayLiteral(R"({"errorCode":20000,"sensor":null})");
}

// A day reply: one reading a minute from `first`, with these CO2 values.
inline QByteArray DayBody(const QDateTime& first, const QList<int>& co2)
{
    QStringList data;
    for (qsizetype i = 0; i < co2.size(); ++i)
        data.append(ReadingJson(first.addSecs(60 * i), co2.at(i)));
    return QStringLiteral(R"({"errorCode":20000,"data":[%1]})").arg(data.join(QLatin1Char(','))).toUtf8();
}

// The model's sensors set directly, in this order.
inline void SetSensors(const QList<SensorRow>& rows)
{
    CS::SensorDictionary sensors;
    for (const SensorRow& r : rows) {
        auto record = std::make_shared<ViewModel::DataClass::SensorSettings>();
        record->sensorId = r.id;
        record->name = r.name;
        record->registered = r.registered;
        sensors.insert(r.id, record);
    }
    CS::UserDataModel::Instance().SetSensors(sensors);
}

// A reading as the model stores it.
inline ViewModel::DataClass::SensorDataPtr Reading(const QDateTime& time, int co2, double temperature = 25.0,
                                                   double humidity = 50.0, bool offline = false)
{
    auto r = ViewModel::Json::MakeObject<ViewModel::DataClass::SensorData>();
    r->setDatetime(time.toUTC().toString(Qt::ISODateWithMs));
    r->setCO2(co2);
    r->setTemperature(temperature);
    r->setHumidity(humidity);
    r->setIsOffline(offline);
    return r;
}

inline CannedReply Body(const QByteArray& body, int status = 200)
{
    CannedReply r;
    r.status = status;
    r.body = body;
    return r;
}

// Answers every request after the delay its answer names (on the time scale), counting the
// requests in flight. Installed over whatever sender was there; the sender is cleared at the end.
class PacedNetwork {
public:
    struct Answer {
        CannedReply reply;
        int delayMs = 0;
    };
    explicit PacedNetwork(std::function<Answer(const QString& path)> answer) : answer_(std::move(answer))
    {
        CS::AWSHelper::SetSender([this](CloudKit::HttpRequest r) { return Serve(this, std::move(r)); });
    }
    ~PacedNetwork() { CS::AWSHelper::SetSender(nullptr); }
    PacedNetwork(const PacedNetwork&) = delete;
    PacedNetwork& operator=(const PacedNetwork&) = delete;

    QStringList sent;     // request paths in the order they went out
    QStringList answered; // in the order they were answered
    int inFlight = 0;
    int maxInFlight = 0;

private:
    static QCoro::Task<CloudKit::HttpResponse> Serve(PacedNetwork* self, CloudKit::HttpRequest request)
    {
        const QString path = request.Url.path();
        self->sent.append(path);
        self->maxInFlight = std::max(self->maxInFlight, ++self->inFlight);
        const Answer answer = self->answer_(path);
        const std::chrono::milliseconds delay(answer.delayMs);
        co_await Kit::Timing::Delay(delay);
        --self->inFlight;
        self->answered.append(path);
        if (answer.reply.noReply)
            throw CloudKit::HttpRequestError(QNetworkReply::RemoteHostClosedError, QStringLiteral("paced"));
        CloudKit::HttpResponse r;
        r.StatusCode = answer.reply.status;
        r.Headers.append({QByteArrayLiteral("Content-Type"), answer.reply.contentType});
        r.Body = answer.reply.body;
        co_return r;
    }

    std::function<Answer(const QString& path)> answer_;
};

} // namespace Velmora::Testing
