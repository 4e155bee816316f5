#pragma once
#include "Page.h"
#include "PageStackModel.h"
#include "PropertyStore.h"
#include "ProtectedProperties.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>

namespace Velmora::Kit {

enum class AppTheme { Unspecified, Light, Dark };

// The page kit's application: the main page, the modal stack above it, the persistent
// properties, the life-cycle calls. One instance at a time is Current.
class Application : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KitApplication)
    QML_UNCREATABLE("the application is made by the head")
    Q_PROPERTY(Velmora::Kit::Page* MainPage READ MainPage NOTIFY MainPageChanged)
    Q_PROPERTY(QVariantList ModalStack READ ModalStackObjects NOTIFY ModalStackChanged)
    // The modal stack for views (rows come and go one at a time).
    Q_PROPERTY(Velmora::Kit::PageStackModel* ModalModel READ ModalModelObject CONSTANT)
    Q_PROPERTY(int RequestedTheme READ RequestedThemeValue NOTIFY RequestedThemeChanged)
public:
    explicit Application(QObject* parent = nullptr);
    ~Application() override;

    static Application* Current();

    Page* MainPage() const { return mainPage_; }
    // Replaces what the window shows; the old main page is dropped with its stacks and the
    // modal pages are closed.
    void SetMainPage(Page* page);

    PropertyStore& Properties();
    // Writes the settings file, then waits until every change of the protected properties has
    // reached the credential store. Fails with the settings file's error or with the
    // CredentialError of a protected write that failed (the settings are saved either way).
    QCoro::Task<> SavePropertiesAsync();
    ProtectedProperties& Protected();
    // Used by the head before LoadApplication (and by tests): where properties and secrets live.
    void SetStores(std::unique_ptr<PropertyStore> properties, CredentialStore* credentials);

    // LoadApplication: loads the protected properties, then calls OnStart once. When the
    // credential store cannot be read, OnStart still runs and ProtectedStoreError tells why.
    QCoro::Task<> Load();
    std::optional<CredentialError> ProtectedStoreError() const { return protectedError_; }
    bool IsStarted() const { return started_; }

    QList<Page*> ModalStack() const;
    QCoro::Task<> PushModalAsync(Page* page);
    QCoro::Task<Page*> PopModalAsync();

    AppTheme UserAppTheme() const { return userTheme_; }
    void SetUserAppTheme(AppTheme t);
    AppTheme RequestedTheme() const; // the user's choice, else the desktop's

    // Ends the application: saves the settings, waits for the protected properties' pending
    // writes (a failure is logged: the process ends anyway), then leaves the event loop with
    // QCoreApplication::exit(exitCode), from which the process returns. Only the first call
    // does this; later ones return at once.
    QCoro::Task<> QuitAsync(int exitCode = 0);
    // The same, started without waiting (for code that cannot await).
    void Quit(int exitCode = 0);
    bool IsQuitting() const { return quitting_; }
    // Tests: what QuitAsync does last instead of leaving the event loop (null restores it).
    using QuitHandler = std::function<void(int exitCode)>;
    void SetQuitHandler(QuitHandler handler) { quitHandler_ = std::move(handler); }
    // How long the end of the event loop (the window closed, QCoreApplication::quit) waits for
    // protected writes still under way; on the time scale.
    static constexpr std::chrono::milliseconds QuitWriteLimit{15000};

    // The layout files that the first page may need, the likeliest first: the shell window
    // compiles them in the background as soon as it exists, while the first page is still being
    // chosen, so that showing that page does not wait for them.
    virtual QList<QUrl> StartLayouts() const { return {}; }

    // Kit internals.
    void RefreshAppearance();
    bool IsInWindow(Page* page) const;
    static QList<Page*> VisibleChildrenOf(Page* page) { return page->VisibleChildren(); }
    // Escape and the bar's back button.
    Q_INVOKABLE bool SendBackButtonPressed();
    // The window lost or regained the application state.
    void SendSleep();
    void SendResume();

signals:
    void MainPageChanged();
    void ModalStackChanged();
    void RequestedThemeChanged();

protected:
    virtual void OnStart() {}
    virtual void OnSleep() {}
    virtual void OnResume() {}
    // The desktop's palette change (a theme switch) reaches the application object as an event.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVariantList ModalStackObjects() const;
    PageStackModel* ModalModelObject() { return &modal_; }
    int RequestedThemeValue() const { return static_cast<int>(RequestedTheme()); }
    void saveQuietly();
    void flushProtectedQuietly();
    void finishOnQuit();
    void takePage(Page* page, const char* operation);

    QPointer<Page> mainPage_;
    PageStackModel modal_;
    QList<QPointer<Page>> appeared_;
    quint64 refreshes_ = 0;
    std::unique_ptr<PropertyStore> properties_;
    std::unique_ptr<ProtectedProperties> protected_;
    std::optional<CredentialError> protectedError_;
    AppTheme userTheme_ = AppTheme::Unspecified;
    bool started_ = false;
    bool sleeping_ = false;
    bool quitting_ = false;
    QuitHandler quitHandler_;
};

} // namespace Velmora::Kit
