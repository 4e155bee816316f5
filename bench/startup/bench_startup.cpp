// Time from process start to the page on screen (the frame after which the window stays still, see
// StartupFrame.h), offscreen, each process on its own:
//   kit / floor            a trivial page shown through the kit's shell (this binary, with the
//                          kit's libraries) against velmora-startup-floor, the same page in a bare
//                          QQuickView of a process that links Qt Quick alone (target <= 1.20)
//   chart floor / floor    velmora-startup-floor-chart, a Qt Quick Controls page with a line
//                          chart, against the same floor: what controls and charts cost before
//                          any code of ours runs (no target; the application's start-up is
//                          compared with the chart floor)
//   velmora-bench-startup [--pairs N]
#include "Bench.h"
#include "StartupFrame.h"
#include "kit/Application.h"
#include "kit/Forms.h"

#include <QApplication>
#include <QDir>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <cstdio>

#include "VelmoraQmlPlugins.h" // the project's static QML modules

namespace Bench = Velmora::Bench;

namespace {

class TrivialPage : public Velmora::Kit::ContentPage {
public:
    QUrl Layout() const override { return QUrl(QStringLiteral("qrc:/bench/Trivial.qml")); }
};

// The kit's side: the head's start-up (kit, control renderers, application, main page, shell).
int KitChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    using namespace Velmora::Kit;
    Forms::Init({}, {ControlKind::BusyIndicator, ControlKind::ComboBox, ControlKind::TextInputLayout,
                     ControlKind::Chart});
    MemoryCredentialStore secrets;
    Application shared;
    shared.SetStores(std::make_unique<PropertyStore>(QDir::temp().filePath("velmora-bench-startup.conf")),
                     &secrets);
    Forms::LoadApplication(&shared);
    shared.SetMainPage(new TrivialPage());
    ShellWindow window;
    window.Window()->resize(800, 600);
    new Velmora::Bench::StartupFrame(window.Window());
    window.Activate();
    return app.exec();
}

Bench::Launch FirstFrame(const QString& program, const QStringList& arguments = {})
{
    Bench::Launch launch;
    launch.program = program;
    launch.arguments = arguments;
    launch.readyLine = "frame";
    if (!launch.environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        launch.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return launch;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && QByteArray(argv[1]) == "--child-kit") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return KitChild(argc, argv);
    }

    QCoreApplication app(argc, argv);
    Bench::Run run(argc, argv, QStringLiteral("velmora-bench-startup [--pairs N]"));
    std::printf("process start to the page on screen (%s)\n",
                qPrintable(FirstFrame(QString()).environment.value(QStringLiteral("QT_QPA_PLATFORM"))));
    const Bench::Side floor{QStringLiteral("floor (Qt Quick alone)"),
                            FirstFrame(QStringLiteral(VELMORA_STARTUP_FLOOR))};
    const Bench::Side kit{QStringLiteral("kit shell"), FirstFrame(QCoreApplication::applicationFilePath(),
                                                                  {QStringLiteral("--child-kit")})};
    const Bench::Side chart{QStringLiteral("chart floor (controls and a chart)"),
                            FirstFrame(QStringLiteral(VELMORA_STARTUP_FLOOR_CHART))};
    run.Compare(QStringLiteral("kit / floor"), floor, kit, Bench::AtMost(1.2));
    run.Compare(QStringLiteral("chart floor / floor"), floor, chart, Bench::NoTarget());
    return run.Finish();
}
