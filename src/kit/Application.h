#pragma once
#include "Page.h"
#include "PageStackModel.h"
#include "PropertyStore.h"
#include "ProtectedProperties.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace Velmora::Kit {

enum class AppTheme { Unspecified, Light, Dark };

// The page kit's application: the main page, the modal stack above it, the persistent
// properties, the life-cycle calls. One instance at a time is Current.
class Application : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* MainPage READ MainPageObject NOTIFY MainPageChanged)
    Q_PROPERTY(QVariantList ModalStack READ ModalStackObjects NOTIFY ModalStackChanged)
    // The modal stack for views (rows come and go one at a time).
    Q_PROPERTY(QObject* ModalModel READ ModalModelObject CONSTANT)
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

private:
    QObject* MainPageObject() const { return mainPage_; }
    QVariantList ModalStackObjects() const;
    QObject* ModalModelObject() { return &modal_; }
    int RequestedThemeValue() const { return static_cast<int>(RequestedTheme()); }
    void saveQuietly();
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
};

} // namespace Velmora::Kit
