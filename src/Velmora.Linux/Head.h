#pragma once
#include "kit/Application.h"
#include "kit/Forms.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class QLocalServer;

namespace Velmora::Linux {

struct LaunchActivatedEventArgs {
    QString Arguments;
    bool PrelaunchActivated = false; // "--prelaunch" on the command line
};

// What a suspension hands out; the head completes its deferral at once.
class SuspendingDeferral {
public:
    void Complete() { completed_ = true; }
    bool IsCompleted() const { return completed_; }

private:
    bool completed_ = false;
};

// The root frame: it shows one page object, created from its type name.
class Frame : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<QObject*(const QString& arguments)>;
    static void RegisterPage(const QString& typeName, Factory factory);

    QObject* Content() const { return content_; }
    // Creates the page and shows it; on failure raises NavigationFailed and returns false.
    bool Navigate(const QString& typeName, const QString& arguments);

signals:
    void NavigationFailed(const QString& typeName);

private:
    static std::map<QString, Factory>& registry();
    QPointer<QObject> content_;
};

// The root window of the process: its content is the frame; it renders the kit's shell.
class Window : public QObject {
    Q_OBJECT
public:
    static Window* Current();
    // Ends the window with its QML (the end of the process, tests).
    static void Destroy();
    static void ResetForTests() { Destroy(); }
    Frame* Content() const { return content_; }
    void SetContent(Frame* frame) { content_ = frame; }
    void Activate();
    int ActivationCount() const { return activations_; }
    Kit::ShellWindow& Shell() { return shell_; }

private:
    QPointer<Frame> content_;
    Kit::ShellWindow shell_;
    int activations_ = 0;
};

// The head application: from the launch to the head main page (which loads the shared App).
class App : public QObject {
    Q_OBJECT
public:
    App();
    void OnLaunched(const LaunchActivatedEventArgs& e);
    void OnSuspending(SuspendingDeferral& deferral);
    [[noreturn]] void OnNavigationFailed(const QString& typeName);
    bool ContentLoaded() const { return _contentLoaded; }
    static Kit::AppTheme RequestedTheme() { return requestedTheme_; }

private:
    void InitializeComponent();
    bool _contentLoaded = false;
    static inline Kit::AppTheme requestedTheme_ = Kit::AppTheme::Unspecified;
};

// The head main page: creates the shared App and hands it to the kit.
class MainPage : public QObject {
    Q_OBJECT
public:
    using SharedAppFactory = std::function<Kit::Application*()>;
    static void SetSharedAppFactory(SharedAppFactory factory);

    explicit MainPage(const QString& arguments);
    Kit::Application* SharedApp() const { return app_; }
    QString Arguments() const { return arguments_; }

private:
    QPointer<Kit::Application> app_;
    QString arguments_;
};

class Program {
public:
    // Starts the process: one instance per user (a second start hands its arguments to the first
    // and ends), the Qt application, then the head App with the launch arguments.
    static int Main(int argc, char** argv, MainPage::SharedAppFactory sharedApp);
};

} // namespace Velmora::Linux
