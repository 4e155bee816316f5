// The account page against the local cloud, pushed on the shell's detail stack as the settings
// menu pushes it: the address line in both languages, the password change with every outcome of
// its failure table (refusals by name, faults injected where the cloud would not fail by itself,
// a renewal that fails first), log-out and deletion answered both ways, what the stores hold
// when the process ends, and what the next start shows.
#include "AccountTest.h"
#include "PageScene.h"

#include "RecordingNetwork.h"
#include "pages/AccountSettingPage.h"
#include "pages/SignUpPage.h"
#include "services/Uty.h"
#include "texts/AppResources.h"

#include <QApplication>

using namespace Velmora;
using namespace Velmora::Testing;
using Resources::AppResources;

namespace {

// Apart from addressLine, the tests work on a page from Open(), which signs in a new account,
// seeds the stores and swaps the end of the process for a recorder. A test then fills the form or
// taps a button inside RunHandler and compares the recorded alerts and overlay changes with the
// expected lists. Snapshot() reads the stores apart from the page, so copies taken before the tap,
// during an alert and at the quit show in which order things were written. The quit handler passes
// its findings to the assertions through the members ending in AtQuit_ and the quit counter.
// cleanup() undoes faults, clock and stored state after each row.
const QString NewPassword = QStringLiteral("Chang3d.Passw0rd");
// The secrets a log-out must remove. The tests loop over this list both to check that the keys are
// there beforehand and to build the set that must remain.
const QStringList TokenKeys{QStringLiteral("Tokens.id_token"), QStringLiteral("Tokens.access_token"),
                            QStringLiteral("Tokens.refresh_token")};

// An alert presenter whose alerts fail with what `raise` throws.
class FailingAlerts : public Kit::AlertPresenter {
public:
    // The first `accepted` alerts are answered with their accept button, every later one fails.
    explicit FailingAlerts(std::function<void()> raise, int accepted = 0)
        : raise_(std::move(raise)), accepted_(accepted)
    {}
    // The body is a coroutine, so what raise_ throws is kept in the task and comes out where the
    // page's handler awaits the alert, not at the call that made the task.
    QCoro::Task<bool> ShowAlert(Kit::AlertRequest) override
    {
        // With accepted = 1 the first alert finds 1, lowers it to 0 and answers true; the second
        // finds 0 and goes on to raise_. With the default 0 the very first alert fails.
        if (accepted_ > 0) {
            --accepted_;
            co_return true;
        }
        raise_();
        co_return false;
    }
    QCoro::Task<std::optional<QString>> ShowPrompt(Kit::PromptRequest) override { co_return std::nullopt; }

private:
    std::function<void()> raise_;
    int accepted_ = 0;
};

} // namespace

// Qt Test runs all slots on one instance, so the scene and the quit records outlive a single test.
// Whatever a test changes in them has to be reset by Open(), WatchQuit() or cleanup().
class AccountSetting : public QObject {
    Q_OBJECT
    PageScene scene;
    // Refers into scene, so scene has to stay declared before it: members are initialised in the
    // order of their declaration.
    AppProcess& p = scene.process;

