// The password reset page against the local cloud, reached as a user reaches it (the sign-in
// page's forgotten-password link, a code mailed to the outbox): the form checks, every outcome of
// the reset and of the resend link (refusals and failures injected where the cloud would not
// fail by itself), what is stored, and the sign-in page filled after a reset.
#include "AccountTest.h"

#include "pages/SetNewPasswordFromForgotPage.h"
#include "pages/SignUpPage.h"
#include "texts/AppResources.h"

#include <QApplication>
#include <QJsonArray>

using namespace Velmora;
using namespace Velmora::Testing;
using Resources::AppResources;

namespace {

// Has to pass the form's own checks (14 characters, a capital, a digit, no blank), or the resets
// below would stop at the form and not reach the cloud. It also has to differ from kPassword,
// because the tests tell an old password from a new one by which of the two signs in.
const QString NewPassword = QStringLiteral("N3wPassword.ok");

} // namespace

// Each test makes its own account with NewAccount() and then calls OpenReset(), in that order,
// since the prompt is answered with the address NewAccount() left in email. The cloud in p runs on
// through all the tests, while the app process is replaced by every OpenReset(). Results are read
// from three sides: the alerts a handler raised, the requests and mails the cloud recorded, and
// what the app stored.
class PasswordReset : public QObject {
    Q_OBJECT
    AppProcess p;
    int accounts_ = 0;
    QString email;

    // A new confirmed account (the cloud limits reset requests per account and hour).
    QString NewAccount()
    {
        // Kept in the member as well as returned: OpenReset(), Code(), ResetMails() and
        // SignsInWith() all work on the latest account.
        email = QStringLiteral("reset%1@example.com").arg(++accounts_);
        p.cloud.Seed(email, 0);
        return email;
    }
    // A fresh start with nobody signed in; the forgotten-password link for the address: the
    // reset page on the sign-in page's stack.
    QPointer<SetNewPasswordFromForgotPage> OpenReset()
    {
        // Whatever an earlier test stored has to go before the next process starts.
        // resetSucceeds() leaves an address and a password behind, and VerifyNothingStored() would
        // find them in a later test.
        p.EndProcess();
        p.ForgetEverything();
        p.NewProcess();
        SignUpPage* signIn = p.SignInPage();
        // A null result is the failure signal here, and each caller turns it into a test failure
        // with QVERIFY(page).
        if (!signIn)
            return {};
        // Queued before the tap, because the prompt for the address comes up while the link's
        // handler is running.
        p.alerts.AnswerNextPrompt(email);
        RunHandler(p.alerts, signIn, signIn->busyScreen(), [signIn] { signIn->ForgotPasswordLink()->Tap(); });
        auto* nav = Navigation();
        // The cast gives null when another page is on top, for instance when the link raised an
        // error and the sign-in page stayed, so a non-null result proves the reset page was
        // reached.
        auto* page = nav ? qobject_cast<SetNewPasswordFromForgotPage*>(nav->CurrentPage()) : nullptr;
        // Opening the page makes alerts and requests of its own. Clearing them here lets the tests
        // count from zero.
        p.alerts.ClearHistory();
        p.cloud.ClearRequests();
        return page;
    }
    // Null when the main page is not a navigation page. The tests use the result unchecked, which
    // holds once OpenReset() has returned a page, as it found that page through this same call.
    Kit::NavigationPage* Navigation() const { return qobject_cast<Kit::NavigationPage*>(p.app->MainPage()); }
    // The code of the newest reset mail to the address.
    QString Code() { return p.cloud.cloud.lastCode(email, QStringLiteral("forgot-password")); }
    // Counts by recipient and kind, as the outbox also holds the mails of earlier accounts.
    // OpenReset() has already caused one, so compare with an earlier count and not with a fixed
    // number.
    int ResetMails()
    {
        int n = 0;
        const QJsonArray mails =
            p.cloud.cloud.control("GET", QStringLiteral("/outbox")).json().value("mails").toArray();
        for (const QJsonValue& m : mails)
            if (m.toObject().value("to").toString() == email &&
                m.toObject().value("kind").toString() == QLatin1String("forgot-password"))
                ++n;
        return n;
    }
    int IdpRequests(const QString& operation)
    {
        int n = 0;
        // The dot in front of the operation matters: without it, asking for ForgotPassword would
        // also count targets ending in ConfirmForgotPassword.
        for (const Recorded& r : p.cloud.Requests(QStringLiteral("idp")))
            if (r.header(QStringLiteral("X-Amz-Target")).endsWith(QLatin1Char('.') + operation))
                ++n;
        return n;
    }
    // Asks the cloud directly, without the app, so the app's stored state plays no part. Every
    // failure gives false, whatever its reason; a negative check therefore means more next to a
    // positive one for the same account.
    bool SignsInWith(const QString& password)
    {
        Reply refusal;
        // Signing in uses the user name derived from the address, while the reset request carries
        // the address itself.
        return !p.cloud.cloud.signIn(SignUpPage::createUserName(email), password, &refusal).id.isEmpty();
    }
    // Nothing of the form is kept on this device.
    void VerifyNothingStored()
    {
        // The secret must be null and not merely empty, so a stored empty password would count as
        // stored too.
        QVERIFY(!p.app->Properties().Contains(QStringLiteral("UserMailAddress")));
        QVERIFY(p.StoredSecret(QStringLiteral("UserPassword")).isNull());
    }
    // An empty list injects nothing, which is how the wrong code row leaves the refusal to the
    // cloud itself. A fault the cloud does not accept is printed as JSON.
    void Inject(const QList<QJsonObject>& faults)
    {
        for (const QJsonObject& f : faults)
            QVERIFY2(p.cloud.Fault(f), qPrintable(QJsonDocument(f).toJson()));
    }

private slots:
    void initTestCase() { QVERIFY(p.Start()); }
    // Runs after every data row, also when a check ended the test early, so a fault cannot reach
    // the next row.
    void cleanup() { p.cloud.ClearFaults(); }

