// The token set: decoding setters, its JSON form, claims, the clock; renewal at the token
// endpoint; restoring and saving through the protected store; the operations around them.
#include "ServicesTest.h"

#include "records/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Testing;
using CS::AWSHelper;
using CS::Tokens;

namespace {

// Builds the starting content of the protected store, one key per flag. The id token has three
// cases: key absent, a good token when idText is null, or idText as given. The test is isNull(),
// so a non-null text is stored unchanged, decodable or not.
QMap<QString, QString> storedTokens(bool id, bool access, bool refresh, const QString& idText = {})
{
    QMap<QString, QString> m;
    if (id)
        m.insert(QStringLiteral("Tokens.id_token"),
                 idText.isNull() ? ServicesFixture::Token("id", kNow + 3600, "a@example.com") : idText);
    if (access)
        m.insert(QStringLiteral("Tokens.access_token"), ServicesFixture::Token("access", kNow + 3600));
    // The refresh token is made without an expiry, unlike the two others, which run out at kNow +
    // 3600.
    if (refresh)
        m.insert(QStringLiteral("Tokens.refresh_token"), ServicesFixture::Token("refresh", std::nullopt));
    return m;
}

} // namespace

// Most tests build their own ServicesFixture and then call AWSHelper's static functions. The
// helper's state outlives a single test, so a test that builds its own Application or overrides
// the configuration must call ResetForTests() itself, before and after.
class TestTokens : public QObject {
    Q_OBJECT
private slots:
    void settersDecodeOrFail_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString("");
        QTest::newRow("none") << QString();
        QTest::newRow("one part") << "abc";
        QTest::newRow("two parts") << "eyJhIjoxfQ.eyJhIjoxfQ";
        QTest::newRow("payload not JSON") << "eyJhIjoxfQ.bm90IGpzb24.c2ln";
    }
    // Sets a good id token first and then offers the bad text to all three setters. That shows two
    // rules at once: a bad text throws std::invalid_argument, and the failed setter has changed
    // nothing.
    void settersDecodeOrFail()
    {
        QFETCH(QString, text);
        Tokens t;
        const QString good = ServicesFixture::Token("id", kNow);
        t.set_id_token(good);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, t.set_id_token(text));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, t.set_access_token(text));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, t.set_refresh_token(text));
        QCOMPARE(t.id_token(), good); // the previous token stays, decoded
        QCOMPARE(t.IdToken()->Exp(), std::optional<qint64>(kNow));
        // No access token was ever set here, so the failed setter must leave nothing behind, not
        // even a half-decoded object.
        QVERIFY(!t.AccessToken());
        try {
            // The added tail leaves the text as undecodable as before: "abc" becomes
            // "abcsecret-part", which is still a single part. The tail serves as a marker to look
            // for in the error message, because token text must not reach messages that may be
            // logged.
            t.set_access_token(text + QStringLiteral("secret-part"));
        } catch (const std::exception& e) {
            QVERIFY(!QString::fromUtf8(e.what()).contains(QLatin1String("secret-part")));
        }
    }

    void readsTheTokenEndpointsAnswer()
    {
        const QString id = ServicesFixture::Token("id", kNow + 3600, "a@example.com");
        const QString access = ServicesFixture::Token("access", kNow + 3600);
        // The two-argument arg() fills %1 and %2 in one pass, so a percent sign inside the first
        // token could not be taken for a placeholder. The value of Refresh_Token is a single part
        // and no token: a reader that ignored case would hand it to the setter and the whole
        // reading would fail.
        const QString text = QStringLiteral(R"({"id_token":"%1","access_token":"%2","expires_in":3600,)"
                                            R"("token_type":"Bearer","Refresh_Token":"x"})")
                                 .arg(id, access);
        const std::optional<Tokens> t = ViewModel::Json::Read<Tokens>(text);
        QVERIFY(t);
        QCOMPARE(t->id_token(), id);
        QCOMPARE(t->access_token(), access);
        QVERIFY(t->refresh_token().isEmpty()); // keys are matched case-sensitively
        // The decoded object follows its text: with no refresh token text there is no decoded
        // refresh token either.
        QVERIFY(!t->RefreshToken());
        QCOMPARE(t->expires_in, 3600);
        QCOMPARE(t->token_type, QStringLiteral("Bearer"));
        QCOMPARE(t->IdToken()->Exp(), std::optional<qint64>(kNow + 3600));
        // A key whose text is no token fails the whole reading.
        QVERIFY_THROWS_EXCEPTION(ViewModel::Json::JsonError,
                                 ViewModel::Json::Read<Tokens>(QStringLiteral(R"({"id_token":"nope"})")));
        // An explicit null fails like a bad text and is not treated as an absent key. Absent keys
        // are allowed, as the missing refresh token above shows.
        QVERIFY_THROWS_EXCEPTION(ViewModel::Json::JsonError,
                                 ViewModel::Json::Read<Tokens>(QStringLiteral(R"({"id_token":null})")));
    }

    // The address is taken from the id token and then held. Setting another id token does not
    // replace an address already found; ParseClaims() does, and so does the next read while the
    // address is still empty.
    void emailClaim()
    {
        Tokens t;
        // The claim may be a list, in which case its last entry is the address.
        t.set_id_token(MakeToken({{"email", QJsonArray{"first@example.com", "last@example.com"}}}));
        QCOMPARE(t.EmailAddress(), QStringLiteral("last@example.com"));
        t.set_id_token(ServicesFixture::Token("id", kNow, "other@example.com"));
        QCOMPARE(t.EmailAddress(), QStringLiteral("last@example.com")); // kept once found
        t.ParseClaims();
        QCOMPARE(t.EmailAddress(), QStringLiteral("other@example.com"));

        Tokens none;
        // This token carries no email claim, so the first read finds nothing and the search stays
        // open for the token set next.
        none.set_id_token(ServicesFixture::Token("id", kNow));
        QVERIFY(none.EmailAddress().isEmpty());
        none.set_id_token(ServicesFixture::Token("id", kNow, "late@example.com"));
        QCOMPARE(none.EmailAddress(), QStringLiteral("late@example.com")); // parsed again while empty
    }

    void currentUnixTimeDropsTheFraction()
    {
        // 900 ms past the second must still give kNow. Rounding would give kNow + 1, a second that
        // has not begun.
        Kit::Clock::Set([] { return QDateTime::fromMSecsSinceEpoch(kNow * 1000 + 900, Qt::UTC); });
        QCOMPARE(Tokens::GetCurrentUnixTime(), qint32(kNow));
        // 1000 ms is the next full second, so here the value does move on by one.
        Kit::Clock::Set([] { return QDateTime::fromMSecsSinceEpoch(kNow * 1000 + 1000, Qt::UTC); });
        QCOMPARE(Tokens::GetCurrentUnixTime(), qint32(kNow + 1));
        // Takes the test's clock function away again so that later tests do not read this fixed
        // time.
        Kit::Clock::Set(nullptr);
    }

    // Follows one renewal from end to end: the form that is sent, the token object put in place,
    // the stored keys and the login. The refresh token the user signed in with has to survive it,
    // since the next renewal needs it.
    void refreshSendsTheFormAndKeepsTheRefreshToken()
    {
        ServicesFixture f;
        // The old tokens have 30 seconds left. RefreshTokens() is called directly here, so the
        // renewal does not wait for them to run out.
        const auto old = f.SignIn(kNow + 30);
        const QString remembered = old->refresh_token();
        f.network->On("POST", "/oauth2/token",
                      f.RenewedTokens(kNow + 3600, ServicesFixture::Token("refresh", {})));
        const auto outcome = Await(AWSHelper::RefreshTokens());
        QVERIFY2(!outcome.Failed(), qPrintable(outcome.ErrorText()));
        const auto renewed = *outcome.value;
        // The caller's result and the helper's current tokens are the same object. It is a new
        // one, so code still holding the old pointer sees no change in it.
        QCOMPARE(AWSHelper::Tokens(), renewed);
        QVERIFY(renewed != old);
        QCOMPARE(renewed->refresh_token(), remembered); // the answer's own refresh token loses

        const auto sent = f.network->RequestsTo("/oauth2/token");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].Url.toString(), AWSHelper::URI_COGNITO_SNS_TOKEN());
        // Content-Type is the single header. One more would mean that credentials had been
        // attached to the call.
        QCOMPARE(sent[0].Headers.size(), 1); // no Authorization, no secret
        QCOMPARE(RecordingNetwork::Header(sent[0], "Content-Type"),
                 QByteArray("application/x-www-form-urlencoded"));
        // The body is compared as a whole, so the order of the fields counts too. The redirect
        // address is percent-encoded, "://" becoming %3A%2F%2F, and the form has no client_secret
        // field, unlike the code grant further down.
        QCOMPARE(QString::fromUtf8(sent[0].Body),
                 "client_id=" + AWSHelper::CLIENTAPP_ID() +
                     "&redirect_uri=tovrin2w%3A%2F%2Fredirect&grant_type=refresh_token&refresh_token=" +
                     remembered);

        // Saved: the new id and access tokens with the old refresh token, and the login.
        QCOMPARE(f.app.Protected().Value("Tokens.id_token"), renewed->id_token());
        QCOMPARE(f.app.Protected().Value("Tokens.access_token"), renewed->access_token());
        QCOMPARE(f.app.Protected().Value("Tokens.refresh_token"), remembered);
        // The values above are read through the application's protected store. This looks at the
        // secret store beneath it, to see that the save really arrived there.
        QVERIFY(!f.secrets.Entries().isEmpty());
        // The login handed to the credentials is the new id token, filed under the user pool's
        // provider name. Left at the old token, AWS calls would go on with a login that is about
        // to expire.
        QCOMPARE(AWSHelper::GetCredentials()->Logins().value(AWSHelper::UserPoolProviderName()),
                 renewed->id_token());
        QVERIFY(AWSHelper::IsLogin());
    }

    // A failed renewal leaves the token set and the store as they were.
    void refreshFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("noReply");
        QTest::addColumn<QString>("error"); // refused, service, transport, malformed, json
        // A 4xx answer with an error code in JSON means the endpoint refused the token. It gets an
        // error type of its own, so callers can tell it from an outage.
        QTest::newRow("invalid_grant")
            << 400 << QByteArray(R"({"error":"invalid_grant"})") << false << "refused";
        QTest::newRow("invalid_client")
            << 401 << QByteArray(R"({"error":"invalid_client"})") << false << "refused";
        // With an HTML page there is no error code to read, so the failure is reported by its
        // status, here 503.
        QTest::newRow("server error page") << 503 << QByteArray("<html>down</html>") << false << "service";
        QTest::newRow("no reply") << 0 << QByteArray() << true << "transport";
        // A 200 answer is not enough: without an access token the reply is malformed, even though
        // its id token is good.
        QTest::newRow("no access token") << 200 << QByteArray(R"({"id_token":"ID"})") << false << "malformed";
        QTest::newRow("null") << 200 << QByteArray("null") << false << "malformed";
        // Both keys are present here, so the failure comes from decoding: "x.y" has two parts, the
        // setter throws, and the reading ends in a JsonError.
        QTest::newRow("token that does not decode")
            << 200 << QByteArray(R"({"id_token":"ID","access_token":"x.y"})") << false << "json";
        QTest::newRow("not JSON") << 200 << QByteArray("<html/>") << false << "json";
    }
    void refreshFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, noReply);
        QFETCH(QString, error);
        ServicesFixture f;
        const auto before = f.SignIn(kNow + 30);
        // Puts a real token where a row says ID. The replacement is case-sensitive, so the key
        // id_token and the error codes stay as they are.
        body.replace("ID", ServicesFixture::Token("id", kNow + 3600).toLatin1());
        f.network->On("POST", "/oauth2/token", CannedReply{status, body, "application/json", noReply});
        // The capture starts before the renewal, because the last check looks through what the
        // failure itself writes for the refresh token.
        DiagnosticCapture diagnostics;
        const auto outcome = Await(AWSHelper::RefreshTokens());
        QVERIFY(outcome.Failed());
        const bool refused = bool(outcome.ErrorAs<CS::TokenRefusedError>());
        // Compared in both directions: the refusal error must appear in the refused rows and must
        // not appear in the others.
        QCOMPARE(refused, error == QLatin1String("refused"));
        if (error == QLatin1String("refused"))
            QCOMPARE(outcome.ErrorAs<CS::TokenRefusedError>()->ErrorCode(),
                     QJsonDocument::fromJson(body).object().value("error").toString());
        if (error == QLatin1String("service"))
            QCOMPARE(outcome.ErrorAs<CloudKit::ServiceError>()->StatusCode(), status);
        if (error == QLatin1String("transport"))
            QVERIFY(outcome.ErrorAs<CloudKit::HttpRequestError>());
        if (error == QLatin1String("malformed"))
            QVERIFY(outcome.ErrorAs<CloudKit::MalformedReplyError>());
        if (error == QLatin1String("json"))
            QVERIFY(outcome.ErrorAs<ViewModel::Json::JsonError>());
        // SignIn() neither saves nor sets the login, so the same token object, an empty store and
        // no login together show that the failed renewal did none of its later steps.
        QCOMPARE(AWSHelper::Tokens(), before);
        QVERIFY(f.app.Protected().Keys().isEmpty());
        QVERIFY(!AWSHelper::IsLogin());
        for (const QString& line : diagnostics.Lines())
            QVERIFY(!line.contains(before->refresh_token()));
    }

    // Without a token set there is no refresh token to send, so the call fails before it reaches
    // the network.
    void refreshWithNobodySignedInFails()
    {
        ServicesFixture f;
        QVERIFY(Await(AWSHelper::RefreshTokens()).ErrorAs<std::logic_error>());
        QVERIFY(f.network->Requests().isEmpty());
    }

    // Restoring at first use, by which keys the store holds.
    void restore_data()
    {
        QTest::addColumn<bool>("id");
        QTest::addColumn<bool>("access");
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<QString>("idText"); // null: a good token
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("diagnostics");
        QTest::newRow("all three") << true << true << true << QString() << true << 0;
        // A missing refresh token counts as nobody signed in and is not reported, as with an empty
        // store. Once a refresh token is there, a missing or broken id token is a fault and gives
        // one diagnostic.
        QTest::newRow("no refresh token") << true << true << false << QString() << false << 0;
        QTest::newRow("no id token") << false << true << true << QString() << false << 1;
        QTest::newRow("id token that does not decode") << true << true << true << "not-a-token" << false << 1;
        QTest::newRow("nothing stored") << false << false << false << QString() << false << 0;
    }
    void restore()
    {
        QFETCH(bool, id);
        QFETCH(bool, access);
        QFETCH(bool, refresh);
        QFETCH(QString, idText);
        QFETCH(bool, signedIn);
        QFETCH(int, diagnostics);
        const auto stored = storedTokens(id, access, refresh, idText);
        // The capture is made before the fixture, so lines written while the fixture is being set
        // up are counted as well.
        DiagnosticCapture capture;
        ServicesFixture f(stored);
        QCOMPARE(bool(AWSHelper::Tokens()), signedIn);
        QCOMPARE(AWSHelper::IsLogin(), signedIn);
        // Tokens() and IsLogin() have both been asked by now, yet a failed restore may have
        // written only one line.
        QCOMPARE(capture.Lines().size(), diagnostics);
        for (const QString& line : capture.Lines()) {
            QVERIFY2(line.startsWith(QLatin1String("AWSHelper/LoadTokens=")), qPrintable(line));
            // Iterating over a QMap gives its values, so this looks for the token texts and not
            // for the key names.
            for (const QString& secret : stored)
                QVERIFY(!line.contains(secret));
        }
        if (signedIn) {
            QCOMPARE(AWSHelper::Tokens()->id_token(), stored.value("Tokens.id_token"));
            QCOMPARE(AWSHelper::Tokens()->refresh_token(), stored.value("Tokens.refresh_token"));
            QCOMPARE(AWSHelper::Tokens()->EmailAddress(), QStringLiteral("a@example.com"));
            // Restoring must also hand the stored id token to the credentials, as the one login.
            // Tokens in memory alone would not make IsLogin() true.
            QCOMPARE(AWSHelper::GetCredentials()->Logins(),
                     (QMap<QString, QString>{
                         {AWSHelper::UserPoolProviderName(), stored.value("Tokens.id_token")}}));
        }
    }

    void restoreWithoutAProtectedStoreLeavesNobodySignedIn()
    {
        Kit::Application app; // no stores given
        // Drops what earlier tests left in the helper, so that the Tokens() call below has to try
        // a restore against this application.
        AWSHelper::ResetForTests();
        DiagnosticCapture capture;
        QVERIFY(!AWSHelper::Tokens());
        QVERIFY(!AWSHelper::IsLogin());
        QCOMPARE(capture.Lines().size(), 1);
        // Done while the application still exists, so the next test does not start from this
        // failed restore.
        AWSHelper::ResetForTests();
    }

    // The store starts with a full set, and saving has to overwrite all three keys with the
    // signed-in set.
    void saveReplacesTheStoredTokens()
    {
        ServicesFixture f(storedTokens(true, true, true));
        const auto tokens = f.SignIn();
        QVERIFY(!Await(AWSHelper::SaveTokens()).Failed());
        QCOMPARE(f.app.Protected().Value("Tokens.id_token"), tokens->id_token());
        QCOMPARE(f.app.Protected().Value("Tokens.access_token"), tokens->access_token());
        QCOMPARE(f.app.Protected().Value("Tokens.refresh_token"), tokens->refresh_token());
        // The login is kept by provider name, so saving sets that one entry and does not add a
        // second.
        QCOMPARE(AWSHelper::GetCredentials()->LoginsCount(), 1);
        // A store that cannot be written fails the save.
        f.secrets.Fail(Kit::CredentialError::Code::Locked);
        // The store's error arrives as the failed result of the save, with its own type, so a
        // caller can tell a locked store from other errors.
        QVERIFY(Await(AWSHelper::SaveTokens()).ErrorAs<Kit::CredentialError>());
    }

    // Runs the code grant under two configurations. Without a usable secret it must fail before
    // sending anything; with one, the secret belongs in the form and nowhere else.
    void codeGrantNeedsTheSecret()
    {
        ServicesFixture f;
        Kit::Config::Override({{"CLIENTAPP_SECLET", ""}});
        // The reset stands between the override and the call, so that nothing the helper prepared
        // under the earlier configuration is used.
        AWSHelper::ResetForTests();
        RecordingNetwork network;
        const auto outcome = Await(AWSHelper::GetTokensByCode(QStringLiteral("code-1")));
        QVERIFY(outcome.ErrorAs<std::logic_error>());
        QVERIFY(outcome.ErrorText().contains(QLatin1String("secret")));
        QVERIFY(network.Requests().isEmpty());

        const QString secret = QStringLiteral("s3cr3tvalue");
        Kit::Config::Override({{"CLIENTAPP_SECLET", secret}});
        AWSHelper::ResetForTests();
        // This network is made after the reset, and it is the one that has to see the request, not
        // the fixture's.
        RecordingNetwork withSecret;
        withSecret.On("POST", "/oauth2/token",
                      f.RenewedTokens(kNow + 3600, ServicesFixture::Token("refresh", {})));
        DiagnosticCapture capture;
        const auto granted = Await(AWSHelper::GetTokensByCode(QStringLiteral("code-1")));
        QVERIFY2(!granted.Failed(), qPrintable(granted.ErrorText()));
        QCOMPARE(AWSHelper::Tokens(), *granted.value);
        // The same form as for a renewal, with client_secret after client_id and the code in place
        // of the refresh token.
        QCOMPARE(QString::fromUtf8(withSecret.Requests().first().Body),
                 "client_id=" + AWSHelper::CLIENTAPP_ID() + "&client_secret=" + secret +
                     "&redirect_uri=tovrin2w%3A%2F%2Fredirect&grant_type=authorization_code&code=code-1");
        for (const QString& line : capture.Lines())
            QVERIFY(!line.contains(secret));
        // Reload() drops the overrides and the reset then clears the helper, so later tests do not
        // run with this secret.
        Kit::Config::Reload();
        AWSHelper::ResetForTests();
    }

    void hostedSignInAddressIsEncoded()
    {
        ServicesFixture f;
        QCOMPARE(AWSHelper::GetCognitoSnsUri(),
                 AWSHelper::URI_COGNITO_SNS_LOGIN() + QStringLiteral("?client_id=") +
                     AWSHelper::CLIENTAPP_ID() +
                     QStringLiteral("&redirect_uri=tovrin2w%3A%2F%2Fredirect&response_type=code"));
        // Strict mode rejects an address with unescaped characters where the default mode would
        // quietly correct them.
        QVERIFY(QUrl(AWSHelper::GetCognitoSnsUri(), QUrl::StrictMode).isValid());
    }

    // The two operations answer a missing sign-in differently: changing the password fails with an
    // error, while deleting the user completes with false and one diagnostic. Neither sends a
    // request.
    void operationsThatNeedASignIn()
    {
        ServicesFixture f;
        DiagnosticCapture capture;
        QVERIFY(Await(AWSHelper::ChangePasswordAsync(QStringLiteral("Old1pass"), QStringLiteral("New1pass")))
                    .ErrorAs<std::logic_error>());
        const auto deleted = Await(AWSHelper::DeleteUser());
        QVERIFY(!deleted.Failed());
        QCOMPARE(*deleted.value, false);
        QCOMPARE(capture.Lines().size(), 1);
        QVERIFY(capture.Lines().first().startsWith(QLatin1String("DeleteUser/")));
        QVERIFY(f.network->Requests().isEmpty());
    }

    void keptClients()
    {
        ServicesFixture f;
        const auto s3 =
            AWSHelper::GetS3Client({QStringLiteral("ap-northeast-1"), QStringLiteral("https://a.test")});
        // The first call decides the region and address. A later call with other settings gets the
        // same client back, and its own settings have no effect.
        QCOMPARE(AWSHelper::GetS3Client({QStringLiteral("us-east-1"), QStringLiteral("https://b.test")}), s3);
        QCOMPARE(s3->Config().ServiceURL, QStringLiteral("https://a.test"));
        QCOMPARE(AWSHelper::GetSnsClient(), AWSHelper::GetSnsClient());
        // The client holds the helper's own credentials, not a separate set, so it works with the
        // same logins.
        QCOMPARE(AWSHelper::GetSnsClient()->Credentials(), AWSHelper::GetCredentials());
        QVERIFY(AWSHelper::GetProvider() != AWSHelper::GetProvider()); // a new one each time
        QCOMPARE(AWSHelper::CognitoUserPool(), AWSHelper::CognitoUserPool());
    }

    void probe_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("noReply");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("200 with any content") << 200 << false << true;
        QTest::newRow("204") << 204 << false << true;
        // A redirect is not followed and counts as no access. A network that sends every request
        // to its own sign-in page would otherwise look like an open connection.
        QTest::newRow("redirect") << 302 << false << false;
        QTest::newRow("404") << 404 << false << false;
        QTest::newRow("503") << 503 << false << false;
        QTest::newRow("no reply") << 0 << true << false;
    }
    void probe()
    {
        QFETCH(int, status);
        QFETCH(bool, noReply);
        QFETCH(bool, reachable);
        ServicesFixture f;
        const QString address = Kit::Config::Get("CONNECTIVITY_TEST_URL");
        // The answer is registered under the path of the configured address. The full address is
        // compared further down.
        f.network->On("GET", QUrl(address).path(), CannedReply{status, "whatever", "text/plain", noReply});
        DiagnosticCapture capture;
        QCOMPARE(Await(AWSHelper::IsInternetAccess()).Get(), reachable);
        QCOMPARE(Await(AWSHelper::IsInternetAccess()).Get(), reachable);
        QCOMPARE(f.network->Requests().size(), 2); // nothing cached
        QCOMPARE(f.network->Requests().first().Url.toString(), address);
        // Each failed probe writes one line, so the two calls give two; a successful probe is
        // silent.
        QCOMPARE(capture.Lines().size(), reachable ? 0 : 2);
        for (const QString& line : capture.Lines())
            QVERIFY(line.startsWith(QLatin1String("Exception/IsInternetAccess =")));
    }
};

QTEST_GUILESS_MAIN(TestTokens)
#include "tst_tokens.moc"