    // What the stores hold, as a new process would read them.
    struct Stored {
        // The plain values of the property file, such as the mail address and the thresholds.
        QMap<QString, QString> settings;
        // The values of the secret store, such as the password, the tokens and the network
        // passphrases, flattened into one map whatever entry they came from.
        QMap<QString, QString> secrets;
    };
    // Takes copies, so a result kept from before a handler run can be compared with one taken
    // after it.
    Stored Snapshot()
    {
        Stored s;
        // A second store is opened on the application's file instead of asking the application's
        // own one, so a value that was set there but not yet saved does not count as stored.
        Kit::PropertyStore file(p.app->Properties().FilePath());
        for (const QString& key : file.Keys())
            s.settings.insert(key, file.Value(key));
        // An entry is the text of a JSON object whose members are merged into the map. Text that
        // does not parse gives an empty object and adds nothing, a member that is no string
        // becomes an empty string, and of two equal keys the later one wins.
        for (const QString& entry : p.secrets.Entries()) {
            const QJsonObject values = QJsonDocument::fromJson(entry.toUtf8()).object();
            for (auto it = values.begin(); it != values.end(); ++it)
                s.secrets.insert(it.key(), it.value().toString());
        }
        return s;
    }
    // A signed-in account with one sensor and a remembered form, the page on the detail stack.
    QPointer<AccountSettingPage> Open()
    {
        // Failure is reported as a null pointer, which callers must check before they touch the
        // page.
        if (!scene.NewAccount({QStringLiteral("Office")}))
            return {};
        // These values are spread over both stores: the password and the passphrase are found
        // among the secrets, the thresholds among the settings. The log-out and deletion tests
        // need something in each store to tell what was kept and what was cleared.
        CS::Uty::StoreParam(QStringLiteral("UserPassword"), kPassword);
        CS::Uty::StoreParam(QStringLiteral("ThresholdLow"), QStringLiteral("800"));
        CS::Uty::StoreParam(QStringLiteral("ThresholdHigh"), QStringLiteral("1500"));
        CS::Uty::StoreSsidPassword(QStringLiteral("HomeNet"), QStringLiteral("wifi-secret"));
        // Snapshot() reads the file, so the seeds have to be written before any test takes its
        // first copy; otherwise a later save would look like a change made by the page.
        Await(p.app->SavePropertiesAsync());
        // The overview under the page has loaded its readings (a renewal that a row makes fail
        // is then this page's alone), and an end of the process is only recorded.
        Kit::Page* overview = scene.Detail()->RootPage();
        if (!QTest::qWaitFor([overview] { return overview->RunningHandlers() == 0; }, 20000))
            return {};
        WatchQuit();
        QPointer<AccountSettingPage> page = scene.Push(new AccountSettingPage());
        // Cleared last, when the sign-in and the push are over: History().first(), alertsAtQuit_
        // and IdpRequests() then count from the opened page only.
        scene.alerts.ClearHistory();
        scene.f.ClearRequests();
        return page;
    }
    // Records the end of the process instead of ending it.
    void WatchQuit()
    {
        // Zero quits and -1 alerts mean that the process has not ended since the page was opened;
        // a real count of alerts cannot be negative.
        quits_ = 0;
        storedAtQuit_ = {};
        alertsAtQuit_ = -1;
        // The stores are copied inside the handler, at the moment the process would have ended. A
        // copy taken after the run could also contain what was written later and would prove
        // nothing about the quit.
        p.app->SetQuitHandler([this](int code) {
            ++quits_;
            quitCode_ = code;
            storedAtQuit_ = Snapshot();
            alertsAtQuit_ = static_cast<int>(scene.alerts.History().size());
        });
    }
    // Counts the requests recorded since Open() cleared them, also those that were answered with a
    // fault.
    int IdpRequests(const QString& operation)
    {
        int n = 0;
        // The operation is the last part of the header, after a dot. With the dot in the
        // comparison a target ending in ".AdminDeleteUser" is not counted as "DeleteUser".
        for (const Recorded& r : scene.f.Requests(QStringLiteral("idp")))
            if (r.header(QStringLiteral("X-Amz-Target")).endsWith(QLatin1Char('.') + operation))
                ++n;
        return n;
    }
    // Asks the cloud directly rather than through the application, so the answer tells which
    // password the service accepts now. An empty id means that the sign-in was refused.
    bool SignsInWith(const QString& password)
    {
        Reply refusal;
        return !scene.f.cloud.signIn(scene.username, password, &refusal).id.isEmpty();
    }
    // QVERIFY2 leaves only this helper: a fault the cloud does not take marks the row as failed,
    // while the calling test goes on.
    void Inject(const QList<QJsonObject>& faults)
    {
        for (const QJsonObject& f : faults)
            QVERIFY2(scene.f.Fault(f), qPrintable(QJsonDocument(f).toJson()));
    }
    void Fill(AccountSettingPage* page, const QString& current, const QString& proposed, const QString& again)
    {
        page->CurrentPasswordEntry()->SetText(current);
        page->NewPasswordEntry()->SetText(proposed);
        page->NewPasswordConfirmEntry()->SetText(again);
    }

