// The overview's data path with 10 sensors against the local cloud on loopback (HTTPS):
//  1. building SensorDataList from a model that holds an hour of readings per sensor
//     (target: under 1 ms, median of many builds);
//  2. one full refresh (SensorDataPageViewModel::GetSensorDataNow: 10 current readings one after
//     another, then 10 last-hour loads at once) against the same 20 requests sent bare with a
//     QNetworkAccessManager of its own (target: at most 1.2 times the bare requests).
// The two sides of 2 run in alternating pairs (A B, B A, ...); the verdict is the median of the
// per-pair ratios. Verdicts only in an optimised build:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel --target
//   bench_datamodel build-rel/bench/datamodel/bench_datamodel [pairs]
#include "Await.h"
#include "Harness.h"

#include "kit/Application.h"
#include "kit/Config.h"
#include "kit/CredentialStore.h"
#include "kit/PropertyStore.h"
#include "services/AWSHelper.h"
#include "services/UserDataModel.h"
#include "viewmodels/SensorDataPageViewModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Velmora;

namespace {

constexpr int kSensors = 10;
const QString kPassword = QStringLiteral("Bench1234");

struct Summary {
    double median = 0, min = 0, max = 0;
};

Summary Summarise(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.at(values.size() / 2), values.first(), values.last()};
}

QString Line(const Summary& s, const char* unit, qsizetype n)
{
    return QStringLiteral("median %1 %4 (min %2, max %3, n=%5)")
        .arg(s.median, 0, 'f', 3)
        .arg(s.min, 0, 'f', 3)
        .arg(s.max, 0, 'f', 3)
        .arg(QLatin1String(unit))
        .arg(n);
}

// The 20 requests of a refresh, straight over Qt Network: bodies read, nothing converted.
class BareRefresh {
public:
    BareRefresh(const LocalCloudProcess& cloud, QStringList ids, QString idToken)
        : api_(cloud.address(QStringLiteral("api"))), ids_(std::move(ids)), token_(idToken.toLatin1())
    {
        ssl_ = QSslConfiguration::defaultConfiguration();
        ssl_.setCaCertificates(QSslCertificate::fromPath(cloud.address(QStringLiteral("ca"))));
    }

    bool operator()()
    {
        for (const QString& id : ids_)
            if (!Finish(nam_.get(Request(QStringLiteral("/data/%1/now?mode=").arg(id)))))
                return false;
        const QString start =
            QString::fromLatin1(QUrl::toPercentEncoding(CS::UserDataModel::Latest60minStart()));
        QList<QNetworkReply*> pending;
        for (const QString& id : ids_)
            pending.append(nam_.get(Request(QStringLiteral("/data/%1/day?start=%2&end=").arg(id, start))));
        bool ok = true;
        for (QNetworkReply* reply : pending)
            ok = Finish(reply) && ok;
        return ok;
    }

private:
    QNetworkRequest Request(const QString& path) const
    {
        QNetworkRequest r(QUrl(api_ + path));
        r.setSslConfiguration(ssl_);
        r.setRawHeader("Authorization", token_);
        return r;
    }
    static bool Finish(QNetworkReply* reply)
    {
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const bool ok =
            reply->error() == QNetworkReply::NoError && reply->readAll().contains("\"errorCode\":20000");
        reply->deleteLater();
        return ok;
    }

    QString api_;
    QStringList ids_;
    QByteArray token_;
    QSslConfiguration ssl_;
    QNetworkAccessManager nam_;
};

// The same 20 requests through the REST pipeline alone (typed replies, no data model): where the
// refresh's cost over the bare requests lies.
QCoro::Task<> PipelineRefresh(QStringList ids)
{
    const QString mode = QStringLiteral("");
    for (const QString& id : ids)
        co_await CS::AWSHelper::API::GetSensorDataNow(id, mode);
    const QString start = CS::UserDataModel::Latest60minStart();
    const QString end;
    std::vector<CS::AWSHelper::API::Result<ViewModel::DataClass::GetSensorDataDayResponse>> days;
    for (const QString& id : ids)
        days.push_back(CS::AWSHelper::API::GetSensorDataDay(id, start, end));
    for (auto& day : days)
        co_await std::move(day);
}

bool Optimised()
{
    return QByteArrayView(VELMORA_BUILD_TYPE) != QByteArrayView("Debug");
}

