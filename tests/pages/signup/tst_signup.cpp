// The sign-in and sign-up page against the local cloud: the form checks, every outcome of
// sign-in, registration and the forgotten-password flow (faults injected where the cloud would
// not fail by itself), what each stores, the busy overlay around each call, and the offline
// alert that is shown once.
#include "AppProcess.h"

#include "pages/AddSensorPage.h"
#include "pages/SensorDataPage.h"
#include "pages/SetNewPasswordFromForgotPage.h"
#include "services/Uty.h"
#include "texts/AppResources.h"

#include <QApplication>
#include <QJsonArray>

using namespace Velmora;
using namespace Velmora::Testing;
using Resources::AppResources;

namespace {

// These accounts are seeded once and shared by all tests, so a row must not spoil an account for
// another. The "too many requests" row of forgotPassword uses up the reset requests of
// RegConfirmed, which leaves Confirmed usable for the row that expects a mail.
const QString Confirmed = QStringLiteral("signin@example.com");
const QString Unconfirmed = QStringLiteral("pending@example.com");
const QString RegConfirmed = QStringLiteral("taken@example.com");
const QString RegUnconfirmed = QStringLiteral("waiting@example.com");
// Its user name is that of "ab@c.test", whose account exists.
const QString SameUserName = QStringLiteral("a@bc.test");
// It meets the password rule, so it passes the form check and reaches the cloud, where it differs
// from the kPassword of the accounts seeded as unconfirmed.
const QString OtherPassword = QStringLiteral("Differ3nt.pw");

// Builds the description that inject() hands to the cloud. The service decides the key of the
// target: "web", "api" and "auth" are matched by "path", others by "target". For example,
// fault("idp", "SignUp", "drop") gives service "idp", kind "drop", target "SignUp".
QJsonObject fault(const QString& service, const QString& target, const QString& kind,
                  const QJsonObject& more = {})
{
    QJsonObject f{{QStringLiteral("service"), service}, {QStringLiteral("kind"), kind}};
    if (service == QLatin1String("web"))
        f.insert(QStringLiteral("path"), target);
    else if (service == QLatin1String("api") || service == QLatin1String("auth"))
        f.insert(QStringLiteral("path"), target);
    else
        f.insert(QStringLiteral("target"), target);
    // Inserted last, so a key in `more` replaces one of the same name set above.
    for (auto it = more.begin(); it != more.end(); ++it)
        f.insert(it.key(), it.value());
    return f;
}

// A fault in which the identity service answers with the given error type instead of carrying out
// the operation.
QJsonObject refusal(const QString& target, const QString& code)
{
    return fault(QStringLiteral("idp"), target, QStringLiteral("serviceError"),
                 {{QStringLiteral("errorType"), code}});
}

// With this fault sign-in and registration must end in INVALID_NETWORK, while the
// forgotten-password flow must still succeed.
const QJsonObject ProbeFails =
    fault(QStringLiteral("web"), QStringLiteral("/connecttest.txt"), QStringLiteral("html502"));

} // namespace

// These types are used as data columns, which QtTest carries through the meta-type system. The
// macro specialises a Qt template, so it stays outside the namespaces.
Q_DECLARE_METATYPE(QList<QJsonObject>)
Q_DECLARE_METATYPE(std::optional<QString>)

class SignIn : public QObject {
    Q_OBJECT
    AppProcess p;

    // What one handler run showed: the overlay's changes, whether it was on at each alert.
    struct Run {
        // One entry for each visibility change: {true, false} means shown once and hidden once, an
        // empty list means never shown.
        QList<bool> overlay;
        // Runs parallel to titles and messages: entry i tells whether the overlay was on when
        // alert i appeared.
        QList<bool> overlayAtAlerts;
        QStringList titles;
        QStringList messages;
    };