    void layoutTexts()
    {
        NewAccount();
        QPointer<SetNewPasswordFromForgotPage> page = OpenReset();
        QVERIFY(page);
        QCOMPARE(page->Email(), email);
        QCOMPARE(page->MailAddressText()->Text(), email);
        QVERIFY(!page->HasNavigationBar());
        QVERIFY(page->PasswordText()->IsPassword());
        QCOMPARE(page->PasswordText()->Placeholder(), AppResources::STR_NEW_PASSWORD());
        QVERIFY(page->ConfirmCodeText()->IsNumeric());
        QCOMPARE(page->ConfirmCodeText()->Placeholder(), AppResources::STR_2FA_CODE());
        QCOMPARE(page->CheckCodeButton()->Text(), QStringLiteral("OK"));
        QCOMPARE(page->ReSendCodeLink()->Text(), AppResources::STR_RESEND_2FA_CODE());
        // At most six characters reach the code field.
        page->ConfirmCodeText()->SetText(QStringLiteral("1234567"));
        // The seventh character is dropped and the first six stay.
        QCOMPARE(page->ConfirmCodeText()->Text(), QStringLiteral("123456"));
    }

    // The form is checked in order (the code first) before anything is sent.
    void formChecks_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString valid = NewPassword;
        QTest::newRow("no code") << "" << valid << AppResources::STR_ERR_2FA_CODE_NOT_MATCH();
        // The empty password would be refused as well, so getting the code's message shows that
        // the code is checked first.
        QTest::newRow("five digits, password not looked at")
            << "12345"
            << "" << AppResources::STR_ERR_2FA_CODE_NOT_MATCH();
        // Any six digits get past the form; whether they are the mailed code is for the cloud to
        // say.
        QTest::newRow("no password") << "123456"
                                     << "" << AppResources::STR_ERR_PASSWORD_LENGTH();
        // Has a capital and a digit, so only its length of seven can be the reason.
        QTest::newRow("seven characters") << "123456"
                                          << "Abcde12" << AppResources::STR_ERR_PASSWORD_LENGTH();
        // Exactly eight characters: long enough for the length check, so the message about the
        // composition comes instead.
        QTest::newRow("eight without a digit") << "123456"
                                               << "Abcdefgh" << AppResources::STR_PASSWORD_NOTE();
        QTest::newRow("no capital") << "123456"
                                    << "abcdefg1" << AppResources::STR_PASSWORD_NOTE();
        // Nine characters with a capital, small letters and digits, so the blank alone is the
        // reason.
        QTest::newRow("a blank") << "123456"
                                 << "Abc 12345" << AppResources::STR_PASSWORD_NOTE();
    }
    void formChecks()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, message);
        NewAccount();
        QPointer<SetNewPasswordFromForgotPage> page = OpenReset();
        QVERIFY(page);
        page->ConfirmCodeText()->SetText(code);
        page->PasswordText()->SetText(password);
        const HandlerRun r =
            RunHandler(p.alerts, page, nullptr, [page] { page->CheckCodeButton()->Click(); });
        QCOMPARE(r.titles, QStringList{AppResources::STR_ERR()});
        QCOMPARE(r.messages, QStringList{message});
        // Shows that the refusal came from the form, as the cloud can lead to the same messages.
        QCOMPARE(IdpRequests(QStringLiteral("ConfirmForgotPassword")), 0);
        QCOMPARE(Navigation()->CurrentPage(), page.data());
        VerifyNothingStored();
    }

    // Every way the reset can fail: the page stays with the fields as typed, nothing is stored.
    void resetFailures_data()
    {
        QTest::addColumn<QList<QJsonObject>>("faults");
        QTest::addColumn<bool>("rightCode");
        QTest::addColumn<QString>("message");
        // True makes the test sign in afterwards to prove that the old password still holds. False
        // leaves the cloud's password unchecked.
        QTest::addColumn<bool>("passwordUnchanged");
        const QString op = QStringLiteral("ConfirmForgotPassword");
        QTest::newRow("wrong code") << QList<QJsonObject>{} << false
                                    << AppResources::STR_ERR_2FA_CODE_NOT_MATCH() << true;
        QTest::newRow("expired code") << QList<QJsonObject>{Refusal(op, "ExpiredCodeException")} << true
                                      << AppResources::STR_ERR_2FA_CODE_NOT_MATCH() << true;
        // The fault stands in for the cloud's own password rules: the form has already accepted
        // NewPassword.
        QTest::newRow("password refused") << QList<QJsonObject>{Refusal(op, "InvalidPasswordException")}
                                          << true << AppResources::STR_ERR_PASSWORD_LENGTH() << true;
        QTest::newRow("limit") << QList<QJsonObject>{Refusal(op, "LimitExceededException")} << true
                               << AppResources::STR_ERR_TRY_AGAIN() << true;
        QTest::newRow("too many") << QList<QJsonObject>{Refusal(op, "TooManyRequestsException")} << true
                                  << AppResources::STR_ERR_TRY_AGAIN() << true;
        // A refusal by name that has no message of its own ends in the general one.
        QTest::newRow("unlisted refusal") << QList<QJsonObject>{Refusal(op, "UserNotFoundException")} << true
                                          << AppResources::STR_ERR_UNKNOWN() << true;
        QTest::newRow("refusal without a name") << QList<QJsonObject>{IdpFault(op, "html502")} << true
                                                << AppResources::STR_ERR_UNKNOWN() << false;
        QTest::newRow("no reply") << QList<QJsonObject>{IdpFault(op, "drop")} << true
                                  << AppResources::STR_ERR_NO_INTERNET_CONNECTION() << true;
        QTest::newRow("unreadable answer") << QList<QJsonObject>{IdpFault(op, "malformed")} << true
                                           << AppResources::STR_ERR_UNKNOWN() << false;
        // Served, but not answered with 200: not reported as a reset.
        QTest::newRow("answer without success")
            << QList<QJsonObject>{OtherStatus(op)} << true << AppResources::STR_ERR_TRY_AGAIN() << false;
    }
    void resetFailures()
    {
        QFETCH(QList<QJsonObject>, faults);
        QFETCH(bool, rightCode);
        QFETCH(QString, message);
        QFETCH(bool, passwordUnchanged);
        NewAccount();
        QPointer<SetNewPasswordFromForgotPage> page = OpenReset();
        QVERIFY(page);
        // The wrong code has six digits as well, so it passes the form and is refused by the
        // cloud.
        const QString code = rightCode ? Code() : QStringLiteral("000000");
        // If no code had been mailed, the form would refuse the short text with the same message
        // as an expired code, and that row would pass without any request.
        QCOMPARE(code.size(), 6);
        page->ConfirmCodeText()->SetText(code);
        page->PasswordText()->SetText(NewPassword);
        Inject(faults);
        const HandlerRun r =
            RunHandler(p.alerts, page, nullptr, [page] { page->CheckCodeButton()->Click(); });
        QCOMPARE(r.titles, QStringList{AppResources::STR_ERR()});
        QCOMPARE(r.messages, QStringList{message});
        QVERIFY(page);
        QCOMPARE(Navigation()->CurrentPage(), page.data());
        QCOMPARE(page->ConfirmCodeText()->Text(), code);
        QCOMPARE(page->PasswordText()->Text(), NewPassword);
        VerifyNothingStored();
        // The sign-ins below must meet the cloud without faults.
        p.cloud.ClearFaults();
        if (passwordUnchanged) {
            QVERIFY(SignsInWith(kPassword));
            QVERIFY(!SignsInWith(NewPassword));
        }
    }

    // The right code: the address and the new password are stored before the alert; then the
    // sign-in page is back, filled with both, and the new password signs in.
    void resetSucceeds()
    {
        NewAccount();
        QPointer<SetNewPasswordFromForgotPage> page = OpenReset();
        QVERIFY(page);
        page->ConfirmCodeText()->SetText(Code());
        page->PasswordText()->SetText(NewPassword);
        QString addressAtAlert, passwordAtAlert;
        // The stored values are read in the second callback. Read after the run, a store made only
        // after the alert would look the same.
        const HandlerRun r = RunHandler(
            p.alerts, page, nullptr, [page] { page->CheckCodeButton()->Click(); },
            [&] {
                addressAtAlert = p.app->Properties().Value(QStringLiteral("UserMailAddress"));
                passwordAtAlert = p.StoredSecret(QStringLiteral("UserPassword"));
            });
        QCOMPARE(r.titles, QStringList{AppResources::STR_COMPLETE_CHANGE_PASSWORD_TITLE()});
        QCOMPARE(r.messages, QStringList{AppResources::STR_COMPLETE_CHANGE_PASSWORD()});
        QCOMPARE(addressAtAlert, email);
        QCOMPARE(passwordAtAlert, NewPassword);
        // The request named the address itself.
        const QList<Recorded> requests = p.cloud.Requests(QStringLiteral("idp"));
        // The loop below compares only requests that match, so without this count it would pass
        // when there were none.
        QCOMPARE(IdpRequests(QStringLiteral("ConfirmForgotPassword")), 1);
        for (const Recorded& req : requests)
            if (req.header(QStringLiteral("X-Amz-Target")).endsWith(QLatin1String(".ConfirmForgotPassword")))
                QCOMPARE(QJsonDocument::fromJson(req.body().toUtf8()).object().value("Username").toString(),
                         email);

        // Only the sign-in page is left on the stack.
        QCOMPARE(Navigation()->Depth(), 1);
        SignUpPage* signIn = p.SignInPage();
        QVERIFY(signIn->IsAppeared());
        QCOMPARE(signIn->InputEmail()->Text(), email);
        QCOMPARE(signIn->InputPassword()->Text(), NewPassword);
        QVERIFY(SignsInWith(NewPassword));
        QVERIFY(!SignsInWith(kPassword));
    }

    // The user went back while the reset was on its way: it is still remembered, and nothing
    // else is popped.
    void resetAfterGoingBack()
    {
        NewAccount();
        QPointer<SetNewPasswordFromForgotPage> page = OpenReset();
        QVERIFY(page);
        page->ConfirmCodeText()->SetText(Code());
        page->PasswordText()->SetText(NewPassword);
        // The reply is held back for 300 ms, so the back button is handled while the reset is
        // still waiting for it.
        Inject(
            {IdpFault(QStringLiteral("ConfirmForgotPassword"), QStringLiteral("delay"), {{"delayMs", 300}})});
        const HandlerRun r = RunHandler(p.alerts, page, nullptr, [this, page] {
            page->CheckCodeButton()->Click();
            QVERIFY(p.app->SendBackButtonPressed());
        });
        QCOMPARE(r.messages, QStringList{AppResources::STR_COMPLETE_CHANGE_PASSWORD()});
        QCOMPARE(r.errors, QStringList{});
        // The back button has already removed the reset page. A second pop by the finished reset
        // would hit the sign-in page.
        QCOMPARE(Navigation()->Depth(), 1);
        QCOMPARE(Navigation()->CurrentPage(), p.SignInPage());
        QCOMPARE(p.StoredSecret(QStringLiteral("UserPassword")), NewPassword);
        // The QPointer does not keep the page alive and turns null when it is destroyed, which may
        // take a few more turns of the event loop.
        QTRY_VERIFY(!page);
    }

    // The link mails a new code (a reset code: the address is confirmed), which then resets.
    void resendMailsANewCode()
    {
        NewAccount();
        QPointer<SetNewPasswordFromForgotPage> page = OpenReset();
        QVERIFY(page);
        // Taken after opening, so the mail that opening caused is already in it.
        const int before = ResetMails();
        const HandlerRun r = RunHandler(p.alerts, page, nullptr, [page] { page->ReSendCodeLink()->Tap(); });
        // Exactly one alert, with an empty title.
        QCOMPARE(r.titles, QStringList{QString()});
        QCOMPARE(r.messages, QStringList{AppResources::STR_RESENT_2FA_CODE()});
        QCOMPARE(ResetMails(), before + 1);
        QCOMPARE(Navigation()->CurrentPage(), page.data());
        VerifyNothingStored();

        // Asked for again after the resend, so this is the code of the new mail. Only reset mails
        // are looked up, so a code of another kind would not be found.
        page->ConfirmCodeText()->SetText(Code());
        page->PasswordText()->SetText(NewPassword);
        const HandlerRun done =
            RunHandler(p.alerts, page, nullptr, [page] { page->CheckCodeButton()->Click(); });
        QCOMPARE(done.messages, QStringList{AppResources::STR_COMPLETE_CHANGE_PASSWORD()});
        QVERIFY(SignsInWith(NewPassword));
    }

    void resendFailures_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("message");
        const QString op = QStringLiteral("ForgotPassword");
        QTest::newRow("no reply") << IdpFault(op, "drop") << AppResources::STR_ERR_NO_INTERNET_CONNECTION();
        QTest::newRow("answer without success") << OtherStatus(op) << AppResources::STR_ERR_TRY_AGAIN();
        // Unlike the reset, the resend tells no refusal apart.
        QTest::newRow("limit") << Refusal(op, "LimitExceededException") << AppResources::STR_ERR_UNKNOWN();
        QTest::newRow("too many") << Refusal(op, "TooManyRequestsException")
                                  << AppResources::STR_ERR_UNKNOWN();
        QTest::newRow("unlisted refusal")
            << Refusal(op, "CodeDeliveryFailureException") << AppResources::STR_ERR_UNKNOWN();
        QTest::newRow("unreadable answer") << IdpFault(op, "malformed") << AppResources::STR_ERR_UNKNOWN();
    }
    void resendFailures()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, message);
        NewAccount();
        QPointer<SetNewPasswordFromForgotPage> page = OpenReset();
        QVERIFY(page);
        // Has to follow OpenReset(): opening the page asks for a reset code too and would run into
        // the fault first.
        Inject({fault});
        const HandlerRun r = RunHandler(p.alerts, page, nullptr, [page] { page->ReSendCodeLink()->Tap(); });
        QCOMPARE(r.titles, QStringList{AppResources::STR_ERR()});
        QCOMPARE(r.messages, QStringList{message});
        QCOMPARE(Navigation()->CurrentPage(), page.data());
        VerifyNothingStored();
    }
};

QTEST_MAIN(PasswordReset)
#include "tst_passwordreset.moc"
