// The account operations end to end against the local cloud: sign up, confirm with the mailed
// code, SRP sign-in with the tokens stored and the identity id, the status lookup as a guest,
// forgot and change password, the storage client, deleting the account; each refusal a page
// tests arrives with its name.
#include "CloudTest.h"

#include <QFile>

using namespace Velmora;
using namespace Velmora::Testing;
using CS::AWSHelper;
using API = CS::AWSHelper::API;

namespace {

const QString kEmail = QStringLiteral("new.user@example.com");
const QString kUser = QStringLiteral("new.userexample.com"); // the address without "@"
// The account's password moves from kPassword to kSecond and then to kThird across the slots, so a
// sign-in has to use the one valid at that point.
const QString kSecond = QStringLiteral("Second2pass");
const QString kThird = QStringLiteral("Third3pass");

// Turns any outcome into a string that QCOMPARE can match. Without a ServiceError the result is a
// text in parentheses, which equals no error name, so the failed comparison prints what happened
// instead.
template <class O>
QString refusalOf(const O& outcome)
{
    // ErrorAs is a member template of the dependent type O; without the word "template" the "<"
    // would be parsed as less-than.
    const auto e = outcome.template ErrorAs<CloudKit::ServiceError>();
    return e ? e->ErrorCode() : QStringLiteral("(no service error: %1)").arg(outcome.ErrorText());
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and the slots up to
// deleteTheAccount() carry one account forward: created and confirmed, signed in, its password
// changed twice, then deleted. Reordering them or running one alone breaks the state it starts
// from. storageDayFile() seeds an account of its own.
class CloudIdentity : public QObject {
    Q_OBJECT
    CloudFixture f;

private slots:
    // Start() has to come first: it sets the configuration and the credential store that
    // NewProcess() hands to the application.
    void initTestCase()
    {
        QVERIFY(f.Start());
        f.NewProcess();
    }
    // Runs after each slot, also when a failed check has returned early, so an injected fault does
    // not reach the next slot.
    void cleanup() { f.ClearFaults(); }

    void signUpAndConfirm()
    {
        // The refused attempt must leave no account behind, or the sign-up below with the same
        // name would fail as a duplicate.
        const auto weak = Await(AWSHelper::SignUpUser(kUser, kEmail, QStringLiteral("short")));
        QCOMPARE(refusalOf(weak), QStringLiteral("InvalidPasswordException"));

        const auto created = Await(AWSHelper::SignUpUser(kUser, kEmail, kPassword));
        QVERIFY2(!created.Failed(), qPrintable(created.ErrorText()));
        QCOMPARE(created.value->HttpStatusCode, 200);
        QVERIFY(!created.value->UserConfirmed);
        QCOMPARE(refusalOf(Await(AWSHelper::SignUpUser(kUser, kEmail, kPassword))),
                 QStringLiteral("UsernameExistsException"));

        // Not confirmed yet: the sign-in is refused and nothing is stored.
        QCOMPARE(refusalOf(Await(AWSHelper::SignInUser(kUser, kEmail, kPassword))),
                 QStringLiteral("UserNotConfirmedException"));
        QVERIFY(!AWSHelper::Tokens());
        QVERIFY(f.app->Protected().Keys().isEmpty());
        // For an account that is not confirmed, the reset is refused under another name than the
        // sign-in above.
        QCOMPARE(refusalOf(Await(AWSHelper::ResetPassword(kEmail))),
                 QStringLiteral("InvalidParameterException"));

        // The status lookup runs as a guest of the identity pool.
        const auto status = Await(AWSHelper::CheckUserStatus(kEmail));
        QVERIFY2(!status.Failed(), qPrintable(status.ErrorText()));
        // Two levels: the outcome holds a value, and that value may itself be empty. The unknown
        // address below succeeds with an empty one, so "no such user" is not an error here.
        QVERIFY(*status.value);
        QCOMPARE((*status.value)->UserStatus, CloudKit::UserStatusType::UNCONFIRMED);
        const auto nobody = Await(AWSHelper::CheckUserStatus(QStringLiteral("no.one@example.com")));
        QVERIFY2(!nobody.Failed(), qPrintable(nobody.ErrorText()));
        QVERIFY(!*nobody.value);
        QVERIFY(!AWSHelper::IsLogin());

        // Read before the resend, so that the comparison below shows that a new code was mailed
        // and not the old one found again.
        const QString first = f.cloud.lastCode(kEmail, QStringLiteral("sign-up"));
        QCOMPARE(Await(AWSHelper::ResendConfirmCode(kEmail)).Get(), true);
        // A refusal is the service's error, not false.
        QCOMPARE(refusalOf(Await(AWSHelper::ResendConfirmCode(QStringLiteral("no.one@example.com")))),
                 QStringLiteral("UserNotFoundException"));
        const QString code = f.cloud.lastCode(kEmail, QStringLiteral("sign-up"));
        QVERIFY(!code.isEmpty() && code != first);
        // Starts before both verifications, so the search for the code covers the lines of the
        // refused and of the accepted attempt.
        DiagnosticCapture diagnostics;
        // The wrong code has to differ from the mailed one: for 482913 the test sends 000000, and
        // for 000000 it sends 111111. Unlike the resend above, a refused code arrives as false.
        QCOMPARE(Await(AWSHelper::VerifyAccessCode(kUser, code == "000000" ? "111111" : "000000")).Get(),
                 false);
        QCOMPARE(Await(AWSHelper::VerifyAccessCode(kUser, code)).Get(), true);
        for (const QString& line : diagnostics.Lines())
            QVERIFY(!line.contains(code));
    }

    void signIn()
    {
        QCOMPARE(refusalOf(Await(AWSHelper::SignInUser(kUser, kEmail, QStringLiteral("Wrong1pass")))),
                 QStringLiteral("NotAuthorizedException"));
        // A refused password must not leave a token set behind; the slots before this one signed
        // nobody in.
        QVERIFY(!AWSHelper::Tokens());

        const auto signedIn = Await(AWSHelper::SignInUser(kUser, kEmail, kPassword));
        QVERIFY2(!signedIn.Failed(), qPrintable(signedIn.ErrorText()));
        const auto& result = signedIn.value->AuthenticationResult;
        QVERIFY(result);
        const auto tokens = AWSHelper::Tokens();
        QVERIFY(tokens);
        QCOMPARE(tokens->id_token(), result->IdToken);
        QCOMPARE(tokens->refresh_token(), result->RefreshToken);
        QCOMPARE(tokens->EmailAddress(), kEmail);
        // Read back from the protected store under its key, which shows that the sign-in stored
        // the tokens and did not just keep them in memory.
        QCOMPARE(f.app->Protected().Value("Tokens.access_token"), result->AccessToken);
        QVERIFY(AWSHelper::IsLogin());
        // The identity of the user, not a guest's.
        const auto id = Await(AWSHelper::GetCredentials()->GetIdentityIdAsync());
        QVERIFY2(!id.Failed(), qPrintable(id.ErrorText()));
        // A second credentials object for the same pool, given no login, so it resolves to a guest
        // identity to compare with.
        CloudKit::CognitoAWSCredentials guest(AWSHelper::FED_POOL_ID(), AWSHelper::REGION());
        const auto guestId = Await(guest.GetIdentityIdAsync());
        QVERIFY(!id.value->isEmpty() && *guestId.value != *id.value);
        // The REST API takes the new id token.
        QCOMPARE((Await(API::GetSensors()).Get())->errorCode, 20000);
    }

    void forgotAndChangePassword()
    {
        const auto forgot = Await(AWSHelper::ResetPassword(kEmail));
        QVERIFY2(!forgot.Failed(), qPrintable(forgot.ErrorText()));
        QVERIFY(forgot.value->CodeDeliveryDetails);
        const QString code = f.cloud.lastCode(kEmail, QStringLiteral("forgot-password"));
        QVERIFY(!code.isEmpty());
        // The wrong code is again chosen to differ from the mailed one. The refusal does not use
        // the mailed code up: it is accepted right after.
        QCOMPARE(refusalOf(Await(AWSHelper::ConfirmForgetPassword(kEmail, kSecond,
                                                                  code == "123456" ? "654321" : "123456"))),
                 QStringLiteral("CodeMismatchException"));
        QCOMPARE(Await(AWSHelper::ConfirmForgetPassword(kEmail, kSecond, code)).Get(), true);
        // Shows that the new password works and also signs the user in for ChangePasswordAsync,
        // which is given two passwords and no user name.
        QVERIFY(!Await(AWSHelper::SignInUser(kUser, kEmail, kSecond)).Failed());

        QCOMPARE(refusalOf(Await(AWSHelper::ChangePasswordAsync(QStringLiteral("Wrong1pass"), kThird))),
                 QStringLiteral("NotAuthorizedException"));
        const auto changed = Await(AWSHelper::ChangePasswordAsync(kSecond, kThird));
        QVERIFY2(!changed.Failed(), qPrintable(changed.ErrorText()));
        QCOMPARE(changed.value->HttpStatusCode, 200);
        // Both directions count: the old password is refused and, below, the new one accepted.
        QCOMPARE(refusalOf(Await(AWSHelper::SignInUser(kUser, kEmail, kSecond))),
                 QStringLiteral("NotAuthorizedException"));
        QVERIFY(!Await(AWSHelper::SignInUser(kUser, kEmail, kThird)).Failed());
    }

    void deleteTheAccount()
    {
        // DeleteUser() takes no argument, so the account to delete is the one signed in here.
        QVERIFY(!Await(AWSHelper::SignInUser(kUser, kEmail, kThird)).Failed());
        // Offline: false after one diagnostic line, nothing thrown.
        QVERIFY(f.Fault({{"service", "idp"}, {"target", "DeleteUser"}, {"kind", "drop"}}));
        DiagnosticCapture diagnostics;
        QCOMPARE(Await(AWSHelper::DeleteUser()).Get(), false);
        QCOMPARE(diagnostics.Lines().size(), 1);
        QVERIFY(!diagnostics.Lines().first().contains(AWSHelper::Tokens()->access_token()));
        // Cleared here and not left to cleanup(), because the next call has to reach the service.
        f.ClearFaults();

        // The refusal below names an unknown user and not a wrong password, which shows that the
        // account itself is gone.
        QCOMPARE(Await(AWSHelper::DeleteUser()).Get(), true);
        QCOMPARE(refusalOf(Await(AWSHelper::SignInUser(kUser, kEmail, kThird))),
                 QStringLiteral("UserNotFoundException"));
        // The local token set stays for the page to clear.
        QVERIFY(AWSHelper::Tokens());
    }
    void storageDayFile()
    {
        // Another account, as after a log-out: the stored tokens gone, a new process.
        for (const char* key : {"Tokens.id_token", "Tokens.access_token", "Tokens.refresh_token"})
            f.app->Protected().Remove(QString::fromLatin1(key));
        // The removals must reach the credential store before NewProcess() loads it again;
        // otherwise the tokens of the deleted account could come back.
        QVERIFY(!Await(f.app->Protected().Flush()).Failed());
        f.NewProcess();
        QStringList sensors;
        const QString user = f.Seed(QStringLiteral("csv@example.com"), 1, &sensors);
        QVERIFY(!Await(AWSHelper::SignInUser(user, QString(), kPassword)).Failed());
        const auto list = Await(API::GetCsvDataDay(sensors.first(), QString(), QString()));
        QVERIFY2(!list.Failed(), qPrintable(list.ErrorText()));
        // Checked before the dereferences below: the list may be absent as well as empty.
        QVERIFY((*list.value)->urlList && !(*list.value)->urlList->isEmpty());
        const QString key = *(*list.value)->urlList->first().CsvDay;
        const QString bucket = *(*list.value)->bucket;

        const auto s3 = AWSHelper::GetS3Client({});
        const auto exists = Await(CloudKit::AmazonS3Util::DoesS3BucketExistV2Async(*s3, bucket));
        QVERIFY2(!exists.Failed(), qPrintable(exists.ErrorText()));
        QCOMPARE(*exists.value, true);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("day.csv"));
        const auto downloaded = Await(s3->DownloadToFilePathAsync(bucket, key, file));
        QVERIFY2(!downloaded.Failed(), qPrintable(downloaded.ErrorText()));
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // Compares the start of the header row, so the order of these columns is fixed while
        // further ones may follow.
        QVERIFY(csv.readLine().startsWith("\"datetime\",\"Temperature\",\"Humidity\",\"CO2\""));
    }
};

// Supplies a main() with a QCoreApplication, whose event loop the network calls need, and no
// display.
QTEST_GUILESS_MAIN(CloudIdentity)
#include "tst_cloud_identity.moc"
