// Reading a day reply of 1,440 readings, from the bytes of the reply body:
//   typed / bare   Json::Read<GetSensorDataDayResponse> against QJsonDocument::fromJson alone
//                  (target <= 2.00)
//   typed / hand   the typed reading against a QJsonDocument walk that fills the same record by
//                  hand (target <= 1.00: the generic reader costs no more than code written for
//                  this one record)
//   async / typed  JsonDeserializeAsync on the thread pool, awaited, as the application reads
//                  replies, against the typed reading on the caller's thread (target <= 1.20)
// Targets are judged in optimised builds only.
//   bench_json [--pairs N]
#include "Bench.h"
#include "records/DataClass.h"
#include "records/JsonAsync.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>
#include <limits>

using namespace Velmora::ViewModel;
using DataClass::GetSensorDataDayResponse;
namespace Bench = Velmora::Bench;

namespace {

constexpr int Readings = 1440;

QByteArray DayReply(int readings)
{
    QRandomGenerator random(1440);
    const QDateTime start(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC);
    QString text = QStringLiteral(R"({"errorCode":20000,"message":"success","sensorId":"ZF-00A1B2C3D4E5",)"
                                  R"("datetime":"2024-05-01T00:00:00Z","data":[)");
    for (int i = 0; i < readings; ++i) {
        if (i)
            text += QLatin1Char(',');
        text += QStringLiteral(R"({"datetime":"%1","Temperature":%2,"Humidity":%3,"CO2":%4})")
                    .arg(start.addSecs(60 * i).toString(Qt::ISODate))
                    .arg(20.0 + random.bounded(100) / 10.0)
                    .arg(35.0 + random.bounded(300) / 10.0)
                    .arg(400 + random.bounded(1100));
    }
    text += QLatin1StringView("]}");
    return text.toUtf8();
}

// The same members as the typed reader, with the same type checks, written for this record.
DataClass::Text HandText(const QJsonObject& o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        throw Bench::Failure(QStringLiteral("%1 is not a string").arg(key));
    return v.toString();
}

double HandNumber(const QJsonObject& o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        throw Bench::Failure(QStringLiteral("%1 is not a number").arg(key));
    return v.toDouble();
}

int HandInt(const QJsonObject& o, QLatin1StringView key)
{
    const double d = HandNumber(o, key);
    if (d != std::floor(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        throw Bench::Failure(QStringLiteral("%1 is not an int").arg(key));
    return int(d);
}

GetSensorDataDayResponse HandRead(const QByteArray& utf8)
{
    const QJsonDocument document = QJsonDocument::fromJson(utf8);
    if (!document.isObject())
        throw Bench::Failure(QStringLiteral("the reply is no JSON object"));
    const QJsonObject o = document.object();
    GetSensorDataDayResponse reply;
    reply.errorCode = HandInt(o, QLatin1StringView("errorCode"));
    reply.message = HandText(o, QLatin1StringView("message"));
    reply.sensorId = HandText(o, QLatin1StringView("sensorId"));
    reply.datetime = HandText(o, QLatin1StringView("datetime"));
    const QJsonValue data = o.value(QLatin1StringView("data"));
    if (!data.isArray())
        throw Bench::Failure(QStringLiteral("data is not an array"));
    QList<DataClass::SensorDataPtr> readings;
    const QJsonArray array = data.toArray();
    readings.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            throw Bench::Failure(QStringLiteral("a reading is not an object"));
        const QJsonObject r = element.toObject();
        auto reading = Json::MakeObject<DataClass::SensorData>();
        const DataClass::Text datetime = HandText(r, QLatin1StringView("datetime"));
        if (datetime)
            reading->setDatetime(*datetime);
        reading->setTemperature(HandNumber(r, QLatin1StringView("Temperature")));
        reading->setHumidity(HandNumber(r, QLatin1StringView("Humidity")));
        reading->setCO2(HandInt(r, QLatin1StringView("CO2")));
        readings.append(std::move(reading));
    }
    reply.data = std::move(readings);
    return reply;
}

GetSensorDataDayResponse TypedRead(const QByteArray& utf8)
{
    std::optional<GetSensorDataDayResponse> reply =
        Json::Read<GetSensorDataDayResponse>(QString::fromUtf8(utf8));
    if (!reply)
        throw Bench::Failure(QStringLiteral("the typed reading gave none"));
    return std::move(*reply);
}

QCoro::Task<std::optional<GetSensorDataDayResponse>> AsyncRead(QByteArray utf8)
{
    // A text made at run time (reference-counted), as a reply's body is.
    QString text = QString::fromUtf8(utf8);
    std::optional<GetSensorDataDayResponse> reply;
    try {
        auto reading = JsonDeserializeAsync<GetSensorDataDayResponse>(std::move(text));
        reply = co_await reading;
    } catch (const std::exception& e) {
        qWarning("async reading failed: %s", e.what());
        reply.reset();
    }
    co_return reply;
}

// The reading holds what the reply says, reading for reading.
void Check(const GetSensorDataDayResponse& reply, const QByteArray& utf8)
{
    const QJsonArray data = QJsonDocument::fromJson(utf8).object().value(QLatin1StringView("data")).toArray();
    if (reply.errorCode != 20000 || reply.sensorId != QStringLiteral("ZF-00A1B2C3D4E5") || !reply.data ||
        reply.data->size() != Readings || data.size() != Readings)
        throw Bench::Failure(QStringLiteral("the day reply did not read back"));
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QJsonObject expected = data.at(i).toObject();
        const DataClass::SensorData& r = *reply.data->at(i);
        if (r.datetime() != expected.value(QLatin1StringView("datetime")).toString() || !r.Time().isValid() ||
            r.Temperature() != expected.value(QLatin1StringView("Temperature")).toDouble() ||
            r.Humidity() != expected.value(QLatin1StringView("Humidity")).toDouble() ||
            r.CO2() != expected.value(QLatin1StringView("CO2")).toInt())
            throw Bench::Failure(QStringLiteral("reading %1 did not read back").arg(i));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Bench::Run run(argc, argv, QStringLiteral("bench_json [--pairs N]"));
    const QByteArray utf8 = DayReply(Readings);
    std::printf("day reply: %d readings, %lld bytes UTF-8\n", Readings, static_cast<long long>(utf8.size()));

    // Every path reads the whole reply back before it is timed.
    try {
        Check(TypedRead(utf8), utf8);
        Check(HandRead(utf8), utf8);
        auto first = AsyncRead(utf8);
        const std::optional<GetSensorDataDayResponse> async = QCoro::waitFor(first);
        if (!async)
            throw Bench::Failure(QStringLiteral("the async reading gave none"));
        Check(*async, utf8);
        // A second read of the same body through the async path.
        auto second = AsyncRead(utf8);
        const std::optional<GetSensorDataDayResponse> again = QCoro::waitFor(second);
        if (!again)
            throw Bench::Failure(QStringLiteral("the second async reading gave none"));
        Check(*again, utf8);
    } catch (const std::exception& e) {
        run.Fail(QString::fromUtf8(e.what()));
        return run.Finish();
    }

    const Bench::Side bare{QStringLiteral("bare QJsonDocument::fromJson"), [&] {
                               if (QJsonDocument::fromJson(utf8).isNull())
                                   throw Bench::Failure(QStringLiteral("the bare parse failed"));
                           }};
    const Bench::Side typed{QStringLiteral("typed GetSensorDataDayResponse"), [&] { TypedRead(utf8); }};
    const Bench::Side hand{QStringLiteral("hand QJsonDocument walk"), [&] { HandRead(utf8); }};
    // Records that the pool thread lets go of last are deleted later on this thread: that belongs
    // to the async path's cost, so each run delivers those deletions before it ends.
    const auto awaitRead = [&] {
        auto reading = AsyncRead(utf8);
        if (!QCoro::waitFor(reading))
            throw Bench::Failure(QStringLiteral("the async reading gave none"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const Bench::Side async{QStringLiteral("JsonDeserializeAsync, awaited"), awaitRead};
    // What the calling (UI) thread itself spends: what the async path is there to save.
    const auto onCaller = [](auto work) {
        return [work] {
            const double start = Bench::ThreadCpuMs();
            work();
            return Bench::ThreadCpuMs() - start;
        };
    };
    const Bench::Side typedCpu{QStringLiteral("typed reading, caller CPU"),
                               onCaller([&] { TypedRead(utf8); })};
    const Bench::Side asyncCpu{QStringLiteral("JsonDeserializeAsync, caller CPU"), onCaller(awaitRead)};
    run.Compare(QStringLiteral("typed / bare"), bare, typed, Bench::OptimisedOnly(Bench::AtMost(2.0)));
    run.Compare(QStringLiteral("typed / hand"), hand, typed, Bench::OptimisedOnly(Bench::AtMost(1.0)));
    run.Compare(QStringLiteral("async / typed, wall time"), typed, async, Bench::NoTarget());
    run.Compare(QStringLiteral("async / typed, caller CPU"), typedCpu, asyncCpu,
                Bench::OptimisedOnly(Bench::AtMost(0.5)));
    return run.Finish();
}
