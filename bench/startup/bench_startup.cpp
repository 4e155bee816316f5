// Time from process start to the first rendered frame: a trivial page shown through the kit's
// shell, side by side with a bare QQuickView showing the same content. Target: the kit adds at
// most 20 % to the bare figure.
//   velmora-bench-startup [runs]      (offscreen unless QT_QPA_PLATFORM says otherwise)
#include "kit/Application.h"
#include "kit/Forms.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QQmlExtensionPlugin>
#include <QQuickView>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

#include "VelmoraQmlPlugins.h" // the project's static QML modules

namespace {

const QUrl Content(QStringLiteral("qrc:/bench/Trivial.qml"));

class TrivialPage : public Velmora::Kit::ContentPage {
public:
    QUrl Layout() const override { return Content; }
};

void reportFirstFrame(QQuickWindow* w)
{
    QObject::connect(
        w, &QQuickWindow::frameSwapped, w,
        [] {
            std::puts("frame");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        },
        Qt::SingleShotConnection);
}

int child(int argc, char** argv, bool kit)
{
    QApplication app(argc, argv);
    if (!kit) {
        QQuickView view;
        view.setSource(Content);
        view.resize(800, 600);
        reportFirstFrame(&view);
        view.show();
        return app.exec();
    }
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
    reportFirstFrame(window.Window());
    window.Activate();
    return app.exec();
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

double once(const QString& self, const QString& mode)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(self, {QStringLiteral("--child"), mode});
    if (!p.waitForStarted(5000))
        return -1;
    while (p.state() == QProcess::Running && !p.canReadLine())
        p.waitForReadyRead(10000);
    const double ms = t.nsecsElapsed() / 1e6;
    const bool ok = p.readLine().trimmed() == "frame";
    p.waitForFinished(5000);
    return ok ? ms : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && QByteArray(argv[1]) == "--child")
        return child(argc, argv, QByteArray(argv[2]) == "kit");

    QCoreApplication app(argc, argv);
    const int runs = argc >= 2 ? std::max(3, atoi(argv[1])) : 15;
    const QString self = QCoreApplication::applicationFilePath();
    QList<double> bare, kit;
    once(self, "bare"); // warm the file cache
    once(self, "kit");
    for (int i = 0; i < runs; ++i) {
        const double b = once(self, "bare");
        const double k = once(self, "kit");
        if (b < 0 || k < 0) {
            std::fprintf(stderr, "a child did not render its first frame\n");
            return 2;
        }
        bare << b;
        kit << k;
    }
    const double mb = median(bare), mk = median(kit);
    const double ratio = mk / mb;
    QTextStream(stdout) << QStringLiteral("start to first frame, median of %1 runs (%2)\n")
                               .arg(runs)
                               .arg(qEnvironmentVariable("QT_QPA_PLATFORM"))
                        << QStringLiteral("  bare QQuickView : %1 ms\n").arg(mb, 0, 'f', 1)
                        << QStringLiteral("  kit shell       : %1 ms\n").arg(mk, 0, 'f', 1)
                        << QStringLiteral("  kit / bare      : %1 (target <= 1.20): %2\n")
                               .arg(ratio, 0, 'f', 3)
                               .arg(ratio <= 1.2 ? QStringLiteral("met") : QStringLiteral("NOT met"));
    return 0;
}