    // Starts a process with nobody signed in and nothing stored; its sign-in page.
    SignUpPage* freshPage()
    {
        // The store is wiped between the two processes, so the new one finds no address, password
        // or tokens and opens on the sign-in page. Faults are injected after this call, so that
        // they meet the handler under test and not the start.
        p.EndProcess();
        p.ForgetEverything();
        p.NewProcess();
        return p.SignInPage();
    }
    // Runs the handler that `start` triggers to its end and records what it showed.
    template <class Start>
    Run run(SignUpPage* page, Start start)
    {
        Run r;
        // The connections below write to `r` by reference. They are tied to this object, so they
        // end with this call and no later signal can reach a finished Run.
        QObject context;
        connect(page->busyScreen(), &Kit::View::IsVisibleChanged, &context,
                [&r, page] { r.overlay << page->busyScreen()->IsVisible(); });
        // Prompts arrive through this signal too, which is why forgotPassword finds its prompt as
        // the first recorded message.
        connect(&p.alerts, &Kit::ScriptedAlertPresenter::AlertShown, &context,
                [&r, page](const QString& title, const QString& message) {
                    r.titles << title;
                    r.messages << message;
                    r.overlayAtAlerts << page->busyScreen()->IsVisible();
                });
        // A successful sign-in replaces the page with the shell and may delete it. The guard then
        // turns null, which the wait below counts as finished instead of reading a dead page.
        QPointer<SignUpPage> guard(page);
        // Called only after both connections exist, because a handler may show the overlay or an
        // alert before the click returns.
        start();
        // QTRY_VERIFY leaves its function with a plain return, which would not compile in a
        // function returning Run, hence the lambda. After a timeout the failure is recorded, but
        // run() still returns what it has and the caller goes on.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!guard || guard->RunningHandlers() == 0, 60000); }();
        return r;
    }
    void fill(SignUpPage* page, const QString& email, const QString& password)
    {
        page->InputEmail()->SetText(email);
        page->InputPassword()->SetText(password);
    }
    void inject(const QList<QJsonObject>& faults)
    {
        // A failed QVERIFY2 returns from inject() only: the test is marked as failed, with the
        // refused fault as its message, but the calling function continues.
        for (const QJsonObject& f : faults)
            QVERIFY2(p.cloud.Fault(f), qPrintable(QJsonDocument(f).toJson()));
    }
    // Asks the cloud's outbox for the mails to one address and keeps those of one kind. Tests
    // compare the count before and after a run, since seeding and earlier rows may have sent mails
    // to the same address.
    QJsonArray mails(const QString& to, const QString& kind)
    {
        const QJsonArray all = p.cloud.cloud
                                   .control("GET", QStringLiteral("/outbox?to=") +
                                                       QString::fromLatin1(QUrl::toPercentEncoding(to)))
                                   .json()
                                   .value(QStringLiteral("mails"))
                                   .toArray();
        QJsonArray out;
        for (const QJsonValue& m : all)
            if (m.toObject().value(QStringLiteral("kind")).toString() == kind)
                out.append(m);
        return out;
    }
    // The identity requests of one operation, as the cloud received them.
    QList<QJsonObject> idpBodies(const QString& operation)
    {
        QList<QJsonObject> out;
        // The dot before the operation makes the whole name match. Without it "SignUp" would also
        // match "ConfirmSignUp", and "ForgotPassword" would match "ConfirmForgotPassword". The log
        // covers the time since the last ClearRequests().
        for (const Recorded& r : p.cloud.Requests(QStringLiteral("idp")))
            if (r.header(QStringLiteral("X-Amz-Target")).endsWith(QLatin1Char('.') + operation))
                out << QJsonDocument::fromJson(r.body().toUtf8()).object();
        return out;
    }
    // The address is kept in the application's properties and the password in the secret store, so
    // tests of what is stored have to look in both places.
    QString storedAddress() { return p.app->Properties().Value(QStringLiteral("UserMailAddress")); }
    QString storedPassword() { return p.StoredSecret(QStringLiteral("UserPassword")); }

private slots:
    // QtTest runs this once before the other slots, and runs none of them if it fails. The slots
    // then run in the order of declaration, each once for every row of its _data function.
    void initTestCase()
    {
        QVERIFY(p.Start());
        // The two sensors matter: signInSucceeds expects SensorDataPage as the first page after
        // the sign-in.
        p.cloud.Seed(Confirmed, 2);
        p.cloud.Seed(RegConfirmed, 0);
        p.cloud.Seed(QStringLiteral("ab@c.test"), 0);
        // These accounts are left unconfirmed, with a known password, so that a sign-in with the
        // right password is still turned down. The seed sends a confirmation mail of its own,
        // which the tests subtract by counting first.
        for (const QString& email : {Unconfirmed, RegUnconfirmed})
            QCOMPARE(p.cloud.cloud
                         .control("POST", QStringLiteral("/seed"),
                                  {{QStringLiteral("email"), email},
                                   {QStringLiteral("password"), kPassword},
                                   {QStringLiteral("sensors"), 0},
                                   {QStringLiteral("confirmed"), false}})
                         .status,
                     200);
    }
    // Runs before every data row, so idpBodies() never sees requests of an earlier row.
    void init() { p.cloud.ClearRequests(); }
    void cleanup()
    {
        // Runs after each row, a failed one included, so that neither a leftover fault nor the
        // offline state reaches the next test.
        p.cloud.ClearFaults();
        p.network->Set(Kit::NetworkAccess::Internet);
    }

