// The local cloud under the load of the application's overview, over HTTPS on loopback:
//   start: new / existing data folder   process start to its "ready" line; the start on a new folder
//                                       (database, CA, certificates made) must stay under 1000 ms
//   refresh / lightest endpoint         one overview refresh of 10 sensors (10 current readings one
//                                       after another, then 10 one-hour day queries at once) against
//                                       the same pattern of requests to GET /version/app, which
//                                       checks no token and reads no database (target <= 5.00);
//                                       the refresh itself must stay under 50 ms
// Every reply is checked: its status, errorCode 20000, a current reading per sensor, and exactly
// the 60 readings of the hour asked for.
//   bench_localcloud [--pairs N]
#include "Bench.h"
#include "Harness.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <memory>

namespace Bench = Velmora::Bench;

namespace {

constexpr int Sensors = 10;
constexpr int HourReadings = 60;

// The reply's JSON object once it has come; a failure unless it is a 200 with errorCode 20000.
QJsonObject Body(QNetworkReply* pending)
{
    const std::unique_ptr<QNetworkReply> reply(pending);
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
    if (reply->error() != QNetworkReply::NoError || body.value(QStringLiteral("errorCode")).toInt() != 20000)
        throw Bench::Failure(QStringLiteral("%1: %2 %3")
                                 .arg(reply->url().path(), reply->errorString(),
                                      QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))));
    return body;
}

class Client {
public:
    Client(const LocalCloudProcess& cloud, const QString& idToken)
        : api_(cloud.address(QStringLiteral("api"))), token_(idToken.toLatin1())
    {
        ssl_ = QSslConfiguration::defaultConfiguration();
        ssl_.setCaCertificates(QSslCertificate::fromPath(cloud.address(QStringLiteral("ca"))));
    }

    QNetworkReply* Get(const QString& path)
    {
        QNetworkRequest request(QUrl(api_ + path));
        request.setSslConfiguration(ssl_);
        request.setRawHeader("Authorization", token_);
        return nam_.get(request);
    }

private:
    QString api_;
    QByteArray token_;
    QSslConfiguration ssl_;
    QNetworkAccessManager nam_;
};

// The application's form of a time in a query (the device's zone, seven fraction digits).
QString QueryTime(const QDateTime& utc)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(
        utc.toOffsetFromUtc(9 * 3600).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'0000+09:00'"))));
}

