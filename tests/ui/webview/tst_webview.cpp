// The web view over Qt WebEngine in an offscreen window: local pages only (a file and a data:
// address, never the network). The engine loads with the first web view shown, not before.
#include "kit/WebView.h"
#include "ui/ShellScene.h"
#include "ui/UiTest.h"

#include <QApplication>
#include <QFile>
#include <QQmlExtensionPlugin>
#include <QSignalSpy>
#include <unistd.h>

#include "VelmoraQmlPlugins.h" // the project's static QML modules

using namespace Velmora;

namespace {

class ManualPage : public Kit::ContentPage {
    Q_OBJECT
    Q_PROPERTY(QObject* manual READ manualObject CONSTANT)
public:
    QUrl Layout() const override { return QUrl(QStringLiteral("qrc:/test/WebLayout.qml")); }
    Kit::WebView manual{QStringLiteral("manual")};

private:
    QObject* manualObject() { return &manual; }
};

bool engineLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// What Qt WebEngine 6.4 says by itself: of three of its own types when its QML module loads, of
// Qt Quick's software renderer (which it draws into all the same), and the console line of its
// own error page.
QStringList withoutEngineNoise(QStringList warnings)
{
    warnings.removeIf([](const QString& w) {
        return w.contains(QLatin1String("is neither a QObject, nor default- and copy-constructible")) ||
               w.trimmed() == QLatin1String("No suitable graphics backend found") ||
               w.contains(QLatin1String("non-JS module files deprecated"));
    });
    return warnings;
}

} // namespace

class WebViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        UiTest::Warnings::Install();
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        Kit::Forms::Init({}, {});
    }
    void init() { UiTest::Warnings::Clear(); }
    void cleanup()
    {
        const QStringList left = withoutEngineNoise(UiTest::Warnings::All());
        QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
    }

    // A local page is shown, its navigation reported as a success; a missing one as a failure.
    void showsALocalPage()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("manual.html"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<html><body style='margin:0;background:#ff0000'><h1>ZEFRA manual</h1></body></html>");
        }
        UiTest::ShellScene scene;
        QTRY_VERIFY(scene.loaded);
        auto* page = new ManualPage();
        page->manual.SetSource(QUrl::fromLocalFile(file));
        QSignalSpy navigating(&page->manual, &Kit::WebView::Navigating);
        QSignalSpy navigated(&page->manual, &Kit::WebView::Navigated);

        QVERIFY2(!engineLoaded(), "no web engine before a web view is shown");
        scene.app.SetMainPage(page);
        QQuickWindow* window = scene.Show(640, 480);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY_WITH_TIMEOUT(navigated.size() >= 1, 30000);
        QVERIFY(engineLoaded());
        QCOMPARE(navigating.size(), 1);
        QCOMPARE(navigated.first().at(0).toUrl(), QUrl::fromLocalFile(file));
        QCOMPARE(navigated.first().at(1).value<Kit::WebNavigationResult>(),
                 Kit::WebNavigationResult::Success);
        QVERIFY(!page->manual.IsLoading());
        QCOMPARE(page->manual.Url(), QUrl::fromLocalFile(file));

        // On screen: the page's own colour where the view lies.
        QTRY_VERIFY_WITH_TIMEOUT(UiTest::near(UiTest::render(window).pixelColor(600, 440), QColor(255, 0, 0)),
                                 10000);
        UiTest::render(window).save(QStringLiteral(SCREENSHOT_DIR "/webview.png"));

        // A page set later (a data: address), then one that does not exist.
        navigated.clear();
        page->manual.SetSource(
            QUrl(QStringLiteral("data:text/html,<body style='background:%2300ff00'>second</body>")));
        QTRY_VERIFY_WITH_TIMEOUT(navigated.size() >= 1, 20000);
        QCOMPARE(navigated.last().at(1).value<Kit::WebNavigationResult>(), Kit::WebNavigationResult::Success);
        QTRY_VERIFY_WITH_TIMEOUT(UiTest::near(UiTest::render(window).pixelColor(600, 440), QColor(0, 255, 0)),
                                 10000);

        navigated.clear();
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("WebView/navigationFailed"));
        page->manual.SetSource(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.html"))));
        QTRY_VERIFY_WITH_TIMEOUT(navigated.size() >= 1, 20000);
        QCOMPARE(navigated.last().at(1).value<Kit::WebNavigationResult>(), Kit::WebNavigationResult::Failure);
    }

    // The engine's switches for this process: what was set stays, the sandbox is off only for
    // root, the GPU off offscreen.
    void engineSwitches()
    {
        const QString flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
        QVERIFY2(flags.split(u' ').contains(QStringLiteral("--lang=en-US")), qPrintable(flags));
        QCOMPARE(flags.split(u' ').contains(QStringLiteral("--no-sandbox")), ::geteuid() == 0);
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QVERIFY(flags.split(u' ').contains(QStringLiteral("--disable-gpu")));
        QCOMPARE(Kit::WebView::PrepareEngine(), flags); // once per process
    }
};

int main(int argc, char** argv)
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--lang=en-US");
    // As the head does, before the application object.
    Kit::WebView::PrepareProcess();
    QApplication a(argc, argv);
    WebViewTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_webview.moc"
