// CPU while the busy overlay shows over a page of ten mini charts, in a real window under Xvfb
// with software rendering (Mesa's llvmpipe through GLX, and Qt Quick's software backend):
//   kit / stock    the kit's BusyOverlay (a stepped indicator) against a stock BusyIndicator
//                  spinning on the same gray box over the same page; each side a process of its
//                  own, its CPU seconds per wall second after a warm-up (no target on the ratio)
//   kit overlay    the kit's median: at most half a core
//   velmora-bench-busyoverlay [--pairs N] [--seconds S]
// The benchmark starts its own Xvfb (a display number of its choice) and ends it.
#include "Bench.h"
#include "Display.h"
#include "kit/Application.h"
#include "kit/Elements.h"
#include "kit/Forms.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>

#include "VelmoraQmlPlugins.h" // the project's static QML modules

namespace Bench = Velmora::Bench;
namespace Kit = Velmora::Kit;

namespace {

class BusyPage : public Kit::ContentPage {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> Charts READ Charts CONSTANT)
    Q_PROPERTY(bool Stock READ Stock CONSTANT)
public:
    explicit BusyPage(bool stock) : stock_(stock)
    {
        const QDateTime end = QDateTime::currentDateTimeUtc();
        for (int c = 0; c < 10; ++c) {
            auto* chart = new Kit::Chart(QStringLiteral("co2Chart"), this);
            QList<Kit::ChartPoint> points;
            for (int m = 59; m >= 0; --m)
                points.append({end.addSecs(-60 * m), 700 + 40 * c + 250 * std::sin((m + 7 * c) / 9.0)});
            chart->SetPoints(points);
            charts_ << chart;
        }
    }
    QUrl Layout() const override { return QUrl(QStringLiteral("qrc:/bench/BusyPage.qml")); }
    QList<QObject*> Charts() const { return charts_; }
    bool Stock() const { return stock_; }

private:
    QList<QObject*> charts_;
    bool stock_;
};

// One side: the page in the kit's shell window; after the warm-up, the process's CPU time over
// `seconds` of wall time, printed as "cores <share of one core>".
int Child(int argc, char** argv, bool stock, double seconds)
{
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Universal")); // the head's style
    Kit::Forms::Init({}, {Kit::ControlKind::BusyIndicator, Kit::ControlKind::ComboBox,
                          Kit::ControlKind::TextInputLayout, Kit::ControlKind::Chart});
    Kit::MemoryCredentialStore secrets;
    QTemporaryDir dir;
    Kit::Application shared;
    shared.SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath("bench.conf")), &secrets);
    Kit::Forms::LoadApplication(&shared);
    shared.SetMainPage(new BusyPage(stock));
    Kit::ShellWindow window;
    window.Window()->resize(1024, 720);
    window.Activate();

    double startCpu = 0;
    QElapsedTimer wall;
    QTimer::singleShot(1500, &app, [&] {
        startCpu = Bench::ProcessCpuMs();
        wall.start();
        QTimer::singleShot(static_cast<int>(seconds * 1000), &app, [&] {
            const double cores = (Bench::ProcessCpuMs() - startCpu) / double(wall.nsecsElapsed() / 1e6);
            std::printf("cores %.4f\n", cores);
            std::fflush(stdout);
            app.quit();
        });
    });
    return app.exec();
}

// A side: a child process on the display; its figure is the share of a core it printed.
double RunChild(const QString& display, const QString& backend, bool stock, double seconds,
                const QString& runtime)
{
    return Bench::ChildFigure(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--child"),
                               stock ? QStringLiteral("stock") : QStringLiteral("kit"),
                               QString::number(seconds)},
                              Bench::WindowChildEnvironment(display, backend, runtime), "cores",
                              static_cast<int>(seconds * 1000) + 30000);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--child")
        return Child(argc, argv, QByteArray(argv[2]) == "stock", QByteArray(argv[3]).toDouble());

    QCoreApplication app(argc, argv);
    Bench::Run run(argc, argv, QStringLiteral("velmora-bench-busyoverlay [--pairs N] [--seconds S]"));
    double seconds = 3;
    const QStringList rest = run.Arguments();
    if (const qsizetype i = rest.indexOf(QStringLiteral("--seconds")); i >= 0 && i + 1 < rest.size())
        seconds = rest.at(i + 1).toDouble();
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    try {
        Bench::XvfbDisplay display;
        std::printf("busy overlay over ten mini charts, CPU seconds per wall second, Xvfb %s\n",
                    qPrintable(display.Name()));
        struct Mode {
            const char* name;
            QString backend;
        };
        for (const Mode& mode :
             {Mode{"llvmpipe", QString()}, Mode{"software backend", QStringLiteral("software")}}) {
            const QString d = display.Name();
            const QString b = mode.backend;
            const QString r = runtime.path();
            const Bench::Side stock{QStringLiteral("stock indicator"),
                                    [=] { return RunChild(d, b, true, seconds, r); }};
            const Bench::Side kit{QStringLiteral("kit overlay"),
                                  [=] { return RunChild(d, b, false, seconds, r); }};
            Bench::Options options;
            options.pairs = 5;
            options.unit = QStringLiteral("cores");
            const Bench::Comparison c =
                run.Compare(QStringLiteral("kit / stock (%1)").arg(QLatin1String(mode.name)), stock, kit,
                            Bench::NoTarget(), options);
            run.Check(QStringLiteral("kit overlay (%1)").arg(QLatin1String(mode.name)), c.bSummary.median,
                      QStringLiteral("cores"), Bench::AtMost(0.5));
        }
    } catch (const std::exception& e) {
        run.Fail(QString::fromUtf8(e.what()));
    }
    return run.Finish();
}

#include "bench_busyoverlay.moc"