Bench::Launch CloudStart(const QString& dataDir)
{
    Bench::Launch launch;
    launch.program = QStringLiteral(VELMORA_LOCALCLOUD);
    launch.arguments = {QStringLiteral("--data-dir"), dataDir, QStringLiteral("--port"), QStringLiteral("0")};
    launch.readyLine = "ready";
    launch.exitsByItself = false;
    return launch;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Bench::Run run(argc, argv, QStringLiteral("bench_localcloud [--pairs N]"));

    // Start-up. The existing folder is made once by a first start.
    QTemporaryDir folders;
    const QString existing = folders.filePath(QStringLiteral("existing"));
    {
        LocalCloudProcess first;
        if (!first.start(existing)) {
            run.Fail(QStringLiteral("the local cloud did not start"));
            return run.Finish();
        }
        first.stop();
    }
    int fresh = 0;
    const Bench::Side onExisting{QStringLiteral("start, existing data folder"), CloudStart(existing)};
    const Bench::Side onNew{QStringLiteral("start, new data folder"), [&] {
                                return Bench::TimeToLine(
                                    CloudStart(folders.filePath(QStringLiteral("new-%1").arg(++fresh))));
                            }};
    const Bench::Comparison start = run.Compare(QStringLiteral("start: new / existing data folder"),
                                                onExisting, onNew, Bench::NoTarget(), {.pairs = 7});
    if (start.verdict != Bench::Verdict::Failed)
        run.Check(QStringLiteral("start, new data folder (median)"), start.bSummary.median,
                  QStringLiteral("ms"), Bench::AtMost(1000));

    // An account with 10 sensors and a week of readings.
    LocalCloudProcess cloud;
    if (!cloud.start()) {
        run.Fail(QStringLiteral("the local cloud did not start"));
        return run.Finish();
    }
    const Reply seed = cloud.control("POST", QStringLiteral("/seed"),
                                     {{QStringLiteral("email"), QStringLiteral("bench@example.com")},
                                      {QStringLiteral("password"), QStringLiteral("Bench1234")},
                                      {QStringLiteral("sensors"), Sensors}});
    QStringList ids;
    for (const QJsonValue& v : seed.json().value(QStringLiteral("sensors")).toArray())
        ids.append(v.toString());
    const Tokens tokens = cloud.signIn(QStringLiteral("benchexample.com"), QStringLiteral("Bench1234"));
    const QDateTime now = QDateTime::fromString(
        cloud.control("GET", QStringLiteral("/health")).json().value(QStringLiteral("now")).toString(),
        Qt::ISODateWithMs);
    if (ids.size() != Sensors || tokens.id.isEmpty() || !now.isValid()) {
        run.Fail(QStringLiteral("the account was not set up"));
        return run.Finish();
    }
    // A past hour of the server's clock, between whole minutes: exactly 60 readings.
    QDateTime minute = now.toUTC();
    minute.setTime(QTime(minute.time().hour(), minute.time().minute()));
    const QDateTime from = minute.addSecs(-3600 - 30);
    const QString hour =
        QStringLiteral("start=%1&end=%2").arg(QueryTime(from), QueryTime(from.addSecs(3600)));

    Client client(cloud, tokens.id);
    const auto refresh = [&] {
        for (const QString& id : ids) {
            const QJsonObject body = Body(client.Get(QStringLiteral("/data/%1/now?mode=").arg(id)));
            if (!body.value(QStringLiteral("sensor")).toObject().contains(QStringLiteral("CO2")))
                throw Bench::Failure(QStringLiteral("%1 has no current reading").arg(id));
        }
        QList<QNetworkReply*> pending;
        for (const QString& id : ids)
            pending.append(client.Get(QStringLiteral("/data/%1/day?%2").arg(id, hour)));
        for (QNetworkReply* reply : pending) {
            const qsizetype readings = Body(reply).value(QStringLiteral("data")).toArray().size();
            if (readings != HourReadings)
                throw Bench::Failure(
                    QStringLiteral("%1 readings for an hour, not %2").arg(readings).arg(HourReadings));
        }
    };
    const auto lightest = [&] {
        const auto check = [](const QJsonObject& body) {
            if (!body.value(QStringLiteral("version")).isString())
                throw Bench::Failure(QStringLiteral("/version/app gave no version"));
        };
        for (int i = 0; i < Sensors; ++i)
            check(Body(client.Get(QStringLiteral("/version/app"))));
        QList<QNetworkReply*> pending;
        for (int i = 0; i < Sensors; ++i)
            pending.append(client.Get(QStringLiteral("/version/app")));
        for (QNetworkReply* reply : pending)
            check(Body(reply));
    };

    const Bench::Side first{QStringLiteral("first"), refresh};
    try {
        run.Check(QStringLiteral("first refresh (new TLS connections)"), first.sample(), QStringLiteral("ms"),
                  Bench::NoTarget());
    } catch (const std::exception& e) {
        run.Fail(QString::fromUtf8(e.what()));
        return run.Finish();
    }
    const Bench::Comparison r = run.Compare(
        QStringLiteral("refresh / lightest endpoint"),
        {QStringLiteral("10 + 10 x GET /version/app"), lightest},
        {QStringLiteral("refresh: 10 x /now, then 10 x /day at once"), refresh}, Bench::AtMost(5.0));
    if (r.verdict != Bench::Verdict::Failed)
        run.Check(QStringLiteral("refresh of 10 sensors (median)"), r.bSummary.median, QStringLiteral("ms"),
                  Bench::AtMost(50));
    return run.Finish();
}
