#pragma once
#include "Alerts.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

class QQmlApplicationEngine;
class QQmlComponent;
class QQmlEngine;
class QJSEngine;
#include <QQuickWindow>

namespace Velmora::Kit {

class Application;

// Controls that page layouts use beyond Qt Quick Controls; each lives in the Velmora.Controls
// QML module. The head names the ones it initialises.
enum class ControlKind { BusyIndicator, ComboBox, TextInputLayout, Chart };
QString ControlKindName(ControlKind kind);

// What the shell's QML sees (QML singleton KitShell of Velmora.Kit): the loaded application and
// the window's alert presenter.
class Shell : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KitShell)
    QML_SINGLETON
    Q_MOC_INCLUDE("Application.h")
    Q_PROPERTY(Velmora::Kit::Application* App READ App NOTIFY AppChanged)
    Q_PROPERTY(Velmora::Kit::QmlAlertPresenter* Alerts READ Alerts CONSTANT)
    Q_PROPERTY(QStringList Controls READ Controls CONSTANT)
public:
    // The one shell (made on first use); also what QML's KitShell is.
    static Shell* Instance();
    static Shell* create(QQmlEngine*, QJSEngine*);
    Application* App() const;
    void SetApp(Application* app);
    QmlAlertPresenter* Alerts() { return &alerts_; }
    QStringList Controls() const;
    // Escape and the bar's back button.
    Q_INVOKABLE bool BackPressed();

signals:
    void AppChanged();

private:
    // Not default-constructible from outside: QML would make a second shell of its own.
    explicit Shell(QObject* parent);
    QPointer<QObject> app_;
    QmlAlertPresenter alerts_;
};

// Forms.Init and LoadApplication.
class Forms {
public:
    // Initialises the kit with the control kinds of the head (in its order). Charts need a
    // QApplication: without one this fails with std::logic_error.
    static void Init(const QStringList& launchArguments, const QList<ControlKind>& controls);
    static bool IsInitialized();
    static QList<ControlKind> Controls();
    static QStringList LaunchArguments();
    static Shell* CurrentShell();
    // Hands the application to the kit: stores, presenter, the shell; then its OnStart.
    static QCoro::Task<> LoadApplication(Application* app);
    static void ResetForTests();
    // Waits for what Init began to read on threads of their own (the first page's plugin
    // libraries, fonts and image formats); the shell window and the end of the application wait
    // for it.
    static void WaitForWarmUp();
};

// The window that renders the shell (qrc:/qt/qml/Velmora/Shell.qml) for the current shell.
class ShellWindow : public QObject {
    Q_OBJECT
public:
    explicit ShellWindow(QObject* parent = nullptr);
    ~ShellWindow() override;
    // Creates the window on first use, waiting for its QML if that is still compiling (fails
    // with std::runtime_error on a QML error).
    QQuickWindow* Window();
    bool IsCreated() const { return window_ != nullptr; }
    // Starts compiling the shell's QML, the hosts of the page kinds and the application's first
    // layouts on the engine's loader thread (Activate and Window start it too): called as soon
    // as the kit is initialised, the compilation runs beside the application's own start.
    void Preload();
    // Shows the window: at once when it exists, else as soon as its QML and that of the pages it
    // is to show have compiled on the engine's loader thread, while this thread goes on with the
    // start (the first page's choice).
    void Activate();
    QQmlApplicationEngine* Engine() { return engine_.get(); }
    // What every engine that shows kit pages needs: the import path of the project's QML modules
    // (Qt 6.4 does not search qrc:/qt/qml by itself, so layouts outside the module's folder would
    // miss its singletons and controls) and the "Assets/..." image sources.
    static void Prepare(QQmlEngine& engine);

signals:
    // The window exists and has not been shown yet.
    void Created(QQuickWindow* window);

private:
    void begin();
    void compileAhead(const QList<QUrl>& urls);
    void follow(Application* app);
    void create();
    void compiled();
    void show();

    std::unique_ptr<QQmlApplicationEngine> engine_;
    QPointer<QQuickWindow> window_;
    bool activated_ = false;
    bool creating_ = false;
    // The shell's QML and the layouts compiling ahead on the engine's loader thread (before the
    // engine goes).
    std::unique_ptr<QQmlComponent> shell_;
    std::vector<std::unique_ptr<QQmlComponent>> ahead_;
};

} // namespace Velmora::Kit