    int quits_ = 0;
    // Has a meaning only once quits_ is above 0, so the counter is checked first.
    int quitCode_ = -1;
    int alertsAtQuit_ = -1;
    Stored storedAtQuit_;

private slots:
    void initTestCase() { QVERIFY(scene.Start()); }
    // Runs after every row, also after one that failed halfway, so the clean-up belongs here and
    // not at the end of the tests.
    void cleanup()
    {
        scene.ClearFaults();
        // Takes back the two hours that changeFailures moves the clock forward; the next row would
        // otherwise start with tokens that look expired.
        Kit::Clock::Set(nullptr);
        // The next start begins on a device without this row's tokens (a row may have revoked them).
        p.EndProcess();
        p.ForgetEverything();
    }

    void addressLine_data()
    {
        QTest::addColumn<QString>("culture");
        QTest::newRow("English") << "en_US";
        QTest::newRow("Japanese") << "ja_JP";
    }
    void addressLine()
    {
        QFETCH(QString, culture);
        QVERIFY(scene.NewAccount({QStringLiteral("Office")}));
        // Set after the account was made and before the page is built, so that the page takes its
        // texts in the row's language. The scope ends with the test.
        CultureScope language(culture);
        std::unique_ptr<AccountSettingPage> page(new AccountSettingPage());
        QCOMPARE(page->LabelMailAddress()->Text(),
                 AppResources::STR_MAILADDRESS() + QStringLiteral(": ") + scene.email);
        // The literal beginnings are needed beside the comparison above: if the resources fell
        // back to one language, page and AppResources would still agree with each other.
        QVERIFY(page->LabelMailAddress()->Text().startsWith(culture == QLatin1String("en_US")
                                                                ? QStringLiteral("mail address: ")
                                                                : QStringLiteral("メールアドレス")));
        QCOMPARE(page->PageTitle()->Text(), AppResources::STR_ACCOUNT_SETTINGS());
        QCOMPARE(page->TitleViewElement(), page->PageTitle());
        QCOMPARE(page->SaveUserButton()->Text(), AppResources::STR_SAVE());
        QCOMPARE(page->LogoutButton()->Text(), AppResources::STR_LOGOUT());
        QCOMPARE(page->DeleteUserButton()->Text(), AppResources::STR_DELETE_ACCOUNT());
    }

