#include "Head.h"
#include "ChangeApService.h"
#include "KeychainCredentialStore.h"
#include "SaveFileService.h"
#include "UiProbe.h"

#include "kit/DebugLog.h"
#include "kit/DependencyService.h"
#include "kit/WebView.h"

#include <QApplication>
#include <QIcon>
#include <QLocalServer>
#include <QLocalSocket>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>
#include <stdexcept>

#include "VelmoraQmlPlugins.h" // the project's static QML modules

namespace Velmora::Linux {
namespace {
MainPage::SharedAppFactory sharedAppFactory;
const QString HeadMainPageType = QStringLiteral("Velmora.Linux.MainPage");
} // namespace

// ---- Frame --------------------------------------------------------------------------------

std::map<QString, Frame::Factory>& Frame::registry()
{
    static std::map<QString, Factory> map;
    return map;
}

void Frame::RegisterPage(const QString& typeName, Factory factory)
{
    registry()[typeName] = std::move(factory);
}

bool Frame::Navigate(const QString& typeName, const QString& arguments)
{
    QObject* page = nullptr;
    const auto it = registry().find(typeName);
    if (it != registry().end()) {
        try {
            page = it->second(arguments);
        } catch (const std::exception& e) {
            Kit::DebugLog(QStringLiteral("Frame/navigateFailed=%1").arg(QString::fromUtf8(e.what())));
            page = nullptr;
        }
    }
    if (!page) {
        emit NavigationFailed(typeName);
        return false;
    }
    page->setParent(this);
    content_ = page;
    return true;
}

// ---- Window -------------------------------------------------------------------------------

namespace {
Window* currentWindow = nullptr;
}

Window* Window::Current()
{
    if (!currentWindow)
        currentWindow = new Window();
    return currentWindow;
}

void Window::Destroy()
{
    delete currentWindow;
    currentWindow = nullptr;
}

void Window::Activate()
{
    ++activations_;
    shell_.Activate();
}

// ---- App ----------------------------------------------------------------------------------

App::App()
{
    InitializeComponent();
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationSuspended) {
                SuspendingDeferral deferral;
                OnSuspending(deferral);
            }
        });
    }
    Frame::RegisterPage(HeadMainPageType, [](const QString& arguments) { return new MainPage(arguments); });
}

void App::InitializeComponent()
{
    if (_contentLoaded)
        return;
    _contentLoaded = true;
    // The application asks for the light theme; the head main page applies it to the shared App.
    requestedTheme_ = Kit::AppTheme::Light;
}

void App::OnLaunched(const LaunchActivatedEventArgs& e)
{
    Window* window = Window::Current();
    Frame* rootFrame = window->Content();
    if (!rootFrame) {
        rootFrame = new Frame();
        rootFrame->setParent(this);
        connect(rootFrame, &Frame::NavigationFailed, this, &App::OnNavigationFailed);
        if (!Kit::DependencyService::Get<Kit::CredentialStore>())
            Kit::DependencyService::Register<Kit::CredentialStore, KeychainCredentialStore>();
        // Registered, not made: the locator creates the one instance on its first request.
        if (!Kit::DependencyService::IsRegistered<CS::IChangeApService>())
            Kit::DependencyService::Register<CS::IChangeApService, ChangeApService>();
        if (!Kit::DependencyService::IsRegistered<ISaveFileService>())
            Kit::DependencyService::Register<ISaveFileService, SaveFileService>();
        Kit::Forms::Init(e.Arguments.isEmpty() ? QStringList{} : QStringList{e.Arguments},
                         {Kit::ControlKind::BusyIndicator, Kit::ControlKind::ComboBox,
                          Kit::ControlKind::TextInputLayout, Kit::ControlKind::Chart});
        // The window's QML compiles from here on, beside the application's start.
        window->Shell().Preload();
        window->SetContent(rootFrame);
    }
    if (e.PrelaunchActivated)
        return;
    if (!rootFrame->Content())
        rootFrame->Navigate(HeadMainPageType, e.Arguments);
    window->Activate();
}

void App::OnSuspending(SuspendingDeferral& deferral)
{
    // Nothing is kept on suspension: the kit saves the properties when the application sleeps.
    deferral.Complete();
}

void App::OnNavigationFailed(const QString& typeName)
{
    throw std::runtime_error(("Failed to load Page " + typeName).toStdString());
}

// ---- MainPage -----------------------------------------------------------------------------

void MainPage::SetSharedAppFactory(SharedAppFactory factory)
{
    sharedAppFactory = std::move(factory);
}

MainPage::MainPage(const QString& arguments) : arguments_(arguments)
{
    if (!sharedAppFactory)
        throw std::logic_error("no shared application to load");
    app_ = sharedAppFactory();
    if (!app_)
        throw std::logic_error("the shared application could not be created");
    app_->setParent(this);
    if (App::RequestedTheme() != Kit::AppTheme::Unspecified)
        app_->SetUserAppTheme(App::RequestedTheme());
    Kit::Forms::LoadApplication(app_); // runs OnStart once the protected store is loaded
}

// ---- Program ------------------------------------------------------------------------------

int Program::Main(int argc, char** argv, MainPage::SharedAppFactory sharedApp)
{
    // What the web engine needs of the process, before the application object exists (the engine
    // itself loads with the first web view).
    Kit::WebView::PrepareProcess();
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(
        QStringLiteral("velmora"), QIcon(QStringLiteral(":/Assets/Square44x44Logo.scale-200.png"))));
    // The controls' look of the platform the application was designed for, unless the user chose one.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
        QQuickStyle::setStyle(QStringLiteral("Universal"));

    QStringList args = QApplication::arguments().mid(1);
    const bool prelaunch = args.removeAll(QStringLiteral("--prelaunch")) > 0;
    const QString arguments = args.join(QLatin1Char(' '));

    // One instance per user: a later start activates the running one with its arguments.
    const QString serverName =
        QStringLiteral("velmora-%1").arg(qEnvironmentVariable("USER", QStringLiteral("user")));
    {
        QLocalSocket probe;
        probe.connectToServer(serverName);
        if (probe.waitForConnected(500)) {
            probe.write(arguments.toUtf8() + '\n');
            probe.waitForBytesWritten(1000);
            return 0;
        }
    }
    QLocalServer::removeServer(serverName);
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    server.listen(serverName);

    UiProbe::StartIfAsked(&qtApp);
    MainPage::SetSharedAppFactory(std::move(sharedApp));
    App* head = new App();
    head->setParent(&qtApp);
    QObject::connect(&server, &QLocalServer::newConnection, head, [&server, head] {
        QLocalSocket* s = server.nextPendingConnection();
        QObject::connect(s, &QLocalSocket::readyRead, head, [s, head] {
            if (!s->canReadLine())
                return;
            const QString again = QString::fromUtf8(s->readLine()).trimmed();
            s->disconnectFromServer();
            s->deleteLater();
            head->OnLaunched({again, false});
        });
    });
    head->OnLaunched({arguments, prelaunch});
    const int exitCode = qtApp.exec();
    // The window's QML goes before the pages it shows, then the application with its pages.
    Window::Destroy();
    delete head;
    return exitCode;
}

} // namespace Velmora::Linux
