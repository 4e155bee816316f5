// The token set against the local cloud, kept in the real keyring (a private one, see
// tests/tools/with-keyring): stored at sign-in and restored by a new process, renewed at 119 but
// not at 120 seconds before expiry (the application's clock moved), the refresh token kept, and a
// revoked refresh token refused as such, apart from a token endpoint that does not answer.
#include "CloudTest.h"

#include "Velmora.Linux/KeychainCredentialStore.h"

#include <QCryptographicHash>
#include <QProcess>

using namespace Velmora;
using namespace Velmora::Testing;
using CS::AWSHelper;
using API = CS::AWSHelper::API;

namespace {

const QString kUser = QStringLiteral("tokexample.com");

// Lets two processes compare tokens without the tokens themselves being put into the environment
// of the child.
QByteArray fingerprint(const QString& token)
{
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// Each later reading of the application's clock gives this same instant, until the clock is set to
// nullptr again.
void freezeClockAt(qint64 unixSeconds)
{
    Kit::Clock::Set([unixSeconds] { return QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC); });
}

// The second process: restores the tokens from the keyring and uses them.
int restoreInNewProcess()
{
    // There is no CloudFixture here: the configuration comes through the environment from
    // restoreElsewhere(), and the settings file is new and empty, so the tokens can come only from
    // the keyring. Each failing step has its own exit code from 2 to 5, which tells the parent how
    // far the restore got.
    Kit::Application app;
    Linux::KeychainCredentialStore keychain;
    QTemporaryDir dir;
    app.SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath(QStringLiteral("settings.conf"))),
                  &keychain);
    Await(app.Load());
    if (app.ProtectedStoreError()) {
        qWarning("the keyring could not be read");
        return 2;
    }
    const auto tokens = AWSHelper::Tokens();
    if (!tokens || !AWSHelper::IsLogin()) {
        qWarning("nobody is signed in after the restore");
        return 3;
    }
    if (fingerprint(tokens->id_token()) != qgetenv("EXPECT_ID_TOKEN_SHA256") ||
        fingerprint(tokens->refresh_token()) != qgetenv("EXPECT_REFRESH_TOKEN_SHA256")) {
        qWarning("other tokens were restored");
        return 4;
    }
    // Matching hashes show that the tokens are the same; this call shows that the cloud accepts
    // them as well.
    const auto sensors = Await(API::GetSensors());
    if (sensors.Failed() || !*sensors.value || (*sensors.value)->errorCode != 20000) {
        qWarning("the restored tokens were not accepted");
        return 5;
    }
    // Done while the application still exists, the order that ~CloudFixture() keeps too.
    AWSHelper::ResetForTests();
    return 0;
}

} // namespace

// The slots build on each other: the first signs in, the next two use and renew those tokens, and
// the last one revokes the refresh token, after which no renewal can succeed.
class CloudTokens : public QObject {
    Q_OBJECT
    Linux::KeychainCredentialStore keychain;
    // Declared after keychain because members are destroyed in reverse order: the fixture and its
    // application go before the store they point to.
    CloudFixture f;
    QString signedInRefresh;

    // The earlier of the two expiry times, in Unix seconds, since the set is due for renewal as
    // soon as either token is. With 1000 and 1300 it gives 1000.
    qint64 expiry() const
    {
        const auto t = AWSHelper::Tokens();
        return std::min(*t->IdToken()->Exp(), *t->AccessToken()->Exp());
    }
    int tokenRequests() { return f.Requests(QStringLiteral("auth")).size(); }

    // Runs the restoring process; its exit code.
    int restoreElsewhere()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Gives the child the same written configuration, and with it the address and the CA of
        // this local cloud.
        env.insert(QStringLiteral("VELMORA_CONFIG"), f.cloud.address(QStringLiteral("config")));
        env.insert(QStringLiteral("EXPECT_ID_TOKEN_SHA256"), fingerprint(AWSHelper::Tokens()->id_token()));
        env.insert(QStringLiteral("EXPECT_REFRESH_TOKEN_SHA256"),
                   fingerprint(AWSHelper::Tokens()->refresh_token()));
        child.setProcessEnvironment(env);
        // Lets the child's warnings appear in the output of this test, next to the exit code.
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--restore")});
        if (!child.waitForFinished(60000)) {
            child.kill();
            // Waits for the killed child to end before QProcess is destroyed.
            child.waitForFinished();
            return -1;
        }
        // After a crash the exit code means nothing, so -2 is returned. It and the -1 for a
        // timeout cannot be mistaken for a code of the child.
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -2;
    }