    void passwordRule_data()
    {
        // Each refused row is meant to isolate one condition. The accepted characters, as the rows
        // show them, are ASCII letters, digits and the signs . ? / and -.
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("valid");
        // Exactly eight characters, the shortest length accepted; "Abcdef1" below has seven and is
        // refused.
        QTest::newRow("eight, capital, small, digit") << "Abcdefg1" << true;
        QTest::newRow("the four signs") << "Ab1.?/-x" << true;
        // 36 characters, so an upper limit at or below 35 would fail here.
        QTest::newRow("long") << "Abcdefghijklmnopqrstuvwxyz0123456789" << true;
        QTest::newRow("seven") << "Abcdef1" << false;
        QTest::newRow("no capital") << "abcdefg1" << false;
        QTest::newRow("no small letter") << "ABCDEFG1" << false;
        QTest::newRow("no digit") << "Abcdefgh" << false;
        QTest::newRow("blank") << "Abc defg1" << false;
        // Nine characters with a capital, small letters and a digit: only the exclamation mark can
        // be the reason for the refusal.
        QTest::newRow("exclamation mark") << "Abcdefg1!" << false;
        QTest::newRow("underscore") << "Abcdefg_1" << false;
        QTest::newRow("at sign") << "Abcd@efg1" << false;
        // The umlaut is also the only capital here, so the row fails both if it counts as a
        // capital and if it is accepted as a letter.
        QTest::newRow("non-ASCII letter") << "Äbcdefg1x" << false;
        // In many regular expressions "$" also matches before a final line break. The row makes
        // sure that the whole string is checked.
        QTest::newRow("final line break") << "Abcdefg1\n" << false;
        QTest::newRow("empty") << "" << false;
    }
    void passwordRule()
    {
        QFETCH(QString, password);
        QFETCH(bool, valid);
        QCOMPARE(SignUpPage::IsValidPassword(password), valid);
    }

    void userNameDropsEveryAtSign()
    {
        // Case and dots are kept; only the "@" goes.
        QCOMPARE(SignUpPage::createUserName(QStringLiteral("Mary.Major@Example.com")),
                 QStringLiteral("Mary.MajorExample.com"));
        QCOMPARE(SignUpPage::createUserName(QStringLiteral("a@b@c.test")), QStringLiteral("abc.test"));
    }

