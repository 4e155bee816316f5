#include "Forms.h"
#include "Application.h"
#include "CredentialStore.h"
#include "DebugLog.h"
#include "DependencyService.h"
#include "ImageSources.h"
#include "Page.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageReader>
#include <QJSEngine>
#include <QLibrary>
#include <QLibraryInfo>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScopedValueRollback>
#include <QThread>
#include <stdexcept>

namespace Velmora::Kit {
namespace {
bool initialized = false;
QList<ControlKind> controlKinds;
QStringList launchArguments;
Shell* shell = nullptr;
QList<QThread*> warmUps;

// Loads (without registering: that stays with the engine's loader) the plugin library of an
// installed Qt Quick module, as named by its qmldir ("plugin NAME" or "optional plugin NAME").
void PreloadModulePlugin(const QString& module)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::QmlImportsPath) + QLatin1Char('/') + module;
    QFile qmldir(folder + QStringLiteral("/qmldir"));
    if (!qmldir.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    while (!qmldir.atEnd()) {
        QList<QByteArray> words = qmldir.readLine().simplified().split(' ');
        if (words.size() >= 3 && words.first() == "optional")
            words.removeFirst();
        if (words.size() >= 2 && words.first() == "plugin") {
            QLibrary library(folder + QLatin1Char('/') + QString::fromUtf8(words.at(1)));
            library.load();
            return;
        }
    }
}

// What the first page takes from the system before it can show, read on threads of their own
// while this thread makes the window and chooses the first page. One loads the plugin libraries
// of the modules that the shell, the hosts and the controls import, QtQml's worker scripts
// included (the engine's loader then only registers their types), and the image format plugins
// that the first image load lists; the other reads the font database (the system's font
// configuration and list), the fallback fonts of the signs the layouts use beside Latin text
// (degree Celsius, fullwidth percent) and the bold face. Apart, neither waits for the other: the
// loader needs the plugins first, a page's first text the fonts.
void StartWarmUp(bool charts)
{
    if (!warmUps.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    warmUps << QThread::create([charts] {
        PreloadModulePlugin(QStringLiteral("QtQml/WorkerScript"));
        PreloadModulePlugin(QStringLiteral("QtQuick/Window"));
        PreloadModulePlugin(QStringLiteral("QtQuick/Layouts"));
        PreloadModulePlugin(QStringLiteral("QtQuick/Templates"));
        if (charts)
            PreloadModulePlugin(QStringLiteral("QtCharts"));
        QImageReader::supportedImageFormats();
    });
    warmUps << QThread::create([] {
        QFontDatabase::families();
        QFont text;
        QFontMetricsF(text).horizontalAdvance(QStringLiteral("0.0 ppm \u2103 \uFF05"));
        text.setBold(true);
        QFontMetricsF(text).horizontalAdvance(QStringLiteral("0.0"));
    });
    for (QThread* thread : std::as_const(warmUps))
        thread->start();
    static const bool waitAtEnd = [] {
        qAddPostRoutine(&Forms::WaitForWarmUp);
        return true;
    }();
    Q_UNUSED(waitAtEnd);
}
} // namespace

QString ControlKindName(ControlKind kind)
{
    switch (kind) {
    case ControlKind::BusyIndicator:
        return QStringLiteral("BusyIndicator");
    case ControlKind::ComboBox:
        return QStringLiteral("ComboBox");
    case ControlKind::TextInputLayout:
        return QStringLiteral("TextInputLayout");
    case ControlKind::Chart:
        return QStringLiteral("Chart");
    }
    return {};
}

Shell::Shell(QObject* parent) : QObject(parent) {}

Shell* Shell::Instance()
{
    if (!shell)
        shell = new Shell(QCoreApplication::instance());
    return shell;
}

Shell* Shell::create(QQmlEngine*, QJSEngine*)
{
    Shell* s = Instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

Application* Shell::App() const
{
    return qobject_cast<Application*>(app_.data());
}

void Shell::SetApp(Application* app)
{
    app_ = app;
    emit AppChanged();
}

QStringList Shell::Controls() const
{
    QStringList names;
    for (ControlKind k : controlKinds)
        names << ControlKindName(k);
    return names;
}

bool Shell::BackPressed()
{
    auto* app = App();
    bool handled = false;
    if (app)
        ReportErrors("OnBackButtonPressed", [&] { handled = app->SendBackButtonPressed(); });
    return handled;
}

void Forms::Init(const QStringList& arguments, const QList<ControlKind>& controls)
{
    if (controls.contains(ControlKind::Chart) && !qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::logic_error("Forms.Init: charts need a QApplication");
    launchArguments = arguments;
    controlKinds = controls;
    AlertPresenter::Install(Shell::Instance()->Alerts());
    initialized = true;
    StartWarmUp(controls.contains(ControlKind::Chart));
}

void Forms::WaitForWarmUp()
{
    for (QThread* thread : std::as_const(warmUps)) {
        thread->wait();
        delete thread;
    }
    warmUps.clear();
}

bool Forms::IsInitialized()
{
    return initialized;
}
QList<ControlKind> Forms::Controls()
{
    return controlKinds;
}
QStringList Forms::LaunchArguments()
{
    return launchArguments;
}
Shell* Forms::CurrentShell()
{
    return shell;
}

QCoro::Task<> Forms::LoadApplication(Application* app)
{
    if (!initialized)
        throw std::logic_error("LoadApplication: Forms.Init has not run");
    if (!app)
        throw std::logic_error("LoadApplication: no application");
    try {
        app->Protected();
    } catch (const std::logic_error&) {
        // The head registers the platform's credential store; the application uses it.
        if (auto* store = DependencyService::Get<CredentialStore>())
            app->SetStores(nullptr, store);
    }
    shell->SetApp(app);
    co_await app->Load();
}

void Forms::ResetForTests()
{
    WaitForWarmUp();
    initialized = false;
    controlKinds.clear();
    launchArguments.clear();
    if (shell)
        shell->SetApp(nullptr);
}

ShellWindow::ShellWindow(QObject* parent) : QObject(parent) {}

ShellWindow::~ShellWindow()
{
    Forms::WaitForWarmUp();
    if (window_)
        delete window_.data();
}

namespace {
const QUrl& ShellUrl()
{
    static const QUrl url(QStringLiteral("qrc:/qt/qml/Velmora/Shell.qml"));
    return url;
}
const QUrl& HostUrl(const QString& kind)
{
    static const QUrl content(QStringLiteral("qrc:/qt/qml/Velmora/ContentHost.qml"));
    static const QUrl navigation(QStringLiteral("qrc:/qt/qml/Velmora/NavigationHost.qml"));
    static const QUrl flyout(QStringLiteral("qrc:/qt/qml/Velmora/FlyoutHost.qml"));
    return kind == QLatin1String("navigation") ? navigation
           : kind == QLatin1String("flyout")   ? flyout
                                               : content;
}

// The QML files the window needs to show this page: its host, the layout of a content page, the
// current page of a navigation page and the detail of a flyout page (its menu is built when it
// first opens).
void AddFilesShowing(const Page* page, QList<QUrl>& files)
{
    if (!page)
        return;
    files << HostUrl(page->Kind());
    if (const auto* navigation = qobject_cast<const NavigationPage*>(page))
        AddFilesShowing(navigation->CurrentPage(), files);
    else if (const auto* flyout = qobject_cast<const FlyoutPage*>(page))
        AddFilesShowing(flyout->Detail(), files);
    else if (!page->Layout().isEmpty())
        files << page->Layout();
}
} // namespace

QQuickWindow* ShellWindow::Window()
{
    if (!window_)
        create();
    return window_;
}

void ShellWindow::Preload()
{
    begin();
}

void ShellWindow::Activate()
{
    activated_ = true;
    if (window_) {
        show();
        return;
    }
    begin(); // the window shows once its QML is there
    compiled();
}

void ShellWindow::Prepare(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    ImageSources::Install(engine);
}

void ShellWindow::begin()
{
    if (engine_)
        return;
    if (!Forms::CurrentShell())
        throw std::logic_error("ShellWindow: Forms.Init has not run");
    engine_ = std::make_unique<QQmlApplicationEngine>();
    Prepare(*engine_);
    // The shell, the hosts of the page kinds and the application's first layouts compile on the
    // engine's loader thread, in this order, while this thread goes on with the start.
    shell_ = std::make_unique<QQmlComponent>(engine_.get(), ShellUrl(), QQmlComponent::Asynchronous);
    connect(shell_.get(), &QQmlComponent::statusChanged, this, &ShellWindow::compiled);
    compileAhead({HostUrl(QStringLiteral("content")), HostUrl(QStringLiteral("navigation")),
                  HostUrl(QStringLiteral("flyout"))});
    Shell* kitShell = Forms::CurrentShell();
    if (Application* app = kitShell->App()) {
        follow(app);
        return;
    }
    // Started before the application is loaded: its layouts follow once it is.
    connect(kitShell, &Shell::AppChanged, this, [this, kitShell] {
        if (Application* app = kitShell->App()) {
            disconnect(kitShell, &Shell::AppChanged, this, nullptr);
            follow(app);
        }
    });
}

void ShellWindow::follow(Application* app)
{
    compileAhead(app->StartLayouts());
    // What the window would show decides what it waits for.
    connect(app, &Application::MainPageChanged, this, &ShellWindow::compiled);
    connect(app, &Application::ModalStackChanged, this, &ShellWindow::compiled);
}

void ShellWindow::compileAhead(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls) {
        ahead_.push_back(std::make_unique<QQmlComponent>(engine_.get(), url, QQmlComponent::Asynchronous));
        connect(ahead_.back().get(), &QQmlComponent::statusChanged, this, &ShellWindow::compiled);
    }
}

void ShellWindow::compiled()
{
    // An activated window is made once the shell and what it is to show have compiled: made
    // earlier, it would wait here for the loader thread instead of letting this thread go on
    // meanwhile. Without a page yet, the shell alone is enough.
    if (window_ || creating_ || !activated_ || shell_->isLoading())
        return;
    QList<QUrl> shown;
    if (const Application* app = Forms::CurrentShell()->App()) {
        AddFilesShowing(app->MainPage(), shown);
        for (const Page* modal : app->ModalStack())
            AddFilesShowing(modal, shown);
    }
    for (const auto& file : ahead_)
        if (file->isLoading() && shown.contains(file->url()))
            return;
    try {
        create();
    } catch (const std::exception& e) {
        // Nothing can show: the start ends here.
        qCritical("%s", e.what());
        QCoreApplication::exit(EXIT_FAILURE);
    }
}

void ShellWindow::create()
{
    begin();
    // The loader may report a compiled layout while this waits for the shell's QML.
    const QScopedValueRollback creating(creating_, true);
    QStringList errors;
    const auto collecting = QObject::connect(engine_.get(), &QQmlApplicationEngine::warnings, this,
                                             [&errors](const QList<QQmlError>& list) {
                                                 for (const auto& e : list)
                                                     errors << e.toString();
                                             });
    engine_->load(ShellUrl()); // waits for the shell's QML if the loader thread is still at it
    QObject::disconnect(collecting);
    const auto roots = engine_->rootObjects();
    window_ = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!window_)
        throw std::runtime_error("the shell window could not be created: " + errors.join("; ").toStdString());
    emit Created(window_);
    if (activated_)
        show();
}

void ShellWindow::show()
{
    window_->show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        window_->raise();
    window_->requestActivate();
}

} // namespace Velmora::Kit
