// The overview with 10 sensors, each figure from a process of its own that starts as the product
// does (the application's first-page rule, the flyout shell, the overview's appearing sequence)
// and takes its cloud from memory (the same replies every run, no sockets):
//   start / chart floor   process start to the overview on screen with its 10 cells (the frame
//                         after which the window stays still, bench/startup/StartupFrame.h),
//                         offscreen, against velmora-startup-floor-chart, a bare Qt Quick window
//                         with one chart (target <= 1.20, optimised builds)
//   idle between ticks    the process's CPU share over S seconds after the first refresh, with the
//                         next tick a minute away, offscreen (target < 0.5 % of one core)
//   busy overlay          the CPU share while the busy overlay shows over the 10 cells, in a real
//                         window under an Xvfb of its own with software rendering: Mesa's llvmpipe
//                         and Qt Quick's software backend (target < half a core)
//   RSS growth            resident memory after N time-scaled refreshes (default 1,000) against
//                         after the first, offscreen (target < 5 % growth)
//   velmora-bench-overview [--pairs N] [--seconds S] [--refreshes N] [--only start|idle|busy|rss]
// (--only: that comparison alone; by default every one runs)
#include "Bench.h"
#include "Display.h"
#include "pages/overview/OverviewWorld.h"
#include "startup/StartupFrame.h"

#include "kit/Forms.h"
#include "kit/ProtectedProperties.h"
#include "pages/MainPage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <unistd.h>

#include "VelmoraQmlPlugins.h" // the project's static QML modules

namespace Bench = Velmora::Bench;
namespace Kit = Velmora::Kit;
using Velmora::SensorDataPage;
using Velmora::Testing::CloudSensor;
using Velmora::Testing::OverviewWorld;

namespace {

constexpr int SensorCount = 10;

QList<CloudSensor> TenSensors()
{
    QList<CloudSensor> sensors;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < SensorCount; ++i) {
        CloudSensor s{QStringLiteral("zefra-%1").arg(i, 12, 10, QLatin1Char('0')),
                      QStringLiteral("Room %1").arg(i + 1), 100 + i};
        if (i != 3) // one of them offline
            s.co2 = 600 + 110 * i;
        s.temperature = 20 + 0.7 * i;
        s.humidity = 35 + 3 * i;
        s.time = now.addSecs(-20);
        for (int m = 0; m < 60; ++m)
            s.hour.append(int(700 + 40 * i + 250 * std::sin((m + 7 * i) / 9.0)));
        sensors.append(s);
    }
    return sensors;
}

// The shown overview page of the shell, once there is one.
SensorDataPage* ShownOverview(Velmora::App& app)
{
    auto* shell = qobject_cast<Kit::FlyoutPage*>(app.MainPage());
    auto* detail = shell ? qobject_cast<Kit::NavigationPage*>(shell->Detail()) : nullptr;
    return detail ? qobject_cast<SensorDataPage*>(detail->CurrentPage()) : nullptr;
}

qint64 ResidentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// The application with its cloud in memory: the cloud comes in as the start begins, once the
// protected store (with the tokens) is loaded and before the first-page rule runs.
class BenchApp : public Velmora::App {
public:
    std::unique_ptr<Velmora::Testing::RecordingNetwork> cloud;

protected:
    void OnStart() override
    {
        cloud = std::make_unique<Velmora::Testing::RecordingNetwork>();
        // Renewed tokens are good for an hour from now, as the real service's are (the tests'
        // clock is not this process's).
        OverviewWorld::PlayCloud(*cloud, TenSensors(), QDateTime::currentDateTimeUtc());
        cloud->On("GET", "/check_network_status.txt", OverviewWorld::Body("NetworkManager is online\n"));
        App::OnStart();
    }
};

