// An account's life through the real application in a real window: Velmora under its own Xvfb
// display against the local cloud, with a private keyring and session bus (the test runs inside
// tests/tools/with-keyring), driven only by X input (xdotool). Forgotten password with the code
// from the outbox, sign-in with the new password, the licence page (what the process has loaded
// is on its list), a password change, log-out (the process ends), a start on the sign-in page
// with both fields filled, deletion of the account (the process ends), and a start on an empty
// sign-in page. Screenshots of the X screen: build/screenshots/e2e-accounts-*.png.
#include "AppWindow.h"
#include "Harness.h"
#include "LicenseList.h"

#include <QCoreApplication>
#include <QtTest>

using Velmora::Testing::LicenseList;

namespace {

const QString Email = QStringLiteral("forgetful@example.com");
const QString UserName = QStringLiteral("forgetfulexample.com");
const QString First = QStringLiteral("Original2024");
const QString Reset = QStringLiteral("Reset2024a");
const QString Changed = QStringLiteral("Changed2024b");

} // namespace

class AccountsJourney : public QObject {
    Q_OBJECT
    LocalCloudProcess cloud;
    E2E::AppWindow w;

    bool SignsInWith(const QString& password)
    {
        Reply refusal;
        return !cloud.signIn(UserName, password, &refusal).id.isEmpty();
    }
    // From the overview: the menu, its settings row, then a row of the settings menu.
    void OpenSettingsRow(int row)
    {
        QVERIFY(w.Click(QStringLiteral("menuButton")));
        QVERIFY(w.Click(QStringLiteral("flyoutRowTitle"), E2E::Text("STR_SETTING")));
        QVERIFY2(w.WaitFor(QStringLiteral("settingRow5")), "the settings menu shows");
        QVERIFY(w.Click(QStringLiteral("settingRow%1").arg(row)));
    }
    void SignInFromTheForm()
    {
        QVERIFY(w.Click(QStringLiteral("LoginButton")));
        QVERIFY2(w.WaitFor(QStringLiteral("content:SensorDataPage"), {}, 60000), "the overview shows");
        QVERIFY(w.WaitFor(QStringLiteral("SensorName")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(cloud.start());
        QCOMPARE(cloud
                     .control("POST", QStringLiteral("/seed"),
                              {{QStringLiteral("email"), Email},
                               {QStringLiteral("password"), First},
                               {QStringLiteral("sensors"), 1},
                               {QStringLiteral("days"), 1}})
                     .status,
                 200);
        QVERIFY(w.StartDisplay());
        w.ScreenshotsTo(QStringLiteral(SCREENSHOT_DIR), QStringLiteral("accounts"));
    }
    void cleanup() { w.ShowLogIfFailed(); }
    void cleanupTestCase() { cloud.stop(); }

    void forgotPasswordChangeLogOutAndDelete()
    {
        const QString config = cloud.address(QStringLiteral("config"));
        QVERIFY(w.Start(QStringLiteral(VELMORA_APP), E2E::Configured(config)));
        QVERIFY2(w.WaitFor(QStringLiteral("LoginButton")), "the sign-in page shows");
        QVERIFY(w.Focus());
        QVERIFY(w.FieldShows(QStringLiteral("InputEmail"), QString()));

        // Forgotten password: the address in the prompt, then the mailed code and a new password.
        QVERIFY(w.Click(QStringLiteral("ForgotPasswordLink")));
        QVERIFY(w.WaitFor(QStringLiteral("alertMessage"), E2E::Text("STR_INPUT_EMAIL_FOR_RESET")));
        QVERIFY(w.Type(QStringLiteral("promptField"), Email));
        QVERIFY(w.Click(QStringLiteral("alertAccept")));
        QVERIFY2(w.WaitFor(QStringLiteral("CheckCodeButton")), "the reset page shows");
        QVERIFY(w.Find(QStringLiteral("MailAddressText"), Email));
        const QString code = cloud.lastCode(Email, QStringLiteral("forgot-password"));
        QCOMPARE(code.size(), 6);
        QVERIFY(w.Type(QStringLiteral("PasswordText"), Reset));
        QVERIFY(w.Type(QStringLiteral("ConfirmCodeText"), code));
        QTRY_VERIFY(w.FieldShows(QStringLiteral("ConfirmCodeText"), code));
        QVERIFY(w.Screenshot(QStringLiteral("reset")));
        QVERIFY(w.Click(QStringLiteral("CheckCodeButton")));
        QVERIFY(w.Dismiss(E2E::Text("STR_COMPLETE_CHANGE_PASSWORD")));

        // Back on the sign-in page, filled with the address and the new password.
        QVERIFY(w.WaitFor(QStringLiteral("LoginButton")));
        QTRY_VERIFY(w.FieldShows(QStringLiteral("InputEmail"), Email));
        QTRY_VERIFY(w.FieldShows(QStringLiteral("InputPassword"), Reset));
        QVERIFY(SignsInWith(Reset));
        QVERIFY(!SignsInWith(First));
        SignInFromTheForm();
        QVERIFY(w.Screenshot(QStringLiteral("overview")));

        // The licence page; every library the process has loaded by now is on its list, and
        // every entry of the list is still used: linked, loaded by now, or shipped by a package
        // that scripts/deps installs.
        OpenSettingsRow(7);
        QVERIFY2(w.WaitFor(QStringLiteral("licenseLink")), "the licence page shows");
        QVERIFY(w.Screenshot(QStringLiteral("licences")));
        {
            const LicenseList list(QStringLiteral(SOURCE_DIR "/cmake/licenses.json"));
            const QStringList loaded = LicenseList::LoadedLibraries(w.ProcessId());
            QVERIFY2(!loaded.filter(QStringLiteral("libqt6keychain")).isEmpty(),
                     qPrintable(loaded.join(' ')));
            QCOMPARE(list.Unlisted(loaded), QStringList{});
            const QStringList packages =
                LicenseList::DependencyPackages(QStringLiteral(SOURCE_DIR "/scripts/deps"));
            const QStringList used =
                LicenseList::NeededLibraries(QStringLiteral(VELMORA_APP), QStringLiteral(BUILD_DIR)) +
                LicenseList::MappedLibraries(w.ProcessId()) + LicenseList::PackageLibraries(packages);
            const QStringList stale = list.Stale(used, packages);
            QVERIFY2(stale.isEmpty(),
                     qPrintable(QStringLiteral("stale entries: ") + stale.join(QStringLiteral("; "))));
        }
        QVERIFY(w.Click(QStringLiteral("backButton")));

        // The password change on the account page, back to the settings menu.
        QVERIFY(w.Click(QStringLiteral("settingRow5")));
        QVERIFY2(w.WaitFor(QStringLiteral("SaveUserButton")), "the account page shows");
        QVERIFY(w.Find(QStringLiteral("LabelMailAddress"), Email));
        QVERIFY(w.Type(QStringLiteral("CurrentPasswordEntry"), Reset));
        QVERIFY(w.Type(QStringLiteral("NewPasswordEntry"), Changed));
        QVERIFY(w.Type(QStringLiteral("NewPasswordConfirmEntry"), Changed));
        QVERIFY(w.Screenshot(QStringLiteral("account")));
        QVERIFY(w.Click(QStringLiteral("SaveUserButton")));
        QVERIFY(w.Dismiss(E2E::Text("STR_COMPLETE_CHANGE_PASSWORD")));
        QVERIFY2(w.WaitFor(QStringLiteral("settingRow5")), "back on the settings menu");
        QVERIFY(SignsInWith(Changed));

        // Log-out ends the process.
        QVERIFY(w.Click(QStringLiteral("settingRow5")));
        QVERIFY(w.Click(QStringLiteral("LogoutButton")));
        QVERIFY(w.WaitFor(QStringLiteral("alertMessage"), E2E::Text("STR_ASK_LOGOUT")));
        QVERIFY(w.Screenshot(QStringLiteral("logout")));
        QVERIFY(w.Click(QStringLiteral("alertAccept")));
        QVERIFY2(w.EndedByItself(), "the process ended after the log-out");

        // The next start: the sign-in page with the address and the changed password.
        QVERIFY(w.Start(QStringLiteral(VELMORA_APP), E2E::Configured(config)));
        QVERIFY2(w.WaitFor(QStringLiteral("LoginButton")), "signed out: the sign-in page shows");
        QTRY_VERIFY(w.FieldShows(QStringLiteral("InputEmail"), Email));
        QTRY_VERIFY(w.FieldShows(QStringLiteral("InputPassword"), Changed));
        QVERIFY(w.Screenshot(QStringLiteral("after-logout")));
        QVERIFY(w.Focus());
        SignInFromTheForm();

        // Deletion of the account ends the process.
        OpenSettingsRow(5);
        QVERIFY(w.Click(QStringLiteral("DeleteUserButton")));
        QVERIFY(w.Answer(E2E::Text("STR_ASK_DELETE_ACCOUNT"), true));
        QVERIFY(w.WaitFor(QStringLiteral("alertMessage"), E2E::Text("STR_COMPLETE_DELETE_ACCOUNT")));
        QVERIFY(w.Screenshot(QStringLiteral("deleted")));
        QVERIFY(w.Click(QStringLiteral("alertCancel")));
        QVERIFY2(w.EndedByItself(), "the process ended after the deletion");
        QCOMPARE(cloud.control("GET", QStringLiteral("/users?name=") + UserName).status, 404);

        // The next start: an empty sign-in page.
        QVERIFY(w.Start(QStringLiteral(VELMORA_APP), E2E::Configured(config)));
        QVERIFY2(w.WaitFor(QStringLiteral("LoginButton")), "the sign-in page shows");
        QTRY_VERIFY(w.FieldShows(QStringLiteral("InputEmail"), QString()));
        QVERIFY(w.FieldShows(QStringLiteral("InputPassword"), QString()));
        QVERIFY(w.Screenshot(QStringLiteral("after-deletion")));
        QVERIFY(w.Close());
    }
};

QTEST_GUILESS_MAIN(AccountsJourney)
#include "tst_accounts_journey.moc"
