// The REST pipeline's own cost per request: an endpoint operation of AWSHelper::API (token check,
// query encoding, sending, reading the text, JSON conversion on the thread pool) against a bare
// QNetworkAccessManager GET of the same address with the same id token, whose body is only read,
// both from the same local cloud over HTTPS on loopback, in one run:
//   now / bare     GetSensorDataNow, a current reading                       (target <= 1.20)
//   hour / bare    GetSensorDataDay of the last 60 minutes, 60 readings      (target <= 1.20)
//   send / bare    the same request up to its reply text, without the conversion (target <= 1.20)
//   hour conversion, thread pool / caller's thread   the conversion alone (no target)
//   bare + pool hop / bare   the bare GET, then an empty job through the thread pool and back (no target)
//   bare + pool conversion / bare   the bare GET, then its reply converted on the thread pool: the
//                  least any pipeline that converts there can cost (no target)
//   hour / bare + pool conversion   the pipeline against that floor: its cost beyond it (no target)
// Targets are judged in optimised builds only.
//   bench_rest [--pairs N]
#include "Bench.h"
#include "Harness.h"

#include "kit/Config.h"
#include "services/AWSHelper.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QDateTime>
#include <QJsonArray>
#include <QNetworkReply>
#include <QSslConfiguration>

using namespace Velmora;
using CS::AWSHelper;
namespace Bench = Velmora::Bench;