// The product's start with a signed-in user: the tokens are in the protected store before the
// application loads (expired: a start on a later day, so the first request renews them), and its
// first-page rule runs as at every start.
class ProductStart {
public:
    ProductStart()
    {
        QQuickStyle::setStyle(QStringLiteral("Universal")); // the head's style
        Kit::Forms::Init({}, {Kit::ControlKind::BusyIndicator, Kit::ControlKind::ComboBox,
                              Kit::ControlKind::TextInputLayout, Kit::ControlKind::Chart});
        window.Preload(); // as the head does right after the kit's initialisation
        Kit::Connectivity::SetSource(
            std::make_unique<Kit::ManualConnectivitySource>(Kit::NetworkAccess::Internet));
        Kit::ProtectedProperties seed(&secrets);
        QCoro::waitFor(seed.Load());
        OverviewWorld::StoreTokens(seed);
        QCoro::waitFor(seed.Flush());
        app.SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath(QStringLiteral("settings.conf"))),
                      &secrets);
        Kit::Forms::LoadApplication(&app);
        // The window comes once its QML has compiled (ShellWindow::Activate).
        QObject::connect(&window, &Kit::ShellWindow::Created, &window,
                         [](QQuickWindow* created) { created->resize(1280, 800); });
    }
    // Calls `then` once the shown overview's first appearing sequence has ended.
    void WhenOverviewShown(std::function<void(SensorDataPage*)> then)
    {
        auto* poll = new QTimer(&app);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, then = std::move(then)] {
            SensorDataPage* page = ShownOverview(app);
            if (!page || page->IsAppearingRunning() || !page->refreshTimer)
                return;
            poll->stop();
            poll->deleteLater();
            then(page);
        });
        poll->start();
    }

    QTemporaryDir dir;
    Kit::MemoryCredentialStore secrets;
    BenchApp app;
    Kit::ShellWindow window;
};

// The CPU share of the process over `seconds` of wall time from now, printed as "cores <share>".
void PrintCpuShare(QCoreApplication& qt, double seconds)
{
    const double startCpu = Bench::ProcessCpuMs();
    auto* wall = new QElapsedTimer();
    wall->start();
    QTimer::singleShot(int(seconds * 1000), &qt, [&qt, startCpu, wall] {
        const double cores = (Bench::ProcessCpuMs() - startCpu) / (double(wall->nsecsElapsed()) / 1e6);
        delete wall;
        std::printf("cores %.5f\n", cores);
        std::fflush(stdout);
        qt.quit();
    });
}

int Child(int argc, char** argv, const QByteArray& mode, double figure)
{
    QApplication qt(argc, argv);
    ProductStart product;
    if (mode == "start") {
        QObject::connect(&product.window, &Kit::ShellWindow::Created, &product.window,
                         [](QQuickWindow* w) { new Bench::StartupFrame(w); });
        product.window.Activate();
        return qt.exec();
    }
    product.window.Activate();
    if (mode == "idle") {
        product.WhenOverviewShown([&qt, figure](SensorDataPage*) {
            // The first frames are drawn; then the page waits.
            QTimer::singleShot(1000, &qt, [&qt, figure] { PrintCpuShare(qt, figure); });
        });
    } else if (mode == "busy") {
        product.WhenOverviewShown([&qt, figure](SensorDataPage* page) {
            QTimer::singleShot(500, &qt, [&qt, figure, page] {
                page->vm->setIsBusy(true);
                QTimer::singleShot(1000, &qt, [&qt, figure] { PrintCpuShare(qt, figure); });
            });
        });
    } else if (mode == "rss") {
        const int refreshes = int(figure);
        product.WhenOverviewShown([&qt, &product, refreshes](SensorDataPage* page) {
            // Settled after the first refresh (its cells drawn, the retired ones gone).
            QTimer::singleShot(1000, &qt, [&qt, &product, refreshes, page] {
                const qint64 first = ResidentKb();
                auto* done = new int(0);
                QObject::connect(page->vm,
                                 &Velmora::ViewModel::SensorDataPageViewModel::SensorDataListChanged, page,
                                 [&qt, &product, refreshes, first, done, page] {
                                     // The in-memory cloud keeps what it was sent: forget it.
                                     product.app.cloud->Clear();
                                     if (++*done != refreshes)
                                         return;
                                     page->refreshTimer->Stop();
                                     QTimer::singleShot(1000, &qt, [&qt, first, done] {
                                         std::printf("rss-first %lld\nrss-last %lld\nrefreshes %d\n",
                                                     static_cast<long long>(first),
                                                     static_cast<long long>(ResidentKb()), *done);
                                         std::printf("growth %.5f\n", double(ResidentKb()) / double(first));
                                         std::fflush(stdout);
                                         qt.quit();
                                     });
                                 });
                // A tick every 50 ms: longer than a refresh with its drawing takes here, so that
                // the refreshes follow one another instead of piling up.
                Kit::Timing::SetScale(0.05 / 60);
                page->refreshTimer->Stop();
                page->refreshTimer = std::make_unique<Velmora::CS::RefreshTimer>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(SensorDataPage::RefreshPeriod),
                    [page] { page->StartHandler(page->GetDataNow()); });
                page->refreshTimer->Start();
            });
        });
    } else {
        return 2;
    }
    return qt.exec();
}

QProcessEnvironment Offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    return env;
}

Bench::Launch FirstFrame(const QString& program, const QStringList& arguments = {})
{
    Bench::Launch launch;
    launch.program = program;
    launch.arguments = arguments;
    launch.readyLine = "frame";
    launch.environment = Offscreen();
    return launch;
}

