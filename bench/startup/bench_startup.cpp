// Time from process start to the page on screen (the frame after which the window stays still, see
// StartupFrame.h), offscreen, each process on its own:
//   kit / floor            a trivial page shown through the kit's shell (this binary, with the
//                          kit's libraries) against velmora-startup-floor, the same page in a bare
//                          QQuickView of a process that links Qt Quick alone (target <= 1.20)
//   chart floor / floor    velmora-startup-floor-chart, a Qt Quick Controls page with a line
//                          chart, against the same floor: what controls and charts cost before
//                          any code of ours runs (no target; the application's start-up is
//                          compared with the chart floor)
//   web view prepared / kit
//                          the same start with the process prepared for the web view as the
//                          head prepares it (Kit::WebView::PrepareProcess before the application
//                          object; the web engine itself loads with the first web view shown)
//   engine linked / kit    the same start in a process that links Qt WebEngine and calls
//                          QtWebEngineQuick::initialize() before the application object, as the
//                          engine's own set-up asks (what the head does not do; no target)
//   velmora-bench-startup [--pairs N]
#include "Bench.h"
#include "StartupFrame.h"
#include "kit/Application.h"
#include "kit/Forms.h"
#include "kit/WebView.h"

#include <QApplication>
#include <QDir>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <cstdio>

#include "VelmoraQmlPlugins.h" // the project's static QML modules

#ifdef VELMORA_STARTUP_ENGINE_LINKED
#include <QtWebEngineQuick>
#endif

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
    ShellWindow window;
    window.Preload();
    MemoryCredentialStore secrets;
    Application shared;
    shared.SetStores(std::make_unique<PropertyStore>(QDir::temp().filePath("velmora-bench-startup.conf")),
                     &secrets);
    Forms::LoadApplication(&shared);
    shared.SetMainPage(new TrivialPage());
    // The window comes once its QML has compiled.
    QObject::connect(&window, &ShellWindow::Created, &window, [](QQuickWindow* created) {
        created->resize(800, 600);
        new Velmora::Bench::StartupFrame(created);
    });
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
    if (argc == 2 && QByteArray(argv[1]).startsWith("--child-kit")) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (QByteArray(argv[1]) == "--child-kit-web")
            Velmora::Kit::WebView::PrepareProcess();
#ifdef VELMORA_STARTUP_ENGINE_LINKED
        if (QByteArray(argv[1]) == "--child-kit-engine")
            QtWebEngineQuick::initialize();
#endif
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
    const Bench::Side web{
        QStringLiteral("kit shell, web view prepared"),
        FirstFrame(QCoreApplication::applicationFilePath(), {QStringLiteral("--child-kit-web")})};
    const Bench::Side engine{QStringLiteral("kit shell, web engine linked"),
                             FirstFrame(QStringLiteral(VELMORA_STARTUP_ENGINE_LINKED_CHILD),
                                        {QStringLiteral("--child-kit-engine")})};
    run.Compare(QStringLiteral("kit / floor"), floor, kit, Bench::AtMost(1.2));
    run.Compare(QStringLiteral("chart floor / floor"), floor, chart, Bench::NoTarget());
    run.Compare(QStringLiteral("web view prepared / kit"), kit, web, Bench::AtMost(1.05));
    run.Compare(QStringLiteral("engine linked / kit"), kit, engine, Bench::NoTarget());
    return run.Finish();
}
