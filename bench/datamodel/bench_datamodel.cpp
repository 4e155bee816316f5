// The overview's data path with 10 sensors against the local cloud on loopback (HTTPS):
//   SensorDataList                  building the 10 cells from a model that holds an hour of
//                                   readings per sensor (median of 201 builds; target < 1 ms)
//   refresh / bare requests         one full refresh (SensorDataPageViewModel::GetSensorDataNow: 10
//                                   current readings one after another, then 10 last-hour loads at
//                                   once) against the same 20 requests sent bare with a
//                                   QNetworkAccessManager of its own (target <= 1.20)
//   pipeline alone / bare requests  the same requests through AWSHelper::API without the data
//                                   model, for reading the figures (no target)
//   bench_datamodel [--pairs N]  (verdicts in an optimised build only, see CMakeLists.txt)
#include "Bench.h"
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
#include <exception>
#include <memory>
#include <vector>

using namespace Velmora;
using API = CS::AWSHelper::API;

namespace {

constexpr int Sensors = 10;
const QString Password = QStringLiteral("Bench1234");

// The 20 requests of a refresh, straight over Qt Network: bodies read and checked for success,
// nothing converted.
class BareRefresh {
public:
    BareRefresh(const LocalCloudProcess& cloud, QStringList ids, const QString& idToken)
        : api_(cloud.address(QStringLiteral("api"))), ids_(std::move(ids)), token_(idToken.toLatin1())
    {
        ssl_ = QSslConfiguration::defaultConfiguration();
        ssl_.setCaCertificates(QSslCertificate::fromPath(cloud.address(QStringLiteral("ca"))));
    }

    void operator()()
    {
        for (const QString& id : ids_)
            Finish(nam_.get(Request(QStringLiteral("/data/%1/now?mode=").arg(id))));
        const QString start =
            QString::fromLatin1(QUrl::toPercentEncoding(CS::UserDataModel::Latest60minStart()));
        QList<QNetworkReply*> pending;
        for (const QString& id : ids_)
            pending.append(nam_.get(Request(QStringLiteral("/data/%1/day?start=%2&end=").arg(id, start))));
        for (QNetworkReply* reply : pending)
            Finish(reply);
    }

private:
    QNetworkRequest Request(const QString& path) const
    {
        QNetworkRequest r(QUrl(api_ + path));
        r.setSslConfiguration(ssl_);
        r.setRawHeader("Authorization", token_);
        return r;
    }
    static void Finish(QNetworkReply* pending)
    {
        const std::unique_ptr<QNetworkReply> reply(pending);
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (reply->error() != QNetworkReply::NoError || !reply->readAll().contains("\"errorCode\":20000"))
            throw Bench::Failure(reply->url().path() + QStringLiteral(": ") + reply->errorString());
    }

    QString api_;
    QStringList ids_;
    QByteArray token_;
    QSslConfiguration ssl_;
    QNetworkAccessManager nam_;
};

// The same 20 requests through the REST pipeline alone: typed replies, no data model.
QCoro::Task<> PipelineRefresh(QStringList ids)
{
    const QString mode = QStringLiteral("");
    for (const QString& id : ids)
        co_await API::GetSensorDataNow(id, mode);
    const QString start = CS::UserDataModel::Latest60minStart();
    const QString end;
    std::vector<API::Result<ViewModel::DataClass::GetSensorDataDayResponse>> days;
    for (const QString& id : ids)
        days.push_back(API::GetSensorDataDay(id, start, end));
    for (auto& day : days)
        co_await std::move(day);
}

template <class T>
QCoro::Task<> RunTo(QCoro::Task<T> task, std::exception_ptr* error, bool* done, QEventLoop* loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

// Runs the task to its end in an event loop that sleeps in the dispatcher, as the UI loop does
// (the tests' Await polls, which would add its own latency to every step); fails with its error.
template <class T>
void Complete(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto running = RunTo(std::move(task), &error, &done, &loop);
    if (!done)
        loop.exec();
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        throw Bench::Failure(QString::fromUtf8(e.what()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Bench::Run run(argc, argv, QStringLiteral("bench_datamodel [--pairs N]"));

    LocalCloudProcess cloud;
    if (!cloud.start()) {
        run.Fail(QStringLiteral("the local cloud did not start"));
        return run.Finish();
    }
    const Reply seed = cloud.control("POST", QStringLiteral("/seed"),
                                     {{QStringLiteral("email"), QStringLiteral("bench@example.com")},
                                      {QStringLiteral("password"), Password},
                                      {QStringLiteral("sensors"), Sensors},
                                      {QStringLiteral("days"), 1}});
    QStringList ids;
    for (const QJsonValue& v : seed.json().value(QStringLiteral("sensors")).toArray())
        ids.append(v.toString());

    // The application's side: stores, the sign-in, the sensor list.
    Kit::Config::Override(cloud.appConfig());
    QTemporaryDir dir;
    Kit::MemoryCredentialStore secrets;
    Kit::Application kit;
    kit.SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath(QStringLiteral("settings.conf"))),
                  &secrets);
    QCoro::waitFor(kit.Load());
    auto& model = CS::UserDataModel::Instance();
    ViewModel::SensorDataPageViewModel vm;
    std::unique_ptr<BareRefresh> bare;
    try {
        const QString user = seed.json().value(QStringLiteral("username")).toString();
        Complete(CS::AWSHelper::SignInUser(user, QString(), Password));
        Complete(model.GetSensors());
        if (ids.size() != Sensors || model.SensorList().size() != Sensors)
            throw Bench::Failure(QStringLiteral("the account was not set up"));
        bare = std::make_unique<BareRefresh>(cloud, ids, CS::AWSHelper::Tokens()->id_token());
        // The first refresh of each side opens its connections and loads the last hour.
        Complete(vm.GetSensorDataNow());
        (*bare)();
    } catch (const std::exception& e) {
        run.Fail(QString::fromUtf8(e.what()));
        return run.Finish();
    }

    // The cell list, built from the loaded model; the cells go as they would after a refresh.
    QList<double> builds;
    for (int i = 0; i < 201; ++i) {
        QElapsedTimer t;
        t.start();
        const qsizetype cells = vm.SensorDataList().size();
        builds.append(t.nsecsElapsed() / 1e6);
        vm.AllReload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (cells != Sensors) {
            run.Fail(QStringLiteral("%1 cells for %2 sensors").arg(cells).arg(Sensors));
            return run.Finish();
        }
    }
    int kept = 0;
    for (const auto& s : model.SensorList())
        kept += model.GetSelectedSensorDataDay(*s->sensorId)->Count();
    run.Check(QStringLiteral("SensorDataList, 10 cells, %1 chart readings (median of %2 builds)")
                  .arg(kept)
                  .arg(builds.size()),
              Bench::Summarise(builds).median, QStringLiteral("ms"),
              Bench::OptimisedOnly(Bench::AtMost(1.0)));

    const Bench::Side bareSide{QStringLiteral("the same 20 requests bare"), [&] { (*bare)(); }};
    run.Compare(QStringLiteral("refresh / bare requests"), bareSide,
                {QStringLiteral("GetSensorDataNow, 10 sensors"), [&] { Complete(vm.GetSensorDataNow()); }},
                Bench::OptimisedOnly(Bench::AtMost(1.2)));
    run.Compare(
        QStringLiteral("pipeline alone / bare requests"), bareSide,
        {QStringLiteral("the 20 requests through AWSHelper::API"), [&] { Complete(PipelineRefresh(ids)); }},
        Bench::NoTarget());
    return run.Finish();
}
