// The CSV export against the downloads it is made of: exporting 10 sensors x 30 days (the page's
// export: the day-file lists, the storage checks and downloads, joining the lines, writing the
// file through the save service) against downloading the same 300 day files with the same storage
// client, one after another, in one run; both from the same local cloud over HTTPS on loopback.
// The export fetches a sensor's files four at a time, so the ratio may come out below 1.
//   export / downloads   target <= 1.20
// Every export is checked, after its time is taken: no alert, and the file with its header and
// every line of every file.
//   bench_csv [--pairs N]
#include "Bench.h"
#include "Harness.h"

#include "Velmora.Linux/SaveFileService.h"
#include "cloudkit/S3.h"
#include "kit/Alerts.h"
#include "kit/Application.h"
#include "kit/Config.h"
#include "kit/DependencyService.h"
#include "kit/Timing.h"
#include "pages/SaveCsvPage.h"
#include "services/AWSHelper.h"
#include "services/UserDataModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

using namespace Velmora;
using CS::AWSHelper;
namespace Bench = Velmora::Bench;

namespace {

constexpr int Sensors = 10;
constexpr int Days = 30;

template <class T>
QCoro::Task<std::pair<std::optional<T>, QString>> guarded(QCoro::Task<T> task)
{
    try {
        T value = co_await std::move(task);
        co_return std::pair<std::optional<T>, QString>{std::move(value), QString()};
    } catch (const std::exception& e) {
        co_return std::pair<std::optional<T>, QString>{std::nullopt, QString::fromUtf8(e.what())};
    }
}

QCoro::Task<QString> guardedVoid(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

// A task's value; its failure as a Bench::Failure (QCoro::waitFor never returns from one that throws).
template <class T>
T wait(QCoro::Task<T> task)
{
    auto outcome = QCoro::waitFor(guarded(std::move(task)));
    if (!outcome.first)
        throw Bench::Failure(outcome.second);
    return std::move(*outcome.first);
}
void waitDone(QCoro::Task<> task)
{
    const QString error = QCoro::waitFor(guardedVoid(std::move(task)));
    if (!error.isEmpty())
        throw Bench::Failure(error);
}

// The save dialog, always answering with the same file.
class FixedPicker : public Linux::SaveFilePicker {
public:
    explicit FixedPicker(QString path) : path_(std::move(path)) {}
    QCoro::Task<std::optional<QString>> PickSaveFile(Linux::SaveFileRequest) override
    {
        const QString path = path_;
        co_return path;
    }

private:
    QString path_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    Bench::Run run(argc, argv, QStringLiteral("bench_csv [--pairs N]"));
    QTemporaryDir tmp;

    LocalCloudProcess cloud;
    if (!cloud.start()) {
        run.Fail(QStringLiteral("the local cloud did not start"));
        return run.Finish();
    }
    const QString email = QStringLiteral("bench@example.com");
    const QString password = QStringLiteral("Bench1234");
    const Reply seed = cloud.control("POST", QStringLiteral("/seed"),
                                     {{QStringLiteral("email"), email},
                                      {QStringLiteral("password"), password},
                                      {QStringLiteral("sensors"), Sensors},
                                      {QStringLiteral("days"), Days + 2}});
    if (seed.status != 200) {
        run.Fail(QStringLiteral("the local cloud gave no account"));
        return run.Finish();
    }
    Kit::Config::Override(cloud.appConfig());

    // The application as after a sign-in: stores, tokens, identity credentials, the sensors.
    Kit::MemoryCredentialStore secrets;
    Kit::Application app;
    app.SetStores(std::make_unique<Kit::PropertyStore>(tmp.filePath(QStringLiteral("settings.conf"))),
                  &secrets);
    Kit::ScriptedAlertPresenter alerts;
    Kit::AlertPresenter::Install(&alerts);
    try {
        waitDone(app.Load());
        wait(AWSHelper::SignInUser(QString(email).remove(QLatin1Char('@')), email, password));
        waitDone(CS::UserDataModel::Instance().GetSensors());
    } catch (const Bench::Failure& e) {
        run.Fail(QStringLiteral("sign-in: ") + QString::fromUtf8(e.what()));
        return run.Finish();
    }
    const QString exported = tmp.filePath(QStringLiteral("export.csv"));
    FixedPicker picker(exported);
    Linux::SaveFileService service(&picker);
    Kit::DependencyService::RegisterInstance<ISaveFileService>(&service);

    SaveCsvPage page;
    const QDate today = Kit::Clock::Now().date();
    page.startDatePicker()->SetDate(today.addDays(-Days));
    page.endDatePicker()->SetDate(today.addDays(-1));
    const QString pattern = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'");
    const QString start = page.startDatePicker()->Date().startOfDay(Qt::UTC).toString(pattern);
    const QString end = page.endDatePicker()->Date().startOfDay(Qt::UTC).toString(pattern);

    // The same files the export reads, and the lines it must write.
    QStringList keys;
    qsizetype expectedLines = 1;
    const QString bucket = SaveCsvPage::BUCKET_NAME();
    const QString raw = tmp.filePath(QStringLiteral("raw.csv"));
    CloudKit::AmazonS3Config config;
    config.RegionEndpoint = AWSHelper::REGION();
    const std::shared_ptr<CloudKit::AmazonS3Client> storage = AWSHelper::GetS3Client(config);
    try {
        for (const CS::SensorSettingsPtr& s : CS::UserDataModel::Instance().Sensors().values()) {
            const auto list = wait(AWSHelper::API::GetCsvDataDay(*s->sensorId, start, end));
            if (!list || !list->urlList)
                throw Bench::Failure(QStringLiteral("no day files"));
            for (const auto& file : *list->urlList) {
                keys << *file.CsvDay;
                waitDone(storage->DownloadToFilePathAsync(bucket, *file.CsvDay, raw));
                QFile f(raw);
                f.open(QIODevice::ReadOnly);
                expectedLines += f.readAll().count("\r\n") - 1; // CR LF after every line, the header's too
            }
        }
    } catch (const Bench::Failure& e) {
        run.Fail(QString::fromUtf8(e.what()));
        return run.Finish();
    }
    if (keys.size() != Sensors * Days) {
        run.Fail(QStringLiteral("%1 day files instead of %2").arg(keys.size()).arg(Sensors * Days));
        return run.Finish();
    }

    // Each side writes 300 files with a flush to disk, whose time changes from minute to minute:
    // 21 pairs (about a minute) steady the median.
    Bench::Options options;
    options.pairs = 21;
    run.Compare("export / downloads",
                {"downloads",
                 [&] {
                     for (const QString& key : keys)
                         waitDone(storage->DownloadToFilePathAsync(bucket, key, raw));
                 }},
                {"export",
                 [&] {
                     // Timed: the export alone, up to its file written; the check of the file
                     // below is the benchmark's own work.
                     QFile::remove(exported);
                     alerts.ClearHistory();
                     QElapsedTimer timer;
                     timer.start();
                     waitDone(page.SaveCsvFile());
                     const double ms = timer.nsecsElapsed() / 1e6;
                     if (!alerts.History().isEmpty())
                         throw Bench::Failure(QStringLiteral("the export alerted: ") +
                                              alerts.Messages().join(' '));
                     QFile f(exported);
                     if (!f.open(QIODevice::ReadOnly))
                         throw Bench::Failure(QStringLiteral("no file written"));
                     const QByteArray text = f.readAll();
                     if (!text.startsWith(SaveCsvPage::HeaderLine) || text.count("\r\n") + 1 != expectedLines)
                         throw Bench::Failure(QStringLiteral("the file has %1 lines, not %2")
                                                  .arg(text.count("\r\n") + 1)
                                                  .arg(expectedLines));
                     return ms;
                 }},
                Bench::AtMost(1.2), options);

    Kit::DependencyService::RegisterInstance<ISaveFileService>(nullptr);
    Kit::AlertPresenter::Install(nullptr);
    AWSHelper::ResetForTests();
    return run.Finish();
}
