#pragma once
#include "kit/Application.h"
#include "services/Thresholds.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

namespace Velmora {

class MainPage;

// The application: it chooses the first page (sign-in, offline sign-in or the flyout shell) and
// gives every page the operations that bring the flyout shell back. The shell is made once, on
// first need, and kept for the life of the process.
class App : public Velmora::Kit::Application {
    Q_OBJECT
public:
    // CO2 thresholds in ppm while the settings hold none that can be used.
    static constexpr int DEFAULT_THRESHOLD_LOW = CS::DEFAULT_THRESHOLD_LOW;
    static constexpr int DEFAULT_THRESHOLD_HIGH = CS::DEFAULT_THRESHOLD_HIGH;

    explicit App(QObject* parent = nullptr);

    // The kit's current application as App; null while it is another kind.
    static App* Current();
    // The diagnostic sink ("Operation/detail=value"); discarded in release builds.
    static void DebugLog(const QString& message);

    using Kit::Application::SetMainPage;
    // Shows the flyout shell at its root page (after a sign-in, after a set-up).
    void SetMainPage();
    // Shows the flyout shell and rebuilds its detail page.
    void PopRoot();
    // Shows the flyout shell with the detail page it had.
    void BackMainPage();
    // Rebuilds the menu rows later on the UI thread (one rebuild per call).
    void ReloadFlyoutPage();

    // The flyout shell, null until something needed it.
    Velmora::MainPage* FlyoutShell() const;
    // Whether OnStart has shown its first page (tests wait for it).
    bool IsFirstPageShown() const { return firstPageShown_; }

    // Forgets the sign-in on this device: removes the three token keys from the protected store
    // and saves the stores. A failing save is logged; it never fails.
    static QCoro::Task<> RemoveStoredTokens();

    // The overview and the shell's menu (built when the menu first opens): the first page of a
    // start with a stored sign-in.
    QList<QUrl> StartLayouts() const override;

signals:
    void FirstPageShown();

protected:
    void OnStart() override;
    void OnSleep() override;
    void OnResume() override;

private:
    QCoro::Task<> ChooseFirstPage();
    void showFirstPage(Kit::Page* page);
    void showSignIn(bool hasNoNetwork);
    // The shell, made when it is still missing (owned by the application, so that the kit keeps
    // it while other pages are shown).
    Velmora::MainPage* shell();
    bool showsShell() const;

    QPointer<Velmora::MainPage> _mainPage;
    bool firstPageShown_ = false;
};

} // namespace Velmora