const char* Verdict(bool met)
{
    return !Optimised() ? "no verdict in a Debug build" : met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 21;

    LocalCloudProcess cloud;
    if (!cloud.start()) {
        std::fprintf(stderr, "bench_datamodel: the local cloud did not start\n");
        return 2;
    }
    const Reply seed = cloud.control("POST", QStringLiteral("/seed"),
                                     {{QStringLiteral("email"), QStringLiteral("bench@example.com")},
                                      {QStringLiteral("password"), kPassword},
                                      {QStringLiteral("sensors"), kSensors},
                                      {QStringLiteral("days"), 1}});
    QStringList ids;
    for (const QJsonValue& v : seed.json().value(QStringLiteral("sensors")).toArray())
        ids.append(v.toString());
    const QString user = seed.json().value(QStringLiteral("username")).toString();

    Kit::Config::Override(cloud.appConfig());
    QTemporaryDir dir;
    Kit::MemoryCredentialStore secrets;
    Kit::Application kit;
    kit.SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath(QStringLiteral("settings.conf"))),
                  &secrets);
    QCoro::waitFor(kit.Load());
    const auto signedIn = Testing::Await(CS::AWSHelper::SignInUser(user, QString(), kPassword));
    auto& model = CS::UserDataModel::Instance();
    const auto loaded = Testing::Await(model.GetSensors());
    if (ids.size() != kSensors || signedIn.Failed() || loaded.Failed() ||
        model.SensorList().size() != kSensors) {
        std::fprintf(stderr, "bench_datamodel: set-up failed: %s%s\n", qPrintable(signedIn.ErrorText()),
                     qPrintable(loaded.ErrorText()));
        return 2;
    }

    ViewModel::SensorDataPageViewModel vm;
    auto refresh = [&] {
        const auto done = Testing::Await(vm.GetSensorDataNow());
        return !done.Failed();
    };
    BareRefresh bare(cloud, ids, CS::AWSHelper::Tokens()->id_token());
    if (!refresh() || !bare()) { // also warms both sides up (connections, TLS sessions)
        std::fprintf(stderr, "bench_datamodel: a refresh failed\n");
        return 2;
    }
    int kept = 0;
    for (const auto& s : model.SensorList())
        kept += model.GetSelectedSensorDataDay(*s->sensorId)->Count();

    // 1. The cell list of 10 sensors, built from the loaded model.
    QList<double> builds;
    for (int i = 0; i < 201; ++i) {
        QElapsedTimer t;
        t.start();
        const auto cells = vm.SensorDataList();
        builds.append(t.nsecsElapsed() / 1e6);
        if (cells.size() != kSensors)
            return 2;
        vm.AllReload(); // the cells go as they would after a refresh
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const Summary build = Summarise(builds);

    // 2. Refresh against the bare requests, in alternating pairs.
    QList<double> ours, theirs, ratios;
    auto time = [](auto& work) {
        QElapsedTimer t;
        t.start();
        if (!work())
            return -1.0;
        return t.nsecsElapsed() / 1e6;
    };
    for (int i = 0; i < pairs; ++i) {
        double a = 0, b = 0;
        if (i % 2 == 0) {
            b = time(bare);
            a = time(refresh);
        } else {
            a = time(refresh);
            b = time(bare);
        }
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "bench_datamodel: a refresh failed\n");
            return 2;
        }
        ours.append(a);
        theirs.append(b);
        ratios.append(a / b);
    }
    const Summary ratio = Summarise(ratios);

    // For the reading of the figures only: the pipeline alone against the bare requests.
    auto pipeline = [&] { return !Testing::Await(PipelineRefresh(ids)).Failed(); };
    QList<double> piped, bare2, pipeRatios;
    for (int i = 0; i < pairs; ++i) {
        const double b = i % 2 == 0 ? time(bare) : 0;
        const double c = time(pipeline);
        const double b2 = i % 2 == 0 ? b : time(bare);
        if (b2 < 0 || c < 0)
            return 2;
        piped.append(c);
        bare2.append(b2);
        pipeRatios.append(c / b2);
    }

    const bool buildMet = build.median < 1.0;
    const bool ratioMet = ratio.median <= 1.2;
    std::printf("build type: %s; %d sensors, %d kept readings of the last hour in the model\n",
                VELMORA_BUILD_TYPE, kSensors, kept);
    std::printf("SensorDataList, 10 cells:         %s\n", qPrintable(Line(build, "ms", builds.size())));
    std::printf("refresh, GetSensorDataNow:        %s\n",
                qPrintable(Line(Summarise(ours), "ms", ours.size())));
    std::printf("refresh, the same requests bare:  %s\n",
                qPrintable(Line(Summarise(theirs), "ms", theirs.size())));
    std::printf("ratio refresh / bare, per pair:   %s\n", qPrintable(Line(ratio, "x", ratios.size())));
    std::printf("(the requests through AWSHelper::API alone: %s; / bare: %s)\n",
                qPrintable(Line(Summarise(piped), "ms", piped.size())),
                qPrintable(Line(Summarise(pipeRatios), "x", pipeRatios.size())));
    std::printf("targets: list build < 1 ms: %s; refresh <= 1.20 x bare: %s\n", Verdict(buildMet),
                Verdict(ratioMet));
    return !Optimised() || (buildMet && ratioMet) ? 0 : 1;
}