    // The form is checked before anything is shown or sent.
    void formChecksComeFirst_data()
    {
        QTest::addColumn<bool>("registers");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // Gives eight rows, the same four mistakes for each button, so both flows are held to the
        // same checks and messages.
        for (const bool reg : {false, true}) {
            const char* flow = reg ? "register" : "sign in";
            QTest::addRow("%s: no address", flow)
                << reg << "" << kPassword << AppResources::STR_INVALID_EMAIL();
            QTest::addRow("%s: not an address", flow)
                << reg << "signin.example.com" << kPassword << AppResources::STR_INVALID_EMAIL();
            QTest::addRow("%s: empty password", flow)
                << reg << Confirmed << "" << AppResources::STR_PASSWORD_NOTE();
            // Nine characters with small letters and a digit but no capital, so it is not empty
            // and fails by the rule itself.
            QTest::addRow("%s: against the rule", flow)
                << reg << Confirmed << "password1" << AppResources::STR_PASSWORD_NOTE();
        }
    }
    void formChecksComeFirst()
    {
        QFETCH(bool, registers);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, message);
        SignUpPage* page = freshPage();
        QVERIFY(page);
        // Cleared again after the start, so the zero counts below speak of the button alone and
        // not of requests the new process may have made.
        p.cloud.ClearRequests();
        fill(page, email, password);
        Kit::Button* button = registers ? page->RegisterButton() : page->LoginButton();
        const Run r = run(page, [button] { button->Click(); });
        QCOMPARE(r.messages, QStringList{message});
        QCOMPARE(r.titles, QStringList{AppResources::STR_ERR()});
        // The overlay must never have been shown, not merely be hidden at the end.
        QCOMPARE(r.overlay, QList<bool>{});
        // Neither the connection probe nor the identity service may have been asked, so a mistake
        // in the form is reported without any network.
        QCOMPARE(p.cloud.Requests(QStringLiteral("web")).size(), 0);
        QCOMPARE(p.cloud.Requests(QStringLiteral("idp")).size(), 0);
    }

    void signInSucceeds()
    {
        SignUpPage* page = freshPage();
        fill(page, Confirmed, kPassword);
        // From here on the test asks `p` and not `page`, because the shell has taken the page's
        // place.
        const Run r = run(page, [page] { page->LoginButton()->Click(); });
        QCOMPARE(r.messages, QStringList{});
        QCOMPARE(r.overlay, (QList<bool>{true, false}));
        QVERIFY2(p.Shell(), "the shell replaced the sign-in page");
        // The account has sensors, so their data page comes first. When the list cannot be read,
        // the next test expects AddSensorPage instead.
        QVERIFY(qobject_cast<SensorDataPage*>(p.DetailRoot()));
        QCOMPARE(p.Shell()->FlyoutMenu()->FlyoutPageItems().size(), 3);
        QCOMPARE(storedAddress(), Confirmed);
        QCOMPARE(storedPassword(), kPassword);
        QVERIFY(!p.StoredSecret(QStringLiteral("Tokens.refresh_token")).isEmpty());
        // Signed in under the address without its "@".
        const QList<QJsonObject> auth = idpBodies(QStringLiteral("InitiateAuth"));
        // Exactly one request: a second InitiateAuth would mean that the sign-in was started
        // twice. For this account the expected user name is "signinexample.com".
        QCOMPARE(auth.size(), 1);
        QCOMPARE(
            auth.first().value(QStringLiteral("AuthParameters")).toObject().value(QStringLiteral("USERNAME")),
            QJsonValue(SignUpPage::createUserName(Confirmed)));

        // The next start is signed in and does not show the sign-in page.
        p.NewProcess();
        // NewProcess() is called without ForgetEverything(), so the new process has only the
        // stored data to sign in from.
        QVERIFY(p.Shell());
    }

    // The sign-in holds even when the sensor list cannot be read: the overview loads it again.
    void signInWhoseSensorLoadFailsReachesTheShell_data()
    {
        QTest::addColumn<QString>("kind");
        // One row gives a reply that cannot be parsed, the other no reply at all; both must leave
        // the sign-in standing.
        QTest::newRow("cut JSON") << "malformed";
        QTest::newRow("no reply") << "drop";
    }
    void signInWhoseSensorLoadFailsReachesTheShell()
    {
        QFETCH(QString, kind);
        SignUpPage* page = freshPage();
        // Only the sensor list is hit, so the identity exchange before it still succeeds.
        inject({fault(QStringLiteral("api"), QStringLiteral("/prod/sensors"), kind)});
        fill(page, Confirmed, kPassword);
        const Run r = run(page, [page] { page->LoginButton()->Click(); });
        QCOMPARE(r.messages, QStringList{});
        QVERIFY2(p.Shell(), "the shell replaced the sign-in page");
        // The account has two sensors, but the unread list leaves the shell on the page for adding
        // one. The stored address shows that the sign-in was still kept.
        QVERIFY(qobject_cast<AddSensorPage*>(p.DetailRoot()));
        QCOMPARE(storedAddress(), Confirmed);
    }

    void signInFailures_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QList<QJsonObject>>("faults");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("confirmationMails"); // sent again (after the seed's own)
        const QList<QJsonObject> none;
        // This row and the next expect the same message, so the page does not tell whether the
        // account exists.
        QTest::newRow("wrong password")
            << Confirmed << OtherPassword << none << AppResources::INVALID_LOGIN_PARAMETER() << 0;
        QTest::newRow("unknown account")
            << "nobody@example.com" << kPassword << none << AppResources::INVALID_LOGIN_PARAMETER() << 0;
        // The password is right here, so the missing confirmation is the only reason for the
        // failure, and one new mail is expected.
        QTest::newRow("unconfirmed account")
            << Unconfirmed << kPassword << none << AppResources::STR_ERR_NOT_CONFIRMED_EMAIL() << 1;
        QTest::newRow("probe fails") << Confirmed << kPassword << QList<QJsonObject>{ProbeFails}
                                     << AppResources::INVALID_NETWORK() << 0;
        // A lost first request counts as a missing connection. The last row breaks the following
        // step, RespondToAuthChallenge, with an unreadable answer and expects the general message
        // instead.
        QTest::newRow("no reply") << Confirmed << kPassword
                                  << QList<QJsonObject>{fault("idp", "InitiateAuth", "drop")}
                                  << AppResources::STR_ERR_NO_INTERNET_CONNECTION() << 0;
        // Failures left open: the application goes on and says to try again.
        QTest::newRow("resend fails")
            << Unconfirmed << kPassword << QList<QJsonObject>{fault("idp", "ResendConfirmationCode", "drop")}
            << AppResources::STR_ERR_UNKNOWN_TRY_AGAIN() << 0;
        QTest::newRow("unreadable answer")
            << Confirmed << kPassword
            << QList<QJsonObject>{fault("idp", "RespondToAuthChallenge", "malformed")}
            << AppResources::STR_ERR_UNKNOWN_TRY_AGAIN() << 0;
    }
    void signInFailures()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QList<QJsonObject>, faults);
        QFETCH(QString, message);
        QFETCH(int, confirmationMails);
        SignUpPage* page = freshPage();
        // Kept only for comparison: the same pointer after the run proves that no other page took
        // over.
        Kit::Page* mainPage = p.app->MainPage();
        // Counted before the faults and the click. The unconfirmed account already has the seed's
        // mail, and any resend by an earlier row, so only the difference says something.
        const int mailsBefore = static_cast<int>(mails(email, QStringLiteral("sign-up")).size());
        inject(faults);
        fill(page, email, password);
        const Run r = run(page, [page] { page->LoginButton()->Click(); });
        QCOMPARE(r.messages, QStringList{message});
        QCOMPARE(r.titles, QStringList{AppResources::STR_ERR()});
        QCOMPARE(r.overlay, (QList<bool>{true, false}));
        // The alert comes up while the overlay is still on; the overlay goes only afterwards, as
        // the order {true, false} with one alert shows.
        QCOMPARE(r.overlayAtAlerts, QList<bool>{true});
        QCOMPARE(mails(email, QStringLiteral("sign-up")).size(), mailsBefore + confirmationMails);
        // The resend names the account by its address, not by the user name signed in with.
        for (const QJsonObject& resend : idpBodies(QStringLiteral("ResendConfirmationCode")))
            QCOMPARE(resend.value(QStringLiteral("Username")).toString(), email);
        // Still on the page, the form as typed, nothing stored.
        QCOMPARE(p.app->MainPage(), mainPage);
        QCOMPARE(page->InputEmail()->Text(), email);
        QCOMPARE(page->InputPassword()->Text(), password);
        // Contains() and isNull() ask whether an entry exists at all, so a stored but empty value
        // would fail here.
        QVERIFY(!p.app->Properties().Contains(QStringLiteral("UserMailAddress")));
        QVERIFY(storedPassword().isNull());
        // The probe comes first: when it fails, no sign-in request may leave the application.
        if (message == AppResources::INVALID_NETWORK())
            QCOMPARE(idpBodies(QStringLiteral("InitiateAuth")).size(), 0);
    }

    void registration_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QList<QJsonObject>>("faults");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // Tells whether address and password are kept for the next start. Only the new account and
        // the confirmed existing one expect it.
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("confirmationMails");
        const QList<QJsonObject> none;
        const QString err = AppResources::STR_ERR();
        // Accounts made by a row stay in the cloud for the later ones, so rows that sign up a new
        // address each use one of their own.
        QTest::newRow("new account") << "newcomer@example.com" << none << AppResources::STR_CONFIRMATION()
                                     << AppResources::STR_CONFIRM_NUMBER_NOTE() << true << 1;
        // The typed password is kept although nobody checked it.
        QTest::newRow("confirmed account exists")
            << RegConfirmed << none << err << AppResources::STR_ERR_EMAIL_ALREADY_REGISTERED() << true << 0;
        QTest::newRow("unconfirmed account exists")
            << RegUnconfirmed << none << err << AppResources::STR_ERR_NOT_CONFIRMED_EMAIL() << false << 1;
        // The user name is taken, but by an account with another address. The page therefore
        // reports a failed sign-up, not an address already registered, and no mail goes out.
        QTest::newRow("user name of another address")
            << SameUserName << none << err << AppResources::STR_SIGNUP_FAILED() << false << 0;
        // The refusal has to be injected, because the form check stops a weak password before it
        // is sent. The password used here passes that check.
        QTest::newRow("password refused")
            << "weak@example.com" << QList<QJsonObject>{refusal("SignUp", "InvalidPasswordException")} << err
            << AppResources::STR_ERR_PASSWORD_LENGTH() << false << 0;
        // The cloud takes the registration and sends its mail, but answers 202. The page counts
        // that as a failure and stores nothing, although one mail is expected.
        QTest::newRow("accepted with another status")
            << "accepted@example.com"
            << QList<QJsonObject>{fault("idp", "SignUp", "status", {{QStringLiteral("status"), 202}})} << err
            << AppResources::STR_SIGNUP_FAILED() << false << 1;
        QTest::newRow("probe fails") << "offline@example.com" << QList<QJsonObject>{ProbeFails} << err
                                     << AppResources::INVALID_NETWORK() << false << 0;
        // Failures left open: the application goes on and says to try again.
        QTest::newRow("another refusal")
            << "busy@example.com" << QList<QJsonObject>{refusal("SignUp", "TooManyRequestsException")} << err
            << AppResources::STR_ERR_UNKNOWN_TRY_AGAIN() << false << 0;
        // Unlike the sign-in, a lost SignUp request gives the general message and not the one
        // about the connection.
        QTest::newRow("no reply") << "silent@example.com"
                                  << QList<QJsonObject>{fault("idp", "SignUp", "drop")} << err
                                  << AppResources::STR_ERR_UNKNOWN_TRY_AGAIN() << false << 0;
        // Uses an account that exists, so the outcome depends on the lookup: without the fault the
        // same address is reported as already registered.
        QTest::newRow("status lookup fails")
            << RegConfirmed << QList<QJsonObject>{refusal("ListUsers", "InternalErrorException")} << err
            << AppResources::STR_ERR_UNKNOWN_TRY_AGAIN() << false << 0;
        QTest::newRow("resend fails")
            << RegUnconfirmed << QList<QJsonObject>{fault("idp", "ResendConfirmationCode", "drop")} << err
            << AppResources::STR_ERR_UNKNOWN_TRY_AGAIN() << false << 0;
    }
    void registration()
    {
        QFETCH(QString, email);
        QFETCH(QList<QJsonObject>, faults);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, stored);
        QFETCH(int, confirmationMails);
        SignUpPage* page = freshPage();
        Kit::Page* mainPage = p.app->MainPage();
        const int mailsBefore = static_cast<int>(mails(email, QStringLiteral("sign-up")).size());
        inject(faults);
        // The same password is typed in every row, whatever the account has, so a stored password
        // can only be the typed one.
        fill(page, email, OtherPassword);
        const Run r = run(page, [page] { page->RegisterButton()->Click(); });
        QCOMPARE(r.titles, QStringList{title});
        QCOMPARE(r.messages, QStringList{message});
        QCOMPARE(r.overlay, (QList<bool>{true, false}));
        QCOMPARE(r.overlayAtAlerts, QList<bool>{true});
        QCOMPARE(mails(email, QStringLiteral("sign-up")).size(), mailsBefore + confirmationMails);
        // Nobody is signed in; the page stays.
        QCOMPARE(p.app->MainPage(), mainPage);
        // Even a successful registration leaves no tokens, since the account still has to be
        // confirmed.
        QVERIFY(!CS::AWSHelper::Tokens());
        // QString() stands for nothing stored; QString's comparison treats null and empty alike,
        // so both would match.
        QCOMPARE(storedAddress(), stored ? email : QString());
        QCOMPARE(storedPassword(), stored ? OtherPassword : QString());
        // The loop checks every request that was made and passes without one, as in the row whose
        // probe fails. Since the user name has lost its "@", the address itself must travel in the
        // single attribute.
        for (const QJsonObject& signUp : idpBodies(QStringLiteral("SignUp"))) {
            QCOMPARE(signUp.value(QStringLiteral("Username")).toString(), SignUpPage::createUserName(email));
            const QJsonArray attributes = signUp.value(QStringLiteral("UserAttributes")).toArray();
            QCOMPARE(attributes.size(), 1);
            QCOMPARE(attributes.first().toObject().value(QStringLiteral("Value")).toString(), email);
        }
        // The resend names the account by its address.
        for (const QJsonObject& resend : idpBodies(QStringLiteral("ResendConfirmationCode")))
            QCOMPARE(resend.value(QStringLiteral("Username")).toString(), email);
    }

    // After a registration the next start fills the form with what was registered.
    void registeredFormIsFilledOnTheNextStart()
    {
        SignUpPage* page = freshPage();
        // The address must be new to the cloud: for an existing unconfirmed account nothing would
        // be stored and the form would stay empty.
        fill(page, QStringLiteral("refill@example.com"), OtherPassword);
        run(page, [page] { page->RegisterButton()->Click(); });
        p.NewProcess();
        // The page is fetched again, because the old pointer belongs to the process that has just
        // been replaced.
        page = p.SignInPage();
        QCOMPARE(page->InputEmail()->Text(), QStringLiteral("refill@example.com"));
        QCOMPARE(page->InputPassword()->Text(), OtherPassword);
    }

    void forgotPassword_data()
    {
        // No value stands for a cancelled prompt and "" for one accepted without text. The first
        // ends silently, the second with an alert.
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QList<QJsonObject>>("faults");
        QTest::addColumn<int>("spentRequests"); // reset requests made before, this hour
        QTest::addColumn<QString>("message");   // empty: none
        QTest::addColumn<bool>("overlay");
        const QList<QJsonObject> none;
        QTest::newRow("cancelled") << std::optional<QString>() << none << 0 << "" << false;
        QTest::newRow("empty") << std::optional<QString>("") << none << 0 << AppResources::STR_INVALID_EMAIL()
                               << false;
        QTest::newRow("not an address")
            << std::optional<QString>("signin") << none << 0 << AppResources::STR_INVALID_EMAIL() << false;
        QTest::newRow("unknown address") << std::optional<QString>("nobody@example.com") << none << 0
                                         << AppResources::STR_ERR_EMAIL_NOT_FOUND() << true;
        // Gets the same message as an unknown address, although the account exists.
        QTest::newRow("never confirmed") << std::optional<QString>(Unconfirmed) << none << 0
                                         << AppResources::STR_ERR_EMAIL_NOT_FOUND() << true;
        // Five requests are spent before the click, so the one made by the page is the sixth and
        // is expected to be turned down.
        QTest::newRow("too many requests")
            << std::optional<QString>(RegConfirmed) << none << 5 << AppResources::STR_ERR_TRY_AGAIN() << true;
        QTest::newRow("lambda failed")
            << std::optional<QString>(Confirmed)
            << QList<QJsonObject>{refusal("ForgotPassword", "UnexpectedLambdaException")} << 0
            << AppResources::STR_ERR_UNKNOWN() << true;
        QTest::newRow("delivery failed")
            << std::optional<QString>(Confirmed)
            << QList<QJsonObject>{refusal("ForgotPassword", "CodeDeliveryFailureException")} << 0
            << AppResources::STR_ERR_TRY_AGAIN() << true;
        // An error code the application does not know must still end in an alert.
        QTest::newRow("unlisted code") << std::optional<QString>(Confirmed)
                                       << QList<QJsonObject>{refusal("ForgotPassword", "BrandNewException")}
                                       << 0 << AppResources::STR_ERR_UNKNOWN() << true;
        QTest::newRow("no reply") << std::optional<QString>(Confirmed)
                                  << QList<QJsonObject>{fault("idp", "ForgotPassword", "drop")} << 0
                                  << AppResources::STR_ERR_NO_INTERNET_CONNECTION() << true;
        // Not probed first: a failing probe changes nothing.
        QTest::newRow("sent") << std::optional<QString>(Confirmed) << QList<QJsonObject>{ProbeFails} << 0
                              << "" << true;
    }
    void forgotPassword()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QList<QJsonObject>, faults);
        QFETCH(int, spentRequests);
        QFETCH(QString, message);
        QFETCH(bool, overlay);
        SignUpPage* page = freshPage();
        auto* nav = qobject_cast<Kit::NavigationPage*>(p.app->MainPage());
        // Sent straight to the cloud and not through the page. `answer` is read without a check,
        // so a row with spent requests must have an answer.
        for (int i = 0; i < spentRequests; ++i)
            p.cloud.cloud.idp(QStringLiteral("ForgotPassword"),
                              {{QStringLiteral("ClientId"), p.cloud.cloud.clientId()},
                               {QStringLiteral("Username"), *answer}});
        // Counted after the loop above, whose requests may have sent mails of the same kind.
        const int mailsBefore =
            answer ? static_cast<int>(mails(*answer, QStringLiteral("forgot-password")).size()) : 0;
        // Drops the requests spent above; otherwise the later check that the page has asked at all
        // would pass because of them.
        p.cloud.ClearRequests();
        inject(faults);
        // The answer has to be queued before the tap, since the handler opens the prompt during
        // run().
        p.alerts.AnswerNextPrompt(answer);
        const Run r = run(page, [page] { page->ForgotPasswordLink()->Tap(); });

        const auto& prompt = p.alerts.History().first();
        QVERIFY(prompt.isPrompt);
        QCOMPARE(prompt.prompt.title, AppResources::STR_CONFIRMATION());
        QCOMPARE(prompt.prompt.message, AppResources::STR_INPUT_EMAIL_FOR_RESET());
        QCOMPARE(prompt.prompt.accept, AppResources::STR_OK());
        QCOMPARE(prompt.prompt.cancel, AppResources::STR_CANCEL());
        QCOMPARE(prompt.prompt.keyboard, Kit::Keyboard::Email);
        QCOMPARE(prompt.prompt.maxLength, -1);
        QCOMPARE(prompt.prompt.initialValue, QString(""));
        QVERIFY(!prompt.prompt.placeholder.isEmpty());

        // mid(1) skips the prompt, which run() records like an alert. A cancelled prompt leaves
        // nothing after it.
        QCOMPARE(r.messages.mid(1), message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(r.overlay, overlay ? (QList<bool>{true, false}) : QList<bool>());
        QCOMPARE(p.cloud.Requests(QStringLiteral("web")).size(), 0);
        QVERIFY(!p.app->Properties().Contains(QStringLiteral("UserMailAddress")));
        QVERIFY(storedPassword().isNull());
        // An empty message alone is not enough: the cancelled row has one too, but no overlay.
        // Only both together mean that a code was sent.
        const bool sent = overlay && message.isEmpty();
        if (answer && overlay) {
            // Asked for the address itself (a dropped request may be sent again by the network).
            const QList<QJsonObject> asked = idpBodies(QStringLiteral("ForgotPassword"));
            QVERIFY(!asked.isEmpty());
            for (const QJsonObject& request : asked)
                QCOMPARE(request.value(QStringLiteral("Username")).toString(), *answer);
            QCOMPARE(mails(*answer, QStringLiteral("forgot-password")).size(), mailsBefore + (sent ? 1 : 0));
        }
        // Sent: the reset page for that address is on the sign-in page's stack.
        QCOMPARE(nav->Depth(), sent ? 2 : 1);
        // In all other rows the depth of 1 has already shown that the sign-in page is still the
        // only one on the stack.
        if (sent) {
            auto* reset = qobject_cast<SetNewPasswordFromForgotPage*>(nav->CurrentPage());
            QVERIFY(reset);
            QCOMPARE(reset->Email(), *answer);
            QCOMPARE(reset->MailAddressText()->Text(), *answer);
        }
    }

    // Offline start: the alert the first time the page shows only; coming back from the reset
    // page refills the form from the store, over what was typed.
    void offlineAlertOnceAndRefillOnReturn()
    {
        p.EndProcess();
        p.ForgetEverything();
        // Set between the wipe and the new process, so that the page is offline when it first
        // appears; freshPage() leaves no room for this.
        p.network->Set(Kit::NetworkAccess::None);
        p.NewProcess();
        SignUpPage* page = p.SignInPage();
        QVERIFY(page);
        // Retried, because the alert may come only after the page has been created.
        QTRY_COMPARE(p.alerts.Messages(), QStringList{AppResources::INVALID_NETWORK()});
        QVERIFY(!page->IsNetworkDialogRequired());

        // Stored and typed values differ on purpose, so the fields show at the end which of them
        // won.
        CS::Uty::StoreParam(QStringLiteral("UserMailAddress"), Confirmed);
        CS::Uty::StoreParam(QStringLiteral("UserPassword"), kPassword);
        fill(page, QStringLiteral("typed@example.com"), QStringLiteral("Typed1234"));
        // The offline alert is removed from the history, so that the count at the end starts from
        // zero.
        p.alerts.ClearHistory();
        p.alerts.AnswerNextPrompt(Confirmed);
        // The network state is still None, yet the flow must reach the reset page: it relies on
        // the request itself, not on that state.
        run(page, [page] { page->ForgotPasswordLink()->Tap(); });
        auto* nav = qobject_cast<Kit::NavigationPage*>(p.app->MainPage());
        QCOMPARE(nav->Depth(), 2);
        QVERIFY(!page->IsAppeared());

        // Await() runs the event loop until the pop is finished, so the page has appeared again
        // before the next checks.
        Await(nav->PopAsync());
        QVERIFY(page->IsAppeared());
        QCOMPARE(page->InputEmail()->Text(), Confirmed);
        QCOMPARE(page->InputPassword()->Text(), kPassword);
        // A second alert that must not come cannot be waited for, so the loop gets 50 ms in which
        // a late one would show up.
        QTest::qWait(50);
        QCOMPARE(p.alerts.Messages().size(), 1); // the prompt only
    }
};

// Creates the application object and runs the slots. The generated .moc file is included after it
// because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(SignIn)
#include "tst_signup.moc"
