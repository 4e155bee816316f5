#pragma once
// The application against the local cloud, headless: each NewProcess() is a fresh start of the
// process (a new App over the same settings file and credential store, AWSHelper and the data
// model forgotten), which then chooses its first page. Alerts are answered by a script; the
// platform's network state is set by hand.
#include "CloudTest.h"
#include "PagesAtWork.h"

#include "kit/Alerts.h"
#include "kit/Essentials.h"
#include "pages/App.h"
#include "pages/MainPage.h"
#include "pages/SignUpPage.h"
#include "services/UserDataModel.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QPointer>

namespace Velmora::Testing {

class AppProcess {
public:
    bool Start()
    {
        if (!cloud.Start(&secrets))
            return false;
        auto source = std::make_unique<Kit::ManualConnectivitySource>(Kit::NetworkAccess::Internet);
        network = source.get();
        Kit::Connectivity::SetSource(std::move(source));
        Kit::AlertPresenter::Install(&alerts);
        return true;
    }
    ~AppProcess()
    {
        EndProcess();
        Kit::AlertPresenter::Install(nullptr);
    }

    // Ends the running process as a quit does: the stores are saved, then it is gone. What its
    // pages still do (the overview's first refresh, a token renewal) ends first: in this one test
    // process such work would otherwise outlive its application and write the next one's stores.
    void EndProcess()
    {
        if (!app)
            return;
        QDeadlineTimer deadline(60000);
        while (PagesAtWork() && !deadline.hasExpired())
            QTest::qWait(10);
        if (PagesAtWork())
            qWarning("pages of the ending process are still at work");
        app->SetQuitHandler([](int) {});
        Await(app->QuitAsync(0));
        app->SetMainPage(nullptr);
        app.reset();
    }

    // Starts the next process and waits until it shows its first page.
    void NewProcess()
    {
        EndProcess();
        CS::AWSHelper::ResetForTests();
        CS::UserDataModel::Instance().ResetForTests();
        alerts.ClearHistory();
        app = std::make_unique<App>();
        app->SetStores(std::make_unique<Kit::PropertyStore>(dir_.filePath(QStringLiteral("settings.conf"))),
                       &secrets);
        Await(app->Load());
        QTRY_VERIFY_WITH_TIMEOUT(app->IsFirstPageShown(), 30000);
    }

    // Whether a page of the running process (the main page, the kept shell, what they hold, the
    // modal pages) has a handler under way.
    bool PagesAtWork() const
    {
        return app && Testing::AnyAtWork(Testing::PagesOf(*app, {app->FlyoutShell()}));
    }

    // The sign-in page at the root of the main page, when that is the sign-in navigation page.
    SignUpPage* SignInPage() const
    {
        auto* nav = qobject_cast<Kit::NavigationPage*>(app ? app->MainPage() : nullptr);
        return nav ? qobject_cast<SignUpPage*>(nav->RootPage()) : nullptr;
    }
    // The shell when it is the main page.
    MainPage* Shell() const { return app ? qobject_cast<MainPage*>(app->MainPage()) : nullptr; }
    // The root page of the shell's detail.
    Kit::Page* DetailRoot() const
    {
        MainPage* shell = Shell();
        auto* detail = shell ? qobject_cast<Kit::NavigationPage*>(shell->Detail()) : nullptr;
        return detail ? detail->RootPage() : nullptr;
    }

    // What the credential store holds under a protected key (null when nothing), as a new
    // process would read it.
    QString StoredSecret(const QString& key) const
    {
        for (const QString& entry : secrets.Entries()) {
            const QJsonObject values = QJsonDocument::fromJson(entry.toUtf8()).object();
            if (values.contains(key))
                return values.value(key).toString();
        }
        return {};
    }

    // A new installation: nothing stored (no process may run).
    void ForgetEverything()
    {
        const QStringList keys = secrets.Entries().keys();
        for (const QString& key : keys)
            Await(secrets.Remove(key));
        QFile::remove(dir_.filePath(QStringLiteral("settings.conf")));
    }

    // A previous run signed in with these: the tokens are in the store.
    bool SignedInBefore(const QString& email, const QString& password = kPassword)
    {
        NewProcess();
        const auto signedIn =
            Await(CS::AWSHelper::SignInUser(SignUpPage::createUserName(email), email, password));
        if (signedIn.Failed())
            qWarning("sign-in failed: %s", qPrintable(signedIn.ErrorText()));
        return !signedIn.Failed();
    }

    CloudFixture cloud;
    Kit::MemoryCredentialStore secrets;
    Kit::ScriptedAlertPresenter alerts;
    Kit::ManualConnectivitySource* network = nullptr;
    std::unique_ptr<App> app;

private:
    QTemporaryDir dir_;
};

} // namespace Velmora::Testing