    // Checked in order before anything is sent; no overlay.
    void formChecks_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("message");
        QTest::newRow("no current password, before the length")
            << "" << NewPassword << NewPassword << AppResources::STR_ERR_PASSWORD_ISEMPTY();
        // An empty new password is also too short, yet the message for an empty field is expected:
        // emptiness is checked before length.
        QTest::newRow("no new password") << kPassword << ""
                                         << "" << AppResources::STR_ERR_PASSWORD_ISEMPTY();
        // "Abcde12" has a capital, small letters and digits but only seven characters, so the
        // length alone is at fault.
        QTest::newRow("seven characters") << kPassword << "Abcde12"
                                          << "Abcde12" << AppResources::STR_ERR_PASSWORD_LENGTH();
        // "abcdefg1" has exactly eight characters. It passes the length check and so reaches the
        // check of the characters.
        QTest::newRow("eight without a capital") << kPassword << "abcdefg1"
                                                 << "abcdefg1" << AppResources::STR_PASSWORD_NOTE();
        // Nine characters with capital, small letters and digits; only the "!" breaks the rule. A
        // dot is no such sign, since NewPassword contains one and is accepted.
        QTest::newRow("a sign outside the rule") << kPassword << "Abcdef12!"
                                                 << "Abcdef12!" << AppResources::STR_PASSWORD_NOTE();
        QTest::newRow("confirmation empty")
            << kPassword << NewPassword << "" << AppResources::STR_ERR_PASSWORD_NOT_MATCH();
        // The confirmation differs in its two capitals alone, so a comparison that ignored case
        // would let it pass.
        QTest::newRow("confirmation in another case") << kPassword << NewPassword << NewPassword.toLower()
                                                      << AppResources::STR_ERR_PASSWORD_NOT_MATCH();
    }
    void formChecks()
    {
        QFETCH(QString, current);
        QFETCH(QString, proposed);
        QFETCH(QString, again);
        QFETCH(QString, message);
        // A refused form leaves the page open, so one page can serve several rows. The QPointer
        // turns null when the page is destroyed between rows, and the next row then opens a new
        // one.
        static QPointer<AccountSettingPage> page;
        if (!page)
            page = Open();
        QVERIFY(page);
        scene.alerts.ClearHistory();
        Fill(page, current, proposed, again);
        const HandlerRun r =
            RunHandler(scene.alerts, page, page->busyScreen(), [] { page->SaveUserButton()->Click(); });
        QCOMPARE(r.titles, QStringList{AppResources::STR_ERR()});
        QCOMPARE(r.messages, QStringList{message});
        // An empty list means that the overlay did not change at all, not merely that it was
        // hidden at the end.
        QCOMPARE(r.overlay, QList<bool>{});
        QCOMPARE(IdpRequests(QStringLiteral("ChangePassword")), 0);
        QVERIFY(scene.IsShown(page));
    }

    // Every failure of the change: the alert over the overlay, the overlay gone after it, the
    // page kept with what was typed, nothing stored.
    void changeFailures_data()
    {
        QTest::addColumn<QList<QJsonObject>>("faults");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("renewal"); // "", "refused" or "no reply"
        QTest::addColumn<QString>("message");
        const QString op = QStringLiteral("ChangePassword");
        const QList<QJsonObject> none;
        // No fault is needed: the cloud itself refuses, because the typed password is not the
        // account's.
        QTest::newRow("wrong current password") << none << QStringLiteral("Wr0ng.password") << ""
                                                << AppResources::STR_ERR_FAILED_TO_CHANGE_PASSWORD();
        // Limits and errors on the service's side share one message, as trying later may help.
        for (const char* code :
             {"LimitExceededException", "InternalErrorException", "TooManyRequestsException"})
            QTest::newRow(code) << QList<QJsonObject>{Refusal(op, code)} << kPassword << ""
                                << AppResources::STR_ERR_TRY_AGAIN();
        // Both names blame the new password although it has passed the form's own checks, so the
        // user is sent back to the password rule.
        for (const char* code : {"InvalidPasswordException", "InvalidParameterException"})
            QTest::newRow(code) << QList<QJsonObject>{Refusal(op, code)} << kPassword << ""
                                << AppResources::STR_ERR_PASSWORD_LENGTH();
        QTest::newRow("PasswordResetRequiredException")
            << QList<QJsonObject>{Refusal(op, "PasswordResetRequiredException")} << kPassword << ""
            << AppResources::STR_ERR_NEED_TO_RESET_PASSWORD();
        // Names without a message of their own end in the general one; the last shows that the
        // page does not need to know a name to give an answer.
        for (const char* code : {"UserNotFoundException", "UserNotConfirmedException",
                                 "ResourceNotFoundException", "BrandNewException"})
            QTest::newRow(code) << QList<QJsonObject>{Refusal(op, code)} << kPassword << ""
                                << AppResources::STR_ERR_UNKNOWN();
        QTest::newRow("refusal without a name") << QList<QJsonObject>{IdpFault(op, "html502")} << kPassword
                                                << "" << AppResources::STR_ERR_UNKNOWN();
        // The injected status is 202. It belongs to the success range, but the page takes only 200
        // as a changed password.
        QTest::newRow("answer without success")
            << QList<QJsonObject>{OtherStatus(op)} << kPassword << "" << AppResources::STR_ERR_TRY_AGAIN();
        QTest::newRow("no reply") << QList<QJsonObject>{IdpFault(op, "drop")} << kPassword << ""
                                  << AppResources::STR_ERR_NO_INTERNET_CONNECTION();
        QTest::newRow("unreadable answer") << QList<QJsonObject>{IdpFault(op, "malformed")} << kPassword << ""
                                           << AppResources::STR_ERR_UNKNOWN_TRY_AGAIN();
        // The fault list stays empty because changeFailures revokes the tokens itself when it
        // reads "refused".
        QTest::newRow("renewal refused") << none << kPassword << "refused" << AppResources::STR_ERR_UNKNOWN();
        // The dropped reply is that of the token address, not of ChangePassword, so the failure
        // comes before the change is sent.
        QTest::newRow("renewal without reply")
            << QList<QJsonObject>{{{"service", "auth"}, {"path", "/oauth2/token"}, {"kind", "drop"}}}
            << kPassword << "no reply" << AppResources::STR_ERR_NO_INTERNET_CONNECTION();
    }
    void changeFailures()
    {
        QFETCH(QList<QJsonObject>, faults);
        QFETCH(QString, current);
        QFETCH(QString, renewal);
        QFETCH(QString, message);
        QPointer<AccountSettingPage> page = Open();
        QVERIFY(page);
        // The clock moves only after Open(), so signing in and loading the overview still work
        // with valid tokens.
        if (!renewal.isEmpty()) {
            // The tokens are about to expire: the change renews them first.
            Kit::Clock::Advance(std::chrono::hours(2));
            if (renewal == QLatin1String("refused"))
                scene.Control("POST", "/revoke", {{"username", scene.username}});
        }
        // Injected after Open() for the same reason: nothing of the preparation can meet or use up
        // the fault.
        Inject(faults);
        Fill(page, current, NewPassword, NewPassword);
        const HandlerRun r =
            RunHandler(scene.alerts, page, page->busyScreen(), [page] { page->SaveUserButton()->Click(); });
        QCOMPARE(r.titles, QStringList{AppResources::STR_ERR()});
        QCOMPARE(r.messages, QStringList{message});
        QCOMPARE(r.overlayAtAlerts, QList<bool>{true});
        QCOMPARE(r.overlay, (QList<bool>{true, false}));
        QVERIFY(!page->busyIndicator()->IsBusy());
        QVERIFY(scene.IsShown(page));
        QCOMPARE(quits_, 0);
        QCOMPARE(page->CurrentPasswordEntry()->Text(), current);
        QCOMPARE(page->NewPasswordEntry()->Text(), NewPassword);
        // The remembered password has to stay the one the service still accepts, or the next start
        // would fill the sign-in form with a wrong one.
        QCOMPARE(Snapshot().secrets.value(QStringLiteral("UserPassword")), kPassword);
        // At least one request, not exactly one, leaves room for a repeated attempt. After a
        // failed renewal there must be none, as the change has no valid token to go with.
        if (renewal.isEmpty())
            QVERIFY(IdpRequests(QStringLiteral("ChangePassword")) >= 1);
        else
            QCOMPARE(IdpRequests(QStringLiteral("ChangePassword")), 0);
    }

    // The alert of a failed change cannot be shown: the overlay goes all the same, also when
    // what was thrown is no std::exception (the page's handler guard reports that one).
    void overlayGoesWhenTheAlertFails_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::newRow("std::exception") << true;
        QTest::newRow("another type") << false;
    }
    void overlayGoesWhenTheAlertFails()
    {
        QFETCH(bool, standard);
        QPointer<AccountSettingPage> page = Open();
        QVERIFY(page);
        Fill(page, QStringLiteral("Wr0ng.password"), NewPassword, NewPassword);
        FailingAlerts failing([standard] {
            if (standard)
                throw std::runtime_error("no window");
            // An int is not caught by a handler for std::exception, so this row reaches the guard
            // around the page's handlers.
            throw 42;
        });
        // Installed only for the run, after Open() has finished with the scripted presenter. No
        // alert reaches scene.alerts meanwhile, so the record holds no titles or messages and only
        // the overlay and the errors are compared.
        Kit::AlertPresenter::Install(&failing);
        const HandlerRun r =
            RunHandler(scene.alerts, page, page->busyScreen(), [page] { page->SaveUserButton()->Click(); });
        // Put back before the first check, because a failed check leaves the function and destroys
        // the local presenter while it would still be installed.
        Kit::AlertPresenter::Install(&scene.alerts);
        QCOMPARE(r.overlay, (QList<bool>{true, false}));
        QVERIFY(page);
        QVERIFY(!page->busyIndicator()->IsBusy());
        QVERIFY(!page->busyIndicator()->IsVisible());
        // The page deals with a std::exception itself and nothing is reported; the other type
        // gives exactly one message, collected by RunHandler's message handler.
        QCOMPARE(r.errors.size(), standard ? 0 : 1);
        QVERIFY(scene.IsShown(page));
        QCOMPARE(Snapshot().secrets.value(QStringLiteral("UserPassword")), kPassword);
    }

    // Changed: the new password is stored (the address stays), then the alert, then back.
    void changeSucceeds()
    {
        QPointer<AccountSettingPage> page = Open();
        QVERIFY(page);
        // Depth() - 2 is the index of the page under the top one: with the overview and this page
        // the depth is 2 and the index 0.
        Kit::Page* below = scene.Detail()->Stack().at(scene.Detail()->Depth() - 2);
        Fill(page, kPassword, NewPassword, NewPassword);
        Stored atAlert;
        // The callback copies the stores while the alert is still unanswered. A password stored
        // only after the user's answer would be missing from atAlert.
        const HandlerRun r = RunHandler(
            scene.alerts, page, page->busyScreen(), [page] { page->SaveUserButton()->Click(); },
            [&] { atAlert = Snapshot(); });
        QCOMPARE(r.titles, QStringList{AppResources::STR_COMPLETE()});
        QCOMPARE(r.messages, QStringList{AppResources::STR_COMPLETE_CHANGE_PASSWORD()});
        QCOMPARE(atAlert.secrets.value(QStringLiteral("UserPassword")), NewPassword);
        QCOMPARE(atAlert.settings.value(QStringLiteral("UserMailAddress")), scene.email);
        QCOMPARE(scene.Detail()->CurrentPage(), below);
        // Both directions are needed: the new password works and the old one no longer does, so
        // the change has reached the service and not just this device.
        QVERIFY(SignsInWith(NewPassword));
        QVERIFY(!SignsInWith(kPassword));
    }

    void logoutDeclined()
    {
        QPointer<AccountSettingPage> page = Open();
        QVERIFY(page);
        const Stored before = Snapshot();
        scene.alerts.AnswerNext(false);
        const HandlerRun r =
            RunHandler(scene.alerts, page, page->busyScreen(), [page] { page->LogoutButton()->Click(); });
        QCOMPARE(r.titles, QStringList{AppResources::STR_LOGOUT()});
        QCOMPARE(r.messages, QStringList{AppResources::STR_ASK_LOGOUT()});
        const auto& question = scene.alerts.History().first().alert;
        QCOMPARE(question.accept, AppResources::STR_YES());
        QCOMPARE(question.cancel, AppResources::STR_NO());
        QCOMPARE(quits_, 0);
        QVERIFY(scene.IsShown(page));
        // Whole maps are compared, so an added, changed or lost key fails the test, not only a
        // lost token.
        QCOMPARE(Snapshot().secrets, before.secrets);
        QCOMPARE(Snapshot().settings, before.settings);
    }

    // Yes: the three token keys are gone when the process ends, everything else stays; the next
    // start is the sign-in page with both fields filled.
    void logoutEndsTheProcess()
    {
        QPointer<AccountSettingPage> page = Open();
        QVERIFY(page);
        const Stored before = Snapshot();
        // Makes sure that the tokens exist first; their absence at the quit would otherwise prove
        // nothing.
        for (const QString& key : TokenKeys)
            QVERIFY(before.secrets.contains(key));
        // Has to exist before the tap, since it is to catch a line written during the log-out.
        DiagnosticCapture lines;
        scene.alerts.AnswerNext(true);
        const HandlerRun r =
            RunHandler(scene.alerts, page, page->busyScreen(), [page] { page->LogoutButton()->Click(); });
        QCOMPARE(r.messages, QStringList{AppResources::STR_ASK_LOGOUT()});
        QCOMPARE(r.overlay, QList<bool>{});
        QCOMPARE(quits_, 1);
        QCOMPARE(quitCode_, 0);
        QCOMPARE(alertsAtQuit_, 1); // nothing is shown after the question
        for (const QString& key : TokenKeys)
            QVERIFY2(!storedAtQuit_.secrets.contains(key), qPrintable(key));
        QCOMPARE(storedAtQuit_.settings, before.settings);
        // The expected secrets are the earlier ones minus the three tokens. Equality then finds a
        // token left behind as well as another secret removed by mistake.
        QMap<QString, QString> kept = before.secrets;
        for (const QString& key : TokenKeys)
            kept.remove(key);
        QCOMPARE(storedAtQuit_.secrets, kept);
        QCOMPARE(storedAtQuit_.settings.value(QStringLiteral("UserMailAddress")), scene.email);
        QCOMPARE(storedAtQuit_.secrets.value(QStringLiteral("UserPassword")), kPassword);
        // The list is searched for a whole line, so one with text after the equals sign would not
        // match.
        QVERIFY(lines.Lines().contains(QStringLiteral("endpoint = ")));
        QVERIFY(scene.IsShown(page)); // no other page came

        // The quit was only recorded, so the old application still stands; this replaces it by a
        // start from what the stores now hold.
        p.NewProcess();
        SignUpPage* signIn = p.SignInPage();
        QVERIFY(signIn);
        QCOMPARE(signIn->InputEmail()->Text(), scene.email);
        QCOMPARE(signIn->InputPassword()->Text(), kPassword);
    }

    void deletionDeclined()
    {
        QPointer<AccountSettingPage> page = Open();
        QVERIFY(page);
        const Stored before = Snapshot();
        scene.alerts.AnswerNext(false);
        const HandlerRun r =
            RunHandler(scene.alerts, page, page->busyScreen(), [page] { page->DeleteUserButton()->Click(); });
        QCOMPARE(r.titles, QStringList{AppResources::STR_DELETE_ACCOUNT()});
        QCOMPARE(r.messages, QStringList{AppResources::STR_ASK_DELETE_ACCOUNT()});
        QCOMPARE(r.overlay, QList<bool>{});
        // The question comes before the request: after "no" the service must not have heard of the
        // deletion.
        QCOMPARE(IdpRequests(QStringLiteral("DeleteUser")), 0);
        QCOMPARE(quits_, 0);
        QCOMPARE(Snapshot().secrets, before.secrets);
        QCOMPARE(Snapshot().settings, before.settings);
    }

    // Without network, or refused by the service: the account stays, and so does everything on
    // this device.
    void deletionFails_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        const QString op = QStringLiteral("DeleteUser");
        QTest::newRow("no reply") << IdpFault(op, "drop");
        QTest::newRow("refused") << Refusal(op, "NotAuthorizedException");
        QTest::newRow("refused with a server error")
            << IdpFault(op, "serviceError", {{"errorType", "InternalErrorException"}, {"status", 500}});
    }
    void deletionFails()
    {
        QFETCH(QJsonObject, fault);
        QPointer<AccountSettingPage> page = Open();
        QVERIFY(page);
        const Stored before = Snapshot();
        Inject({fault});
        scene.alerts.AnswerNext(true);
        const HandlerRun r =
            RunHandler(scene.alerts, page, page->busyScreen(), [page] { page->DeleteUserButton()->Click(); });
        QCOMPARE(r.messages, (QStringList{AppResources::STR_ASK_DELETE_ACCOUNT(),
                                          AppResources::STR_ERR_COULD_NOT_REMOVE_ACCOUNT()}));
        QCOMPARE(r.titles.last(), AppResources::STR_ERR());
        // The question stands without the overlay and the failure alert over it. With the changes
        // true, false this shows that the overlay starts only after the "yes" and goes once the
        // second alert is answered.
        QCOMPARE(r.overlayAtAlerts, (QList<bool>{false, true}));
        QCOMPARE(r.overlay, (QList<bool>{true, false}));
        QCOMPARE(quits_, 0);
        QVERIFY(scene.IsShown(page));
        QCOMPARE(Snapshot().secrets, before.secrets);
        QCOMPARE(Snapshot().settings, before.settings);
        scene.ClearFaults();
        // The account is still there at the service with its old password; the unchanged stores
        // alone could not show that.
        QVERIFY(SignsInWith(kPassword));
    }

    // The deletion's failure alert cannot be shown: the overlay still goes, nothing is cleared.
    void deletionOverlayGoesWhenTheAlertFails()
    {
        QPointer<AccountSettingPage> page = Open();
        QVERIFY(page);
        const Stored before = Snapshot();
        Inject({IdpFault(QStringLiteral("DeleteUser"), "drop")});
        // The 1 lets the question be accepted, so the deletion starts and its request is dropped.
        // The second alert, which should report this, then throws.
        FailingAlerts failing([] { throw std::runtime_error("no window"); }, 1);
        Kit::AlertPresenter::Install(&failing);
        const HandlerRun r =
            RunHandler(scene.alerts, page, page->busyScreen(), [page] { page->DeleteUserButton()->Click(); });
        Kit::AlertPresenter::Install(&scene.alerts);
        QCOMPARE(r.overlay, (QList<bool>{true, false}));
        QVERIFY(page);
        QVERIFY(!page->busyIndicator()->IsVisible());
        QCOMPARE(quits_, 0);
        QCOMPARE(Snapshot().secrets, before.secrets);
        scene.ClearFaults();
    }

    // Deleted: both stores are empty before the alert (thresholds and passphrases included); the
    // process ends after it; the next start is an empty sign-in page.
    void deletionClearsEverything()
    {
        QPointer<AccountSettingPage> page = Open();
        QVERIFY(page);
        const Stored before = Snapshot();
        // One key of each store is checked beforehand, so that the empty maps below are known to
        // come from the deletion.
        QVERIFY(before.settings.contains(QStringLiteral("ThresholdLow")));
        QVERIFY(before.secrets.contains(QStringLiteral("SSID_HomeNet")));
        Stored atAlert;
        int alerts = 0;
        scene.alerts.AnswerNext(true);
        const HandlerRun r = RunHandler(
            scene.alerts, page, page->busyScreen(), [page] { page->DeleteUserButton()->Click(); },
            [&] {
                // The first alert is the question, when nothing has been deleted yet; the second
                // reports the completion, and only there must the stores be empty.
                if (++alerts == 2)
                    atAlert = Snapshot();
            });
        QCOMPARE(r.titles,
                 (QStringList{AppResources::STR_DELETE_ACCOUNT(), AppResources::STR_DELETE_ACCOUNT()}));
        QCOMPARE(r.messages, (QStringList{AppResources::STR_ASK_DELETE_ACCOUNT(),
                                          AppResources::STR_COMPLETE_DELETE_ACCOUNT()}));
        QCOMPARE(atAlert.settings, (QMap<QString, QString>{}));
        QCOMPARE(atAlert.secrets, (QMap<QString, QString>{}));
        // Counts the entries themselves, because an entry left behind with an empty object would
        // not show up in Snapshot().
        QCOMPARE(p.secrets.Entries().size(), 0);
        QCOMPARE(quits_, 1);
        // Both alerts were already shown when the process ended, so the user sees the confirmation
        // first.
        QCOMPARE(alertsAtQuit_, 2);
        QCOMPARE(storedAtQuit_.settings, (QMap<QString, QString>{}));
        QCOMPARE(storedAtQuit_.secrets, (QMap<QString, QString>{}));
        // The service no longer knows the user, so the account is gone there and not only on this
        // device.
        QCOMPARE(scene.f.cloud.control("GET", QStringLiteral("/users?name=") + scene.username).status, 404);

        p.NewProcess();
        SignUpPage* signIn = p.SignInPage();
        QVERIFY(signIn);
        QCOMPARE(signIn->InputEmail()->Text(), QString());
        QCOMPARE(signIn->InputPassword()->Text(), QString());
    }
};

// Supplies main() with a QApplication. The class with Q_OBJECT is defined in this source file, so
// the generated moc code has to be included after it.
QTEST_MAIN(AccountSetting)
#include "tst_accountsetting.moc"
