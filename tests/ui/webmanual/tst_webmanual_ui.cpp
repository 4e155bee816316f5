// The manual page in a real window under an Xvfb display of its own, in English and Japanese and
// in the light and dark themes: its web view (Qt WebEngine) shows the configured manual address,
// here a page served on loopback by the test, and the page is drawn into the window over the
// theme's page colour. Every library the web engine loaded is on the licence list.
// Screenshots: build/screenshots/webmanual-*.png.
#include "LicenseList.h"

#include "kit/Application.h"
#include "kit/Config.h"
#include "kit/CultureInfo.h"
#include "kit/Forms.h"
#include "kit/WebView.h"
#include "pages/WebManualPage.h"
#include "texts/AppResources.h"
#include "ui/ShellScene.h"
#include "ui/UiTest.h"

#include "VelmoraQmlPlugins.h" // the project's static QML modules

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace Velmora;
using Resources::AppResources;

namespace {

const QColor ManualColour(46, 139, 87);

// Serves one small HTML page on 127.0.0.1 and counts what it was asked for. Its band in the
// manual's colour is 120 pixels high; the rest of the page is transparent.
class ManualServer : public QObject {
public:
    QStringList requested;
    bool Listen()
    {
        if (!server_.listen(QHostAddress::LocalHost, 0))
            return false;
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray request = s->readAll();
                    const QList<QByteArray> first = request.left(request.indexOf('\r')).split(' ');
                    requested << QString::fromLatin1(first.value(1));
                    const QByteArray body = "<!doctype html><html><head><title>Manual</title></head>"
                                            "<body style=\"margin:0\"><div style=\"height:120px;"
                                            "overflow:hidden;background:#2e8b57\"><h1 style=\"margin:0;"
                                            "color:white\">ZEFRA manual</h1></div></body></html>";
                    s->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                        "Content-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        return true;
    }
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1/zefra/").arg(server_.serverPort()); }

private:
    QTcpServer server_;
};

} // namespace

class WebManualUi : public QObject {
    Q_OBJECT
    ManualServer server;

private slots:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(server.Listen());
        Kit::Config::Override({{QStringLiteral("WEB_MANUAL_URL"), server.Address()}});
        Kit::Forms::Init({}, {Kit::ControlKind::BusyIndicator, Kit::ControlKind::ComboBox,
                              Kit::ControlKind::TextInputLayout, Kit::ControlKind::Chart});
    }
    void cleanupTestCase() { Kit::Config::Reload(); }
    void cleanup()
    {
        Kit::CultureInfo::SetCurrentUICulture(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void showsTheManualPage_data() { UiTest::languageAndThemeRows(); }
    void showsTheManualPage()
    {
        QFETCH(QLocale, culture);
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Kit::CultureInfo::SetCurrentUICulture(culture);
        UiTest::ShellScene scene;
        QTRY_VERIFY(scene.loaded);
        scene.app.SetUserAppTheme(dark ? Kit::AppTheme::Dark : Kit::AppTheme::Light);
        server.requested.clear();
        auto* page = new WebManualPage();
        QCOMPARE(page->PageTitle()->Text(), AppResources::STR_WEB_MANUAL());
        QCOMPARE(page->manual()->Source(), QUrl(server.Address()));
        QSignalSpy navigated(page->manual(), &Kit::WebView::Navigated);
        auto* nav = new Kit::NavigationPage(page);
        nav->SetBarBackgroundColor(QColor(21, 19, 60));
        scene.app.SetMainPage(nav);
        QQuickWindow* window = scene.Show(800, 600);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY_WITH_TIMEOUT(!navigated.isEmpty(), 60000);
        QCOMPARE(navigated.first().at(1).value<Kit::WebNavigationResult>(),
                 Kit::WebNavigationResult::Success);
        QCOMPARE(page->manual()->Url(), QUrl(server.Address()));
        QVERIFY(server.requested.contains(QStringLiteral("/zefra/")));
        QCOMPARE(UiTest::findNamed(window->contentItem(), "navigationTitle")->property("text").toString(),
                 page->PageTitle()->Text());

        // The manual's band is drawn under the bar, the theme's page colour below it.
        QQuickItem* view = UiTest::findNamed(window->contentItem(), "manual");
        QVERIFY(view);
        const QPoint band = view->mapToScene({view->width() / 2, 100}).toPoint();
        const QPoint below = view->mapToScene({view->width() / 2, view->height() - 20}).toPoint();
        const QColor pageColour = dark ? QColor(Qt::black) : QColor(Qt::white);
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT(
            (shot = window->grabWindow(), UiTest::near(shot.pixelColor(band), ManualColour) &&
                                              UiTest::near(shot.pixelColor(below), pageColour)),
            20000);
        shot.save(QStringLiteral(SCREENSHOT_DIR "/webmanual-") + UiTest::languageAndTheme(language, dark) +
                  QStringLiteral(".png"));
    }

    // What the web engine loaded is on the licence list.
    void loadedLibrariesAreListed()
    {
        const Testing::LicenseList list(QStringLiteral(SOURCE_DIR "/cmake/licenses.json"));
        const QStringList loaded = Testing::LicenseList::LoadedLibraries();
        QVERIFY2(!loaded.filter(QStringLiteral("libQt6WebEngineCore")).isEmpty(),
                 qPrintable(loaded.join(' ')));
        QCOMPARE(list.Unlisted(loaded), QStringList{});
    }
};

// The display comes before the application object: an Xvfb of this test's own (it tells its
// number), and the web engine's process settings.
int main(int argc, char** argv)
{
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1024x768x24")});
    if (!xvfb.waitForStarted(5000) || !xvfb.waitForReadyRead(15000)) {
        qCritical("Xvfb did not start");
        return 1;
    }
    const QByteArray display = ":" + xvfb.readLine().trimmed();
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    Kit::WebView::PrepareProcess();
    int status = 0;
    {
        QApplication app(argc, argv);
        WebManualUi test;
        status = QTest::qExec(&test, argc, argv);
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return status;
}

#include "tst_webmanual_ui.moc"