namespace {

// The bare side: one GET, the whole body read; the reply must be the endpoint's success.
QCoro::Task<QByteArray> bareGet(QNetworkAccessManager* nam, QNetworkRequest request)
{
    QNetworkReply* reply = nam->get(request);
    co_await reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    if (status != 200 || !body.contains("\"errorCode\":20000"))
        throw Bench::Failure(QStringLiteral("the bare GET got HTTP %1").arg(status));
    co_return body;
}

template <class T>
T wait(QCoro::Task<T> task)
{
    // A failure comes back as a value: QCoro::waitFor never returns from a task that throws.
    auto guarded = [](QCoro::Task<T> t) -> QCoro::Task<std::pair<std::optional<T>, QString>> {
        try {
            T value = co_await std::move(t);
            co_return std::pair<std::optional<T>, QString>{std::move(value), QString()};
        } catch (const std::exception& e) {
            co_return std::pair<std::optional<T>, QString>{std::nullopt, QString::fromUtf8(e.what())};
        }
    };
    auto outcome = QCoro::waitFor(guarded(std::move(task)));
    if (!outcome.first)
        throw Bench::Failure(outcome.second);
    return std::move(*outcome.first);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Bench::Run run(argc, argv, QStringLiteral("bench_rest [--pairs N]"));

    LocalCloudProcess cloud;
    if (!cloud.start()) {
        run.Fail(QStringLiteral("the local cloud did not start"));
        return run.Finish();
    }
    const Reply seed = cloud.control("POST", QStringLiteral("/seed"),
                                     {{QStringLiteral("email"), QStringLiteral("bench@example.com")},
                                      {QStringLiteral("password"), QStringLiteral("Bench1234")},
                                      {QStringLiteral("sensors"), 1},
                                      {QStringLiteral("days"), 1}});
    const QString sensor = seed.json().value(QStringLiteral("sensors")).toArray().at(0).toString();
    const ::Tokens issued = cloud.signIn(QStringLiteral("benchexample.com"), QStringLiteral("Bench1234"));
    if (sensor.isEmpty() || issued.id.isEmpty()) {
        run.Fail(QStringLiteral("the local cloud gave no account"));
        return run.Finish();
    }

    Kit::Config::Override(cloud.appConfig());
    auto tokens = std::make_shared<CS::Tokens>();
    tokens->set_id_token(issued.id);
    tokens->set_access_token(issued.access);
    tokens->set_refresh_token(issued.refresh);
    AWSHelper::SetTokens(tokens); // valid for an hour: the check runs and renews nothing

    QNetworkAccessManager nam;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(QSslCertificate::fromPath(cloud.address(QStringLiteral("ca"))));
    const auto bare = [&](const QString& pathAndQuery) {
        QNetworkRequest request(QUrl(AWSHelper::ZEFRAHOST() + pathAndQuery));
        request.setSslConfiguration(ssl);
        request.setRawHeader("Authorization", issued.id.toLatin1());
        return request;
    };

    // The last 60 minutes, in the form the data model asks for them.
    const QDateTime end = QDateTime::currentDateTimeUtc();
    const QString endText = end.toString(Qt::ISODate);
    const QString startText = end.addSecs(-3600).toString(Qt::ISODate);
    const QNetworkRequest nowRequest = bare("/data/" + sensor + "/now?mode=");
    const QNetworkRequest hourRequest =
        bare("/data/" + sensor + "/day?start=" + AWSHelper::EncodeQuery({{"s", startText}}).mid(2) +
             "&end=" + AWSHelper::EncodeQuery({{"e", endText}}).mid(2));

    // A pair takes a few tens of milliseconds and single pairs scatter by a third: 101 pairs keep
    // the median from moving between runs by more than a few hundredths.
    Bench::Options options;
    options.pairs = 101;
    options.repeat = 20;
    options.warmupPairs = 2;
    const Bench::Target target = Bench::OptimisedOnly(Bench::AtMost(1.2));

    run.Compare("now / bare", {"bare", [&] { wait(bareGet(&nam, nowRequest)); }},
                {"pipeline",
                 [&] {
                     const auto reply = wait(AWSHelper::API::GetSensorDataNow(sensor, QString("")));
                     if (!reply || !reply->IsSuccess() || !reply->sensor)
                         throw Bench::Failure(QStringLiteral("GetSensorDataNow gave no reading"));
                 }},
                target, options);

    const Bench::Side bareHour{"bare", [&] { wait(bareGet(&nam, hourRequest)); }};
    const Bench::Side pipelineHour{
        "pipeline", [&] {
            const auto reply = wait(AWSHelper::API::GetSensorDataDay(sensor, startText, endText));
            if (!reply || !reply->IsSuccess() || !reply->data || reply->data->size() < 50)
                throw Bench::Failure(QStringLiteral("GetSensorDataDay gave no hour of readings"));
        }};
    run.Compare("hour / bare", bareHour, pipelineHour, target, options);

    // Where the time goes: the pipeline up to the reply text (token check, encoding, the shared
    // client, reading the text), and the conversion of the hour's reply on its own.
    run.Compare("send / bare", bareHour,
                {"send",
                 [&] {
                     const CS::QueryParams query{{QStringLiteral("start"), startText},
                                                 {QStringLiteral("end"), endText}};
                     wait(
                         AWSHelper::SendApiRequestAsync("GET", "/data/" + sensor + "/day", QString(), query));
                 }},
                target, options);
    const CS::QueryParams hourQuery{{QStringLiteral("start"), startText}, {QStringLiteral("end"), endText}};
    const QString hourText =
        wait(AWSHelper::SendApiRequestAsync("GET", "/data/" + sensor + "/day", QString(), hourQuery));
    using DayReply = ViewModel::DataClass::GetSensorDataDayResponse;
    run.Compare("hour conversion, thread pool / caller's thread",
                {"caller", [&] { ViewModel::Json::Read<DayReply>(hourText); }},
                {"pool", [&] { wait(ViewModel::JsonDeserializeAsync<DayReply>(hourText)); }},
                Bench::NoTarget(), options);

    // The floor under "hour / bare": what the thread pool alone adds to a request. A pool thread
    // that has idled through a request's round trip wakes far slower than one called back to back,
    // and the records it builds are then read and freed on another core.
    run.Compare("bare + pool hop / bare", bareHour,
                {"bare + hop",
                 [&] {
                     wait(bareGet(&nam, hourRequest));
                     wait(ViewModel::Json::Detail::OnThreadPool<int>([] { return 0; }));
                 }},
                Bench::NoTarget(), options);
    const Bench::Side floorHour{"bare + conversion", [&] {
                                    const QString text = QString::fromUtf8(wait(bareGet(&nam, hourRequest)));
                                    const auto reply = wait(ViewModel::JsonDeserializeAsync<DayReply>(text));
                                    if (!reply || !reply->data || reply->data->size() < 50)
                                        throw Bench::Failure(
                                            QStringLiteral("the hour's reply gave no readings"));
                                }};
    run.Compare("bare + pool conversion / bare", bareHour, floorHour, Bench::NoTarget(), options);
    run.Compare("hour / bare + pool conversion", floorHour, pipelineHour, Bench::NoTarget(), options);

    AWSHelper::ResetForTests();
    return run.Finish();
}