private slots:
    void initTestCase()
    {
        // Checked first, so that a missing or locked keyring is reported here and not as lost
        // tokens later.
        QCOMPARE(Linux::KeychainCredentialStore::QueryServiceState(),
                 Linux::KeychainCredentialStore::ServiceState::Unlocked);
        QVERIFY(f.Start(&keychain));
        QCOMPARE(f.Seed(QStringLiteral("tok@example.com"), 1), kUser);
        f.NewProcess();
        // The keyring must start without tokens, or a leftover set could pass for one stored by
        // the sign-in.
        QVERIFY(!AWSHelper::Tokens());
    }
    void init() { f.ClearRequests(); }
    void cleanup()
    {
        f.ClearFaults();
        Kit::Clock::Set(nullptr);
    }

    void signInStoresTheTokensAndANewProcessRestoresThem()
    {
        const auto signedIn = Await(AWSHelper::SignInUser(kUser, QString(), kPassword));
        QVERIFY2(!signedIn.Failed(), qPrintable(signedIn.ErrorText()));
        signedInRefresh = AWSHelper::Tokens()->refresh_token();
        QCOMPARE(f.app->Protected().Value("Tokens.refresh_token"), signedInRefresh);
        QCOMPARE(restoreElsewhere(), 0);
        // And this process, started again, restores them too.
        const QString id = AWSHelper::Tokens()->id_token();
        // Replaces the application but keeps the keyring, so the id token compared below was
        // loaded from there.
        f.NewProcess();
        QVERIFY(AWSHelper::IsLogin());
        QCOMPARE(AWSHelper::Tokens()->id_token(), id);
    }

    void renewsAt119ButNot120SecondsBeforeExpiry()
    {
        const QString oldId = AWSHelper::Tokens()->id_token();
        const qint64 exp = expiry();
        // The boundary is strict: with an expiry of 10000 the clock stands at 9880, 120 seconds
        // remain and no token request is sent. At 9881, tested below, 119 remain and exactly one
        // is.
        freezeClockAt(exp - 120);
        auto outcome = Await(API::GetSensors());
        QVERIFY2(!outcome.Failed(), qPrintable(outcome.ErrorText()));
        QCOMPARE((*outcome.value)->errorCode, 20000);
        QCOMPARE(tokenRequests(), 0);
        QCOMPARE(AWSHelper::Tokens()->id_token(), oldId);

        freezeClockAt(exp - 119);
        outcome = Await(API::GetSensors());
        QVERIFY2(!outcome.Failed(), qPrintable(outcome.ErrorText()));
        QCOMPARE((*outcome.value)->errorCode, 20000);
        const auto auth = f.Requests(QStringLiteral("auth"));
        QCOMPARE(auth.size(), 1);
        QCOMPARE(auth.first().target(), QStringLiteral("/oauth2/token"));
        QVERIFY(auth.first().header(QStringLiteral("Authorization")).isNull());
        const QString newId = AWSHelper::Tokens()->id_token();
        QVERIFY(newId != oldId);
        // The REST call that set off the renewal already carries the new token, so it waited for
        // the renewal to finish.
        QCOMPARE(f.Requests().last().header(QStringLiteral("Authorization")), newId);
        // The refresh token of the sign-in stays, in memory and in the keyring.
        QCOMPARE(AWSHelper::Tokens()->refresh_token(), signedInRefresh);
        QCOMPARE(f.app->Protected().Value("Tokens.id_token"), newId);
        QCOMPARE(f.app->Protected().Value("Tokens.refresh_token"), signedInRefresh);
        // The credentials for the identity pool have to follow as well, or they would keep
        // presenting the old id token.
        QCOMPARE(AWSHelper::GetCredentials()->Logins().value(AWSHelper::UserPoolProviderName()), newId);
        Kit::Clock::Set(nullptr);
        // The expected hashes are taken from the renewed set, so 0 shows that the renewal reached
        // the keyring.
        QCOMPARE(restoreElsewhere(), 0);
    }

    void tokenEndpointWithoutAnswerIsNotARefusal()
    {
        const auto before = AWSHelper::Tokens();
        QVERIFY(f.Fault({{"service", "auth"}, {"kind", "drop"}}));
        const auto outcome = Await(AWSHelper::RefreshTokens());
        // The two failures differ in type, so a caller can tell an endpoint that gave no answer
        // from a refresh token that was turned down.
        QVERIFY(outcome.ErrorAs<CloudKit::HttpRequestError>());
        QVERIFY(!outcome.ErrorAs<CS::TokenRefusedError>());
        QCOMPARE(AWSHelper::Tokens(), before);
    }

    void revokedRefreshTokenIsRefused()
    {
        const auto before = AWSHelper::Tokens();
        const QString storedId = f.app->Protected().Value("Tokens.id_token");
        QCOMPARE(f.cloud.control("POST", QStringLiteral("/revoke"), {{"username", kUser}}).status, 200);
        const auto outcome = Await(AWSHelper::RefreshTokens());
        const auto refused = outcome.ErrorAs<CS::TokenRefusedError>();
        QVERIFY2(refused, qPrintable(outcome.ErrorText()));
        QCOMPARE(refused->ErrorCode(), QStringLiteral("invalid_grant"));
        QCOMPARE(refused->StatusCode(), 400);
        // A refusal discards nothing: the set in memory and the stored id token both stay as they
        // were.
        QCOMPARE(AWSHelper::Tokens(), before);
        QCOMPARE(f.app->Protected().Value("Tokens.id_token"), storedId);

        // A REST call that needs a renewal fails the same way and sends nothing.
        freezeClockAt(expiry() - 10);
        // Ten seconds are left, well under the 120, so the next call must renew first. The record
        // is emptied to show that no REST request follows the refusal.
        f.ClearRequests();
        QVERIFY(Await(API::GetSensors()).ErrorAs<CS::TokenRefusedError>());
        QVERIFY(f.Requests().isEmpty());
    }
};

// Written by hand and not generated by a macro, because the same program also serves as the second
// process: with --restore it runs the restore and no tests.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--restore") == 0)
        return restoreInNewProcess();
    CloudTokens test;
    // The generated main functions of Qt Test set this as well; it records the source directory,
    // where test data is looked up.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cloud_tokens.moc"