double Option(const QStringList& arguments, const QString& name, double fallback)
{
    const qsizetype i = arguments.indexOf(name);
    return i >= 0 && i + 1 < arguments.size() ? arguments.at(i + 1).toDouble() : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--child")
        return Child(argc, argv, argv[2], QByteArray(argv[3]).toDouble());

    QCoreApplication qt(argc, argv);
    const QString usage = QStringLiteral(
        "velmora-bench-overview [--pairs N] [--seconds S] [--refreshes N] [--only start|idle|busy|rss]");
    Bench::Run run(argc, argv, usage);
    const double seconds = Option(run.Arguments(), QStringLiteral("--seconds"), 5);
    const int refreshes = int(Option(run.Arguments(), QStringLiteral("--refreshes"), 1000));
    // --only NAME runs that one comparison; by default all run.
    const qsizetype onlyAt = run.Arguments().indexOf(QStringLiteral("--only"));
    const QString only =
        onlyAt >= 0 && onlyAt + 1 < run.Arguments().size() ? run.Arguments().at(onlyAt + 1) : QString();
    if (onlyAt >= 0 && !QStringList{QStringLiteral("start"), QStringLiteral("idle"), QStringLiteral("busy"),
                                    QStringLiteral("rss")}
                            .contains(only)) {
        std::fprintf(stderr, "usage: %s\n", qPrintable(usage));
        return 2;
    }
    const auto runs = [&only](const char* name) { return only.isEmpty() || only == QLatin1String(name); };
    const QString self = QCoreApplication::applicationFilePath();
    std::printf("the overview with %d sensors (%s build)\n", SensorCount, qPrintable(Bench::BuildType()));

    // Start-up.
    if (runs("start")) {
        const Bench::Side floor{QStringLiteral("chart floor"),
                                FirstFrame(QStringLiteral(VELMORA_STARTUP_FLOOR_CHART))};
        const Bench::Side overview{
            QStringLiteral("overview"),
            FirstFrame(self, {QStringLiteral("--child"), QStringLiteral("start"), QStringLiteral("0")})};
        // Single starts scatter by a third: 41 pairs (about 45 s) steady the median.
        Bench::Options options;
        options.pairs = 41;
        run.Compare(QStringLiteral("start / chart floor"), floor, overview,
                    Bench::OptimisedOnly(Bench::AtMost(1.2)), options);
    }

    const int childLimitMs = int(seconds * 1000) + 60000;
    try {
        // Idle between ticks, offscreen: a share of one core, judged on the median of the runs.
        if (runs("idle")) {
            QList<double> idle;
            for (int i = 0; i < 3; ++i)
                idle.append(Bench::ChildFigure(
                    self, {QStringLiteral("--child"), QStringLiteral("idle"), QString::number(seconds)},
                    Offscreen(), "cores", childLimitMs));
            run.Check(QStringLiteral("idle between ticks"), Bench::Summarise(idle).median * 100,
                      QStringLiteral("% of a core"), Bench::AtMost(0.5));
        }

        // The busy overlay over the cells in a real window.
        if (runs("busy")) {
            QTemporaryDir runtime;
            QFile::setPermissions(runtime.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            Bench::XvfbDisplay display;
            for (const auto& [name, backend] : {std::pair{"llvmpipe", QString()},
                                                std::pair{"software backend", QStringLiteral("software")}}) {
                QList<double> busy;
                for (int i = 0; i < 3; ++i)
                    busy.append(Bench::ChildFigure(
                        self, {QStringLiteral("--child"), QStringLiteral("busy"), QString::number(seconds)},
                        Bench::WindowChildEnvironment(display.Name(), backend, runtime.path()), "cores",
                        childLimitMs));
                run.Check(QStringLiteral("busy overlay, Xvfb %1").arg(QLatin1String(name)),
                          Bench::Summarise(busy).median, QStringLiteral("cores"), Bench::AtMost(0.5));
            }
        }

        // Memory after many refreshes.
        if (runs("rss")) {
            const double growth = Bench::ChildFigure(
                self, {QStringLiteral("--child"), QStringLiteral("rss"), QString::number(refreshes)},
                Offscreen(), "growth", 20 * 60 * 1000);
            run.Check(QStringLiteral("RSS after %1 refreshes / after the first").arg(refreshes), growth,
                      QStringLiteral("x"), Bench::AtMost(1.05));
        }
    } catch (const std::exception& e) {
        run.Fail(QString::fromUtf8(e.what()));
    }
    return run.Finish();
}
