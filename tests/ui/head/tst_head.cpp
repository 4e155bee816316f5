// The Linux head: from the launch to the shared application's OnStart, with a test application.
#include "Velmora.Linux/ChangeApService.h"
#include "Velmora.Linux/Head.h"
#include "Velmora.Linux/SaveFileService.h"
#include "kit/CredentialStore.h"
#include "kit/DependencyService.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace Velmora;

namespace {

// Drives the Linux application object through launch, prelaunch, failure and suspension, and
// checks how far each gets along the chain from window to frame to main page to shared
// application. The window, the kit's set-up, the registered services and the application factory
// are process-wide, so init() resets or replaces them before each test. The counters here tell how
// often the test application was built and started.
int created = 0;
int started = 0;
QString startedWithPage;

// Keeps its properties in a temporary folder of its own, so runs share no stored settings.
class TestSharedApp : public Kit::Application {
public:
    TestSharedApp()
    {
        // Counted in the constructor, so a second build shows even if that application is never
        // started.
        ++created;
        SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath("p.conf")), nullptr);
    }

protected:
    void OnStart() override
    {
        ++started;
        SetMainPage(new Kit::NavigationPage(new Kit::ContentPage()));
    }

private:
    QTemporaryDir dir;
};

} // namespace

class HeadTest : public QObject {
    Q_OBJECT
    Kit::MemoryCredentialStore secrets;

private slots:
    void init()
    {
        created = started = 0;
        Linux::Window::ResetForTests();
        Kit::Forms::ResetForTests();
        // The reset has to come before the registration, which it would otherwise wipe out.
        Kit::DependencyService::Reset();
        Kit::DependencyService::RegisterInstance<Kit::CredentialStore>(&secrets);
        // Installed anew for each test, which also undoes the throwing factory of
        // launchRaisesTheNavigationError.
        Linux::MainPage::SetSharedAppFactory([] { return new TestSharedApp(); });
    }

    void launchShowsTheSharedAppOnce()
    {
        auto head = std::make_unique<Linux::App>();
        QVERIFY(head->ContentLoaded());
        QCOMPARE(Linux::App::RequestedTheme(), Kit::AppTheme::Light);
        // The second field is the prelaunch flag, true in prelaunchNeitherNavigatesNorActivates.
        head->OnLaunched({QStringLiteral("--sensor x"), false});

        Linux::Window* window = Linux::Window::Current();
        Linux::Frame* frame = window->Content();
        QVERIFY(frame);
        // List equality also checks the order and that no further kind was requested.
        QCOMPARE(Kit::Forms::Controls(),
                 (QList<Kit::ControlKind>{Kit::ControlKind::BusyIndicator, Kit::ControlKind::ComboBox,
                                          Kit::ControlKind::TextInputLayout, Kit::ControlKind::Chart}));
        auto* mainPage = qobject_cast<Linux::MainPage*>(frame->Content());
        QVERIFY(mainPage);
        QCOMPARE(mainPage->Arguments(), QStringLiteral("--sensor x"));
        QCOMPARE(created, 1);
        // Polled, unlike the creation count: the application exists when OnLaunched returns, while
        // its OnStart may still be waiting for the event loop.
        QTRY_COMPARE(started, 1);
        QCOMPARE(mainPage->SharedApp()->UserAppTheme(), Kit::AppTheme::Light);
        QCOMPARE(Kit::Application::Current(), mainPage->SharedApp());
        QCOMPARE(window->ActivationCount(), 1);
        QVERIFY(window->Shell().Window()->isVisible());
        // The platform's save service is the head's, over the desktop's save dialog.
        QVERIFY(dynamic_cast<Linux::SaveFileService*>(Kit::DependencyService::Get<ISaveFileService>()));

        // A second activation only brings the window forward.
        head->OnLaunched({QStringLiteral("again"), false});
        // The same frame and page pointers, with both counters still at 1, show that nothing was
        // rebuilt; only the activation count moves, from 1 to 2.
        QCOMPARE(window->Content(), frame);
        QCOMPARE(frame->Content(), mainPage);
        QCOMPARE(created, 1);
        QCOMPARE(started, 1);
        QCOMPARE(window->ActivationCount(), 2);

        // The Wi-Fi adapter service is registered: one instance, made on the first request.
        auto* wifi = Kit::DependencyService::Get<CS::IChangeApService>();
        // The cast gives null for a missing service as well as for one of another type, so this
        // covers both.
        QVERIFY(dynamic_cast<Linux::ChangeApService*>(wifi));
        QCOMPARE(Kit::DependencyService::Get<CS::IChangeApService>(), wifi);
    }

    void prelaunchNeitherNavigatesNorActivates()
    {
        Linux::App head;
        head.OnLaunched({{}, true});
        Linux::Window* window = Linux::Window::Current();
        QVERIFY(window->Content());
        QVERIFY(Kit::Forms::IsInitialized());
        // The frame is in place but empty: a prelaunch stops just before navigation, so no shared
        // application is built and no shell window is created.
        QVERIFY(!window->Content()->Content());
        QCOMPARE(created, 0);
        QCOMPARE(window->ActivationCount(), 0);
        QVERIFY(!window->Shell().IsCreated());
        // The real launch that follows does both.
        head.OnLaunched({{}, false});
        QVERIFY(window->Content()->Content());
        QCOMPARE(window->ActivationCount(), 1);
    }

    void navigationFailureRaisesTheError()
    {
        Linux::App head;
        try {
            head.OnNavigationFailed(QStringLiteral("Velmora.Linux.Missing"));
            // Reached only if the call above returns normally; QFAIL then leaves the test.
            QFAIL("no error raised");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Failed to load Page Velmora.Linux.Missing"));
        }
        // A frame on its own, with just the spy connected, reports the failure by its return value
        // and signal and throws nothing. The exception checked above comes from the head's
        // handler.
        Linux::Frame frame;
        QSignalSpy failed(&frame, &Linux::Frame::NavigationFailed);
        QVERIFY(!frame.Navigate(QStringLiteral("Velmora.Linux.Missing"), {}));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("Velmora.Linux.Missing"));
        QVERIFY(!frame.Content());
    }

    // The head main page cannot be created (the shared application fails): the launch raises
    // the error, through the frame's NavigationFailed.
    void launchRaisesTheNavigationError()
    {
        // Takes the place of the factory set in init(), so the failure happens while the main page
        // is being made.
        Linux::MainPage::SetSharedAppFactory(
            []() -> Kit::Application* { throw std::runtime_error("no App"); });
        Linux::App head;
        try {
            head.OnLaunched({{}, false});
            QFAIL("the launch did not fail");
        } catch (const std::runtime_error& e) {
            // The text names the page that failed to load; the factory's own "no App" is not what
            // reaches the caller.
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Failed to load Page Velmora.Linux.MainPage"));
        }
        // The error leaves OnLaunched before the window is activated.
        QCOMPARE(Linux::Window::Current()->ActivationCount(), 0);
    }

    void suspendingCompletesAtOnce()
    {
        Linux::App head;
        Linux::SuspendingDeferral deferral;
        head.OnSuspending(deferral);
        // Checked with no event loop in between, so the deferral must be completed inside
        // OnSuspending itself.
        QVERIFY(deferral.IsCompleted());
    }
};

int main(int argc, char** argv)
{
    // Has to be set before the first Quick window is created, as the scene graph backend is chosen
    // then; software rendering needs no GPU.
    qputenv("QT_QUICK_BACKEND", "software");
    // A QApplication, not a QGuiApplication, because Qt Charts needs one and the launch asks for
    // the chart control.
    QApplication a(argc, argv);
    HeadTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_head.moc"
