// The identity service, token endpoint and identity pool of the running local cloud.
#include "Harness.h"

#include <QJsonArray>
#include <QUrlQuery>
#include <QtTest>

namespace {
// Eleven characters with upper case, lower case and a digit, so it breaks none of the rules that
// signUpRefusesPasswordsOutsideThePolicy tries one at a time. The sign-in cases rely on this exact
// text, and their near miss "Passw0rd.no" differs from it in the last two letters.
const QString kPassword = QStringLiteral("Passw0rd.ok");
}

// Drives one local cloud process through its network interfaces and checks the replies. Qt Test
// calls initTestCase first, then the remaining private slots, running a slot once per row when a
// slot of the same name ending in _data exists. The cases share the process and its stored
// accounts, so each takes its names from newAccount and should not count on an empty user pool.
// The paging case needs a known set of users and therefore starts a second process. A failed
// QVERIFY or QCOMPARE returns from the slot at once, so later steps can rely on what earlier ones
// checked.
class LocalCloudIdentity : public QObject {
    Q_OBJECT
    LocalCloudProcess cloud;
    // Counts the accounts handed out in this run. It keeps names distinct when two calls fall
    // within the same millisecond, which the clock reading alone could not do.
    int serial = 0;

    // A fresh user name and address for each case.
    QPair<QString, QString> newAccount()
    {
        const QString email =
            QStringLiteral("user%1.%2@example.com").arg(++serial).arg(QDateTime::currentMSecsSinceEpoch());
        // The name is the address without its at sign, for example user3.1000example.com. Name and
        // address therefore differ, and a case can tell whether the service accepted one or the
        // other. The copy is needed because remove changes the string it is called on.
        return {QString(email).remove(QLatin1Char('@')), email};
    }
    // Gives an empty string when the body has no such member, so comparing a successful reply with
    // an exception name fails cleanly. The token endpoint reports its failures in a member called
    // error instead, which is why those cases read the body themselves.
    QString errorType(const Reply& r) { return r.json().value(QStringLiteral("__type")).toString(); }

    // Takes the process as an argument because the paging case queries its own pool, not the
    // shared one. The body is passed by value, so adding the pool id leaves the caller's object
    // alone and a caller supplies just the filter, limit or token. The offset lets signingTimeSkew
    // send a request whose signing time is off by that many seconds.
    static Reply listUsers(LocalCloudProcess& pool, const Credentials& who, QJsonObject body,
                           int clockOffsetSeconds = 0)
    {
        body.insert(QStringLiteral("UserPoolId"), pool.poolId());
        return pool.signedRequest("POST", QUrl(pool.address(QStringLiteral("idp"))),
                                  QStringLiteral("cognito-idp"), who,
                                  QJsonDocument(body).toJson(QJsonDocument::Compact),
                                  {{"content-type", "application/x-amz-json-1.1"},
                                   {"x-amz-target", "AWSCognitoIdentityProviderService.ListUsers"}},
                                  {}, clockOffsetSeconds);
    }

private slots:
    // When this check fails, Qt Test runs none of the test slots, so the cases need no check of
    // their own that the process is up.
    void initTestCase() { QVERIFY(cloud.start()); }

    void signUpRefusesPasswordsOutsideThePolicy_data()
    {
        // The column name has to match the name given to QFETCH. Each row breaks one rule:
        // "Ab1.xyz" has upper case, lower case and a digit but just seven characters, while the
        // other three have eight characters and lack one kind of character.
        QTest::addColumn<QString>("password");
        QTest::newRow("short") << QStringLiteral("Ab1.xyz");
        QTest::newRow("no upper case") << QStringLiteral("abcdefg1");
        QTest::newRow("no lower case") << QStringLiteral("ABCDEFG1");
        QTest::newRow("no digit") << QStringLiteral("Abcdefgh");
    }
    void signUpRefusesPasswordsOutsideThePolicy()
    {
        QFETCH(QString, password);
        const auto [name, email] = newAccount();
        const Reply r = cloud.signUp(name, email, password);
        QCOMPARE(r.status, 400);
        QCOMPARE(errorType(r), QStringLiteral("InvalidPasswordException"));
        // Only the beginning of the message is fixed, which leaves the service free to name the
        // broken rule after it.
        QVERIFY(r.json()
                    .value(QStringLiteral("message"))
                    .toString()
                    .startsWith(QStringLiteral("Password did not conform")));
        // The error name is repeated in a header, with a colon at its end that belongs to the
        // expected value.
        QCOMPARE(r.headers.value("x-amzn-errortype"), QByteArray("InvalidPasswordException:"));
        // Nothing was created.
        QCOMPARE(cloud.control("GET", QStringLiteral("/users?name=") + name).status, 404);
    }

    // Follows one account from sign-up through confirmation to its first tokens. The order
    // matters: the duplicate and the early sign-in need an account that is still unconfirmed, and
    // the reused code needs one that has just been confirmed.
    void signUpConfirmAndSignIn()
    {
        const auto [name, email] = newAccount();
        Reply r = cloud.signUp(name, email, kPassword);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.headers.value("content-type"), QByteArray("application/x-amz-json-1.1"));
        // Compared as a JSON value and not through toBool, because toBool turns a missing member
        // into false and the check would then pass without the member being there.
        QCOMPARE(r.json().value(QStringLiteral("UserConfirmed")), QJsonValue(false));
        const QString sub = r.json().value(QStringLiteral("UserSub")).toString();
        // 36 characters is the length of a UUID written as 32 hex digits and four hyphens. The
        // value is kept because the sub claim of the id token must repeat it later.
        QCOMPARE(sub.size(), 36);
        QCOMPARE(r.json()
                     .value(QStringLiteral("CodeDeliveryDetails"))
                     .toObject()
                     .value(QStringLiteral("DeliveryMedium")),
                 QJsonValue(QStringLiteral("EMAIL")));

        // An account that is still waiting for its confirmation already holds its name, so a
        // second sign-up with the same data is refused.
        QCOMPARE(errorType(cloud.signUp(name, email, kPassword)), QStringLiteral("UsernameExistsException"));

        // Signing in before the confirmation: the password is right but the account is not confirmed.
        Reply refusal;
        // An empty id token is how signIn shows a failure here; the service's answer comes back
        // through the pointer.
        QVERIFY(cloud.signIn(name, kPassword, &refusal).id.isEmpty());
        QCOMPARE(errorType(refusal), QStringLiteral("UserNotConfirmedException"));

        const QString code = cloud.lastCode(email, QStringLiteral("sign-up"));
        QCOMPARE(code.size(), 6);
        // The wrong code is 000000 unless that happens to be the real one, in which case it is
        // 111111. Without this choice the step would confirm the account whenever the real code
        // was 000000.
        const QJsonObject wrong{
            {QStringLiteral("ClientId"), cloud.clientId()},
            {QStringLiteral("Username"), name},
            {QStringLiteral("ConfirmationCode"), code == QStringLiteral("000000") ? "111111" : "000000"}};
        QCOMPARE(errorType(cloud.idp(QStringLiteral("ConfirmSignUp"), wrong)),
                 QStringLiteral("CodeMismatchException"));
        // Starts from the wrong request and overwrites just the code, so the code is the one thing
        // that separates refusal from success.
        QJsonObject right = wrong;
        right.insert(QStringLiteral("ConfirmationCode"), code);
        QCOMPARE(cloud.idp(QStringLiteral("ConfirmSignUp"), right).status, 200);
        // The same correct code a second time gives a different error from a wrong code: the
        // account is already confirmed, so there is nothing left to confirm.
        QCOMPARE(errorType(cloud.idp(QStringLiteral("ConfirmSignUp"), right)),
                 QStringLiteral("NotAuthorizedException"));

        const Tokens t = cloud.signIn(name, kPassword);
        QVERIFY(!t.id.isEmpty());
        QVERIFY(!t.refresh.isEmpty());
        const QJsonObject id = claimsOf(t.id);
        QCOMPARE(id.value(QStringLiteral("email")).toString(), email);
        QCOMPARE(id.value(QStringLiteral("sub")).toString(), sub);
        QCOMPARE(id.value(QStringLiteral("token_use")).toString(), QStringLiteral("id"));
        QVERIFY(id.value(QStringLiteral("exp")).isDouble());
        // The token must live for more than 3000 seconds, or 50 minutes, from now. A lifetime of
        // 3600 seconds would pass with 600 to spare, so a slow run does not upset the check and
        // the exact lifetime stays open.
        QVERIFY(qint64(id.value(QStringLiteral("exp")).toDouble()) >
                QDateTime::currentSecsSinceEpoch() + 3000);
        QCOMPARE(claimsOf(t.access).value(QStringLiteral("token_use")).toString(), QStringLiteral("access"));
        QVERIFY(claimsOf(t.access).value(QStringLiteral("exp")).isDouble());
        // Two dots mean three parts. The content of the refresh token is not examined here, just
        // its shape.
        QCOMPARE(t.refresh.count(QLatin1Char('.')), 2);
    }

    void signInRefusals_data()
    {
        // The literals in the rows are streamed as plain character pointers, which Qt Test stores
        // as QString, so these columns must be QString and QFETCH must ask for the same type.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("tamper");
        QTest::addColumn<QString>("type");
        // The value "own" is a marker that the test body replaces with the name of the account it
        // has just made. Another value leads to a name that was never registered.
        QTest::newRow("wrong password") << "own"
                                        << "Passw0rd.no" << false << "NotAuthorizedException";
        // The password is right here and just the signature is altered, yet the error is the same
        // as for a wrong password.
        QTest::newRow("altered signature") << "own" << kPassword << true << "NotAuthorizedException";
        QTest::newRow("unknown user") << "nobody" << kPassword << false << "UserNotFoundException";
    }
    void signInRefusals()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, tamper);
        QFETCH(QString, type);
        // An account is made for the unknown-user row as well, because the closing check signs in
        // to it whatever the row was.
        const auto [name, email] = newAccount();
        QVERIFY(cloud.signUpConfirmed(name, email, kPassword));
        Reply refusal;
        // Names from newAccount begin with "user", so putting "nobody" in front of one gives a
        // name that no case registers. The last argument asks signIn to alter the signature it
        // sends.
        QVERIFY(cloud
                    .signIn(user == QStringLiteral("own") ? name : QStringLiteral("nobody") + name, password,
                            &refusal, tamper)
                    .id.isEmpty());
        QCOMPARE(refusal.status, 400);
        QCOMPARE(errorType(refusal), type);
        // The account itself still works.
        QVERIFY(!cloud.signIn(name, kPassword).id.isEmpty());
    }

    void badRequestsGetClearRefusals_data()
    {
        QTest::addColumn<QString>("operation");
        // The bodies are raw bytes so that a row can hold text that is no valid JSON, which a
        // QJsonObject could not express. The test body replaces the markers @CLIENT@ and @USER@,
        // since the user is created anew for each row.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("type");
        QTest::newRow("unknown target") << "Fly" << QByteArray("{}") << "UnknownOperationException";
        QTest::newRow("malformed JSON")
            << "SignUp" << QByteArray("{\"ClientId\":") << "SerializationException";
        // This is valid JSON but an array, and it gets the same error type as the cut-off text of
        // the row before.
        QTest::newRow("not an object") << "SignUp" << QByteArray("[1]") << "SerializationException";
        QTest::newRow("missing client")
            << "SignUp" << QByteArray("{\"Username\":\"x\"}") << "InvalidParameterException";
        // A client id that is absent counts as a bad parameter, while one that is present but
        // unknown counts as a missing resource. The password "y" would also break the policy, so
        // this row fixes that the client is looked up before the password is judged.
        QTest::newRow("unknown client")
            << "SignUp" << QByteArray("{\"ClientId\":\"nope\",\"Username\":\"x\",\"Password\":\"y\"}")
            << "ResourceNotFoundException";
        // AuthParameters is a string where an object belongs. The client and the flow are good, so
        // the wrong type is the one thing to refuse.
        QTest::newRow("wrong member type")
            << "InitiateAuth"
            << QByteArray(
                   "{\"ClientId\":\"@CLIENT@\",\"AuthFlow\":\"USER_SRP_AUTH\",\"AuthParameters\":\"x\"}")
            << "InvalidParameterException";
        QTest::newRow("unsupported flow")
            << "InitiateAuth"
            << QByteArray(
                   "{\"ClientId\":\"@CLIENT@\",\"AuthFlow\":\"USER_PASSWORD_AUTH\",\"AuthParameters\":{}}")
            << "InvalidParameterException";
        // SRP obliges the server to stop when the client's public value is zero modulo the group
        // prime, because the shared secret would then no longer depend on the password. The user
        // and client are real, so the refusal has to come from this value.
        QTest::newRow("bad SRP_A")
            << "InitiateAuth"
            << QByteArray("{\"ClientId\":\"@CLIENT@\",\"AuthFlow\":\"USER_SRP_AUTH\",\"AuthParameters\":"
                          "{\"USERNAME\":\"@USER@\",\"SRP_A\":\"0\"}}")
            << "InvalidParameterException";
        // The doubled backslash puts a JSON escape in the body, so the decoded value is "1a2b"
        // followed by a line feed. A pattern that ends in a dollar sign can match just before a
        // final line feed, so the check on the digits has to cover the whole string.
        QTest::newRow("SRP_A with a line break after it")
            << "InitiateAuth"
            << QByteArray("{\"ClientId\":\"@CLIENT@\",\"AuthFlow\":\"USER_SRP_AUTH\",\"AuthParameters\":"
                          "{\"USERNAME\":\"@USER@\",\"SRP_A\":\"1a2b\\n\"}}")
            << "InvalidParameterException";
        // The four responses are present but made up. The user name "d" is unknown too, yet the
        // expected error is that of a failed authorization and not the one for an unknown user.
        QTest::newRow("unknown challenge session")
            << "RespondToAuthChallenge"
            << QByteArray("{\"ClientId\":\"@CLIENT@\",\"ChallengeName\":\"PASSWORD_VERIFIER\","
                          "\"ChallengeResponses\":{\"PASSWORD_CLAIM_SIGNATURE\":\"a\","
                          "\"PASSWORD_CLAIM_SECRET_BLOCK\":\"b\",\"TIMESTAMP\":\"c\",\"USERNAME\":\"d\"}}")
            << "NotAuthorizedException";
        // The token has three parts divided by dots, like a real one, but none of them holds
        // usable content.
        QTest::newRow("bad access token")
            << "GetUser" << QByteArray("{\"AccessToken\":\"a.b.c\"}") << "NotAuthorizedException";
    }
    void badRequestsGetClearRefusals()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, body);
        QFETCH(QString, type);
        const auto [name, email] = newAccount();
        QVERIFY(cloud.signUpConfirmed(name, email, kPassword));
        // Each replace works on body itself and returns it, so the two calls chain. Rows without a
        // marker pass through unchanged, and a user name of letters, digits and dots needs no
        // escaping inside the JSON.
        body.replace("@CLIENT@", cloud.clientId().toLatin1()).replace("@USER@", name.toLatin1());
        // Sent through the plain request call with the headers written out, because the body may
        // be malformed and the operation may not exist.
        const Reply r =
            cloud.request("POST", QUrl(cloud.address(QStringLiteral("idp"))), body,
                          {{"Content-Type", "application/x-amz-json-1.1"},
                           {"X-Amz-Target", "AWSCognitoIdentityProviderService." + operation.toLatin1()}});
        QCOMPARE(r.status, 400);
        QCOMPARE(errorType(r), type);
        QVERIFY(!r.json().value(QStringLiteral("message")).toString().isEmpty());
    }

    void resendConfirmationCodeByAddress()
    {
        const auto [name, email] = newAccount();
        QCOMPARE(cloud.signUp(name, email, kPassword).status, 200);
        // The address stands in the Username member here, so this also checks that the service
        // finds an account by its address.
        const Reply r =
            cloud.idp(QStringLiteral("ResendConfirmationCode"),
                      {{QStringLiteral("ClientId"), cloud.clientId()}, {QStringLiteral("Username"), email}});
        QCOMPARE(r.status, 200);
        const QString second = cloud.lastCode(email, QStringLiteral("sign-up"));
        QVERIFY(!second.isEmpty());
        // The link of the mail confirms as well.
        const QJsonArray mails = cloud.control("GET", QStringLiteral("/outbox?to=") + email)
                                     .json()
                                     .value(QStringLiteral("mails"))
                                     .toArray();
        // One mail from the sign-up and one from the resend. The count must come before the use of
        // last, which needs an array that is not empty; a failed QCOMPARE leaves the slot first.
        QCOMPARE(mails.size(), 2);
        // Opening the link with a plain GET is enough to confirm, without a code or a sign-in. The
        // control interface then shows the changed status.
        const Reply link =
            cloud.request("GET", QUrl(mails.last().toObject().value(QStringLiteral("link")).toString()));
        QCOMPARE(link.status, 200);
        QCOMPARE(cloud.control("GET", QStringLiteral("/users?name=") + name)
                     .json()
                     .value(QStringLiteral("status"))
                     .toString(),
                 QStringLiteral("CONFIRMED"));
    }

    // Covers two separate limits: how often a code may be guessed and how often one may be
    // requested. The flood of requests has to stay last, because after it this account gets no
    // further code that the other steps could use.
    void forgotPasswordAndItsLimits()
    {
        const auto [name, email] = newAccount();
        QVERIFY(cloud.signUpConfirmed(name, email, kPassword));
        QCOMPARE(errorType(cloud.idp(QStringLiteral("ForgotPassword"),
                                     {{QStringLiteral("ClientId"), cloud.clientId()},
                                      {QStringLiteral("Username"), QStringLiteral("x") + email}})),
                 QStringLiteral("UserNotFoundException"));
        QCOMPARE(cloud
                     .idp(QStringLiteral("ForgotPassword"), {{QStringLiteral("ClientId"), cloud.clientId()},
                                                             {QStringLiteral("Username"), email}})
                     .status,
                 200);
        const QString code = cloud.lastCode(email, QStringLiteral("forgot-password"));
        QCOMPARE(code.size(), 6);
        // The wrong code is 999999, or 999998 if the real one is 999999. The new password fits the
        // policy, so the refusals that follow can only concern the code.
        QJsonObject confirm{
            {QStringLiteral("ClientId"), cloud.clientId()},
            {QStringLiteral("Username"), email},
            {QStringLiteral("Password"), QStringLiteral("Newpassw0rd")},
            {QStringLiteral("ConfirmationCode"), code == QStringLiteral("999999") ? "999998" : "999999"}};
        // Each of the five guesses must still be answered as a mismatch. If the limit took hold
        // earlier, for example at the fourth guess, this loop would fail there.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(errorType(cloud.idp(QStringLiteral("ConfirmForgotPassword"), confirm)),
                     QStringLiteral("CodeMismatchException"));
        confirm.insert(QStringLiteral("ConfirmationCode"), code);
        // After five wrong codes even the right one is refused until a new code is asked for.
        QCOMPARE(errorType(cloud.idp(QStringLiteral("ConfirmForgotPassword"), confirm)),
                 QStringLiteral("LimitExceededException"));
        // A new request lifts the block, since the code it brings is accepted further down. It is
        // also the second request that succeeds for this account, which counts towards the request
        // limit tested at the end.
        QCOMPARE(cloud
                     .idp(QStringLiteral("ForgotPassword"), {{QStringLiteral("ClientId"), cloud.clientId()},
                                                             {QStringLiteral("Username"), email}})
                     .status,
                 200);
        const QString code2 = cloud.lastCode(email, QStringLiteral("forgot-password"));
        confirm.insert(QStringLiteral("ConfirmationCode"), code2);
        // The right code with a password that breaks the policy. The next attempt uses the same
        // code and succeeds, so a refused password must not use the code up.
        confirm.insert(QStringLiteral("Password"), QStringLiteral("weak"));
        QCOMPARE(errorType(cloud.idp(QStringLiteral("ConfirmForgotPassword"), confirm)),
                 QStringLiteral("InvalidPasswordException"));
        confirm.insert(QStringLiteral("Password"), QStringLiteral("Newpassw0rd"));
        QCOMPARE(cloud.idp(QStringLiteral("ConfirmForgotPassword"), confirm).status, 200);
        Reply refusal;
        // The old password has to stop working as well as the new one starting to, otherwise the
        // reset would have added a password and not replaced it.
        QVERIFY(cloud.signIn(name, kPassword, &refusal).id.isEmpty());
        QCOMPARE(errorType(refusal), QStringLiteral("NotAuthorizedException"));
        QVERIFY(!cloud.signIn(name, QStringLiteral("Newpassw0rd")).id.isEmpty());
        // Too many requests for codes within the hour.
        QString last;
        // Two requests have succeeded before, so these are the third to the eighth. Just the last
        // answer is kept: the test fixes that the eighth is refused and leaves open at which
        // request the limit begins.
        for (int i = 0; i < 6; ++i)
            last = errorType(
                cloud.idp(QStringLiteral("ForgotPassword"), {{QStringLiteral("ClientId"), cloud.clientId()},
                                                             {QStringLiteral("Username"), email}}));
        QCOMPARE(last, QStringLiteral("LimitExceededException"));
    }

    void forgotPasswordNeedsAVerifiedAddress()
    {
        // An account that never confirmed its address has nowhere verified to send a code to.
        const auto [name, email] = newAccount();
        QCOMPARE(cloud.signUp(name, email, kPassword).status, 200);
        // Fetched before the reset is tried and used after it, which shows that the refused
        // request leaves the sign-up code valid.
        const QString signUpCode = cloud.lastCode(email, QStringLiteral("sign-up"));
        QCOMPARE(errorType(cloud.idp(
                     QStringLiteral("ForgotPassword"),
                     {{QStringLiteral("ClientId"), cloud.clientId()}, {QStringLiteral("Username"), email}})),
                 QStringLiteral("InvalidParameterException"));
        // An empty result means that no mail for this purpose went to the address, so the refusal
        // had no side effect.
        QVERIFY(cloud.lastCode(email, QStringLiteral("forgot-password")).isEmpty());
        // Entering the code proves that the address is reachable. The request that was refused
        // above then succeeds unchanged, so the missing confirmation was its one obstacle.
        QCOMPARE(cloud
                     .idp(QStringLiteral("ConfirmSignUp"), {{QStringLiteral("ClientId"), cloud.clientId()},
                                                            {QStringLiteral("Username"), name},
                                                            {QStringLiteral("ConfirmationCode"), signUpCode}})
                     .status,
                 200);
        QCOMPARE(cloud
                     .idp(QStringLiteral("ForgotPassword"), {{QStringLiteral("ClientId"), cloud.clientId()},
                                                             {QStringLiteral("Username"), email}})
                     .status,
                 200);
    }

    void changePasswordGetUserAndDeleteUser()
    {
        const auto [name, email] = newAccount();
        QVERIFY(cloud.signUpConfirmed(name, email, kPassword));
        // These tokens serve the whole case. The access token is still accepted for the deletion
        // after the password has changed, so changing the password must not end it.
        const Tokens t = cloud.signIn(name, kPassword);
        const Reply user = cloud.idp(QStringLiteral("GetUser"), {{QStringLiteral("AccessToken"), t.access}});
        QCOMPARE(user.status, 200);
        QCOMPARE(user.json().value(QStringLiteral("Username")).toString(), name);
        // The id token is not an access token.
        QCOMPARE(errorType(cloud.idp(QStringLiteral("GetUser"), {{QStringLiteral("AccessToken"), t.id}})),
                 QStringLiteral("NotAuthorizedException"));
        // Starts with a wrong previous password and an acceptable new one. The next attempt turns
        // this round, so that each refusal has a single cause and its own error type.
        QJsonObject change{{QStringLiteral("AccessToken"), t.access},
                           {QStringLiteral("PreviousPassword"), QStringLiteral("Wr0ngpassword")},
                           {QStringLiteral("ProposedPassword"), QStringLiteral("Changed1pw")}};
        QCOMPARE(errorType(cloud.idp(QStringLiteral("ChangePassword"), change)),
                 QStringLiteral("NotAuthorizedException"));
        change.insert(QStringLiteral("PreviousPassword"), kPassword);
        change.insert(QStringLiteral("ProposedPassword"), QStringLiteral("short"));
        QCOMPARE(errorType(cloud.idp(QStringLiteral("ChangePassword"), change)),
                 QStringLiteral("InvalidPasswordException"));
        change.insert(QStringLiteral("ProposedPassword"), QStringLiteral("Changed1pw"));
        QCOMPARE(cloud.idp(QStringLiteral("ChangePassword"), change).status, 200);
        QVERIFY(!cloud.signIn(name, QStringLiteral("Changed1pw")).id.isEmpty());

        QCOMPARE(cloud.idp(QStringLiteral("DeleteUser"), {{QStringLiteral("AccessToken"), t.access}}).status,
                 200);
        // The password is the current one, so the different error type shows that the account is
        // gone and not that the sign-in data is wrong.
        Reply refusal;
        QVERIFY(cloud.signIn(name, QStringLiteral("Changed1pw"), &refusal).id.isEmpty());
        QCOMPARE(errorType(refusal), QStringLiteral("UserNotFoundException"));
        // Its tokens are worth nothing now.
        QCOMPARE(cloud.api("GET", QStringLiteral("/sensors"), t.id)
                     .json()
                     .value(QStringLiteral("errorCode"))
                     .toInt(),
                 40101);
    }

    void passwordsAreStoredOnlyAsVerifiers()
    {
        const auto [name, email] = newAccount();
        // The password appears in no other case, so finding it in the files could only come from
        // this account. The shared kPassword would not allow that conclusion.
        QVERIFY(cloud.signUpConfirmed(name, email, QStringLiteral("Unique7Secret")));
        QFile db(cloud.dataDir() + QStringLiteral("/localcloud.sqlite"));
        QVERIFY(db.open(QIODevice::ReadOnly));
        QByteArray all = db.readAll();
        // In write-ahead mode SQLite puts new commits in this second file until they are moved to
        // the main one, so a fresh account may be in either. The file may also be absent, and then
        // the main file alone is searched.
        QFile wal(cloud.dataDir() + QStringLiteral("/localcloud.sqlite-wal"));
        if (wal.open(QIODevice::ReadOnly))
            all += wal.readAll();
        // Proves that the search reaches this account's data. Without it the next check would also
        // pass on an empty or wrong file.
        QVERIFY(all.contains(name.toUtf8()));
        QVERIFY(!all.contains("Unique7Secret"));
    }

    void tokenEndpointRefreshGrant()
    {
        const auto [name, email] = newAccount();
        QVERIFY(cloud.signUpConfirmed(name, email, kPassword));
        const Tokens t = cloud.signIn(name, kPassword);
        // Builds the form of a refresh request from a token and a client id, the two values that
        // the steps below vary. The address and redirect come from the configuration handed to the
        // application, so these entries are tested as well.
        auto post = [this](const QString& refresh, const QString& clientId) {
            QUrlQuery form;
            form.addQueryItem(QStringLiteral("client_id"), clientId);
            form.addQueryItem(QStringLiteral("redirect_uri"),
                              cloud.appConfig().value(QStringLiteral("URI_COGNITO_SNS_REDIRECT")).toString());
            form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
            form.addQueryItem(QStringLiteral("refresh_token"), refresh);
            return cloud.request(
                "POST", QUrl(cloud.appConfig().value(QStringLiteral("URI_COGNITO_SNS_TOKEN")).toString()),
                form.toString(QUrl::FullyEncoded).toUtf8(),
                {{"Content-Type", "application/x-www-form-urlencoded"}});
        };
        const Reply r = post(t.refresh, cloud.clientId());
        QCOMPARE(r.status, 200);
        const QJsonObject o = r.json();
        // A refresh brings no new refresh token, so a client has to keep the one it already has.
        QVERIFY(!o.contains(QStringLiteral("refresh_token")));
        QCOMPARE(o.value(QStringLiteral("token_type")).toString(), QStringLiteral("Bearer"));
        QVERIFY(o.value(QStringLiteral("expires_in")).isDouble());
        QCOMPARE(claimsOf(o.value(QStringLiteral("id_token")).toString())
                     .value(QStringLiteral("email"))
                     .toString(),
                 email);
        // The renewed id token must be usable, not just well formed, so it is tried on the
        // application's own interface.
        QCOMPARE(cloud.api("GET", QStringLiteral("/sensors"), o.value(QStringLiteral("id_token")).toString())
                     .status,
                 200);

        // The refresh token is good, but it belongs to another client. The answer blames the
        // client and not the token.
        QCOMPARE(
            post(t.refresh, QStringLiteral("someoneelse")).json().value(QStringLiteral("error")).toString(),
            QStringLiteral("invalid_client"));
        QCOMPARE(
            post(QStringLiteral("a.b.c"), cloud.clientId()).json().value(QStringLiteral("error")).toString(),
            QStringLiteral("invalid_grant"));
        // An id token is genuine and comes from the same sign-in but is of the wrong kind, so it
        // gets the same error as the made-up token above.
        QCOMPARE(post(t.id, cloud.clientId()).json().value(QStringLiteral("error")).toString(),
                 QStringLiteral("invalid_grant"));
        // Revoking goes by user name and ends the refresh token used so far, so it has to follow
        // the steps that need that token. The request after it equals the first one, which
        // succeeded.
        QCOMPARE(
            cloud.control("POST", QStringLiteral("/revoke"), {{QStringLiteral("username"), name}}).status,
            200);
        const Reply revoked = post(t.refresh, cloud.clientId());
        QCOMPARE(revoked.status, 400);
        QCOMPARE(revoked.json().value(QStringLiteral("error")).toString(), QStringLiteral("invalid_grant"));
    }

    void hostedSignInAndCodeGrant()
    {
        const auto [name, email] = newAccount();
        QVERIFY(cloud.signUpConfirmed(name, email, kPassword));
        const QJsonObject cfg = cloud.appConfig();
        const QString redirect = cfg.value(QStringLiteral("URI_COGNITO_SNS_REDIRECT")).toString();
        // The query carries the client and the return address. The same URL serves for showing the
        // page and for submitting the form, so the form itself holds just the name and the
        // password.
        const QString login = cfg.value(QStringLiteral("URI_COGNITO_SNS_LOGIN")).toString() +
                              QStringLiteral("?client_id=") + cloud.clientId() +
                              QStringLiteral("&redirect_uri=") + redirect +
                              QStringLiteral("&response_type=code");
        QCOMPARE(cloud.request("GET", QUrl(login)).status, 200);
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("username"), name);
        form.addQueryItem(QStringLiteral("password"), QStringLiteral("Wrong1pass"));
        QCOMPARE(cloud
                     .request("POST", QUrl(login), form.toString(QUrl::FullyEncoded).toUtf8(),
                              {{"Content-Type", "application/x-www-form-urlencoded"}})
                     .status,
                 400);
        // addQueryItem appends and does not replace, so without clearing, the form would carry the
        // wrong password first and the right one after it.
        form.clear();
        form.addQueryItem(QStringLiteral("username"), name);
        form.addQueryItem(QStringLiteral("password"), kPassword);
        const Reply r = cloud.request("POST", QUrl(login), form.toString(QUrl::FullyEncoded).toUtf8(),
                                      {{"Content-Type", "application/x-www-form-urlencoded"}});
        // The redirect itself is what the case examines, so the request must hand back the 302
        // answer and not follow it.
        QCOMPARE(r.status, 302);
        const QUrl location(QString::fromUtf8(r.headers.value("location")));
        // The code has to be the first query item after the configured return address, which is
        // where the next line reads it from.
        QVERIFY(location.toString().startsWith(redirect + QStringLiteral("?code=")));
        const QString code = QUrlQuery(location).queryItemValue(QStringLiteral("code"));
        // Trades the code for tokens with the given client secret. The code is captured, so the
        // three calls send the same one and differ just in the secret or in their order.
        auto exchange = [&](const QString& secret) {
            QUrlQuery f;
            f.addQueryItem(QStringLiteral("client_id"), cloud.clientId());
            f.addQueryItem(QStringLiteral("client_secret"), secret);
            f.addQueryItem(QStringLiteral("redirect_uri"), redirect);
            f.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
            f.addQueryItem(QStringLiteral("code"), code);
            return cloud.request("POST", QUrl(cfg.value(QStringLiteral("URI_COGNITO_SNS_TOKEN")).toString()),
                                 f.toString(QUrl::FullyEncoded).toUtf8(),
                                 {{"Content-Type", "application/x-www-form-urlencoded"}});
        };
        // A wrong secret is refused without using up the code, because the next call succeeds with
        // the same one.
        QCOMPARE(exchange(QStringLiteral("bad")).json().value(QStringLiteral("error")).toString(),
                 QStringLiteral("invalid_client"));
        const Reply tokens = exchange(cfg.value(QStringLiteral("CLIENTAPP_SECLET")).toString());
        QCOMPARE(tokens.status, 200);
        QVERIFY(!tokens.json().value(QStringLiteral("refresh_token")).toString().isEmpty());
        // The request equals the one that has just succeeded. It fails now because a code can be
        // exchanged once.
        QCOMPARE(exchange(cfg.value(QStringLiteral("CLIENTAPP_SECLET")).toString())
                     .json()
                     .value(QStringLiteral("error"))
                     .toString(),
                 QStringLiteral("invalid_grant"));
    }

    void identityPoolCredentials()
    {
        const auto [name, email] = newAccount();
        QVERIFY(cloud.signUpConfirmed(name, email, kPassword));
        const Tokens t = cloud.signIn(name, kPassword);
        const QJsonObject cfg = cloud.appConfig();
        // The identity pool expects each login under the name of its issuer, made of the host, a
        // slash and the user pool id. The id token is the value stored under that name.
        const QString provider =
            cfg.value(QStringLiteral("USERPOOL_ISSUER_HOST")).toString() + '/' + cloud.poolId();
        const QJsonObject logins{{provider, t.id}};
        const Reply a =
            cloud.identity(QStringLiteral("GetId"),
                           {{QStringLiteral("IdentityPoolId"), cfg.value(QStringLiteral("FED_POOL_ID"))},
                            {QStringLiteral("Logins"), logins}});
        QCOMPARE(a.status, 200);
        const QString id = a.json().value(QStringLiteral("IdentityId")).toString();
        // An identity id begins with the region and a colon, the same form as the made-up ids used
        // for the refusals below.
        QVERIFY(id.startsWith(cfg.value(QStringLiteral("REGION")).toString() + ':'));
        // The same login gives the same identity.
        QCOMPARE(cloud
                     .identity(QStringLiteral("GetId"),
                               {{QStringLiteral("IdentityPoolId"), cfg.value(QStringLiteral("FED_POOL_ID"))},
                                {QStringLiteral("Logins"), logins}})
                     .json()
                     .value(QStringLiteral("IdentityId"))
                     .toString(),
                 id);
        const Reply c =
            cloud.identity(QStringLiteral("GetCredentialsForIdentity"),
                           {{QStringLiteral("IdentityId"), id}, {QStringLiteral("Logins"), logins}});
        QCOMPARE(c.status, 200);
        const QJsonObject cred = c.json().value(QStringLiteral("Credentials")).toObject();
        // QVERIFY2 prints the member's name on failure, since the loop alone would not show which
        // of the three was empty.
        for (const char* k : {"AccessKeyId", "SecretKey", "SessionToken"})
            QVERIFY2(!cred.value(QString::fromLatin1(k)).toString().isEmpty(), k);
        // The expiry must be a JSON number and is compared with the current time in seconds.
        QVERIFY(cred.value(QStringLiteral("Expiration")).isDouble());
        QVERIFY(cred.value(QStringLiteral("Expiration")).toDouble() > QDateTime::currentSecsSinceEpoch());

        // Refusals: an authenticated identity without its login, a forged login, an unknown pool.
        QCOMPARE(errorType(cloud.identity(QStringLiteral("GetCredentialsForIdentity"),
                                          {{QStringLiteral("IdentityId"), id}})),
                 QStringLiteral("NotAuthorizedException"));
        // Swapping a letter for a different one keeps the length and the alphabet, so the token
        // still looks well formed. The third character from the end is used because the last one
        // in base64url text can hold unused bits, and changing just those might decode to the same
        // signature.
        QString forged = t.id;
        forged[forged.size() - 3] =
            forged[forged.size() - 3] == QLatin1Char('a') ? QLatin1Char('b') : QLatin1Char('a');
        QCOMPARE(errorType(cloud.identity(
                     QStringLiteral("GetId"),
                     {{QStringLiteral("IdentityPoolId"), cfg.value(QStringLiteral("FED_POOL_ID"))},
                      {QStringLiteral("Logins"), QJsonObject{{provider, forged}}}})),
                 QStringLiteral("NotAuthorizedException"));
        // No login is sent, so the unknown pool is the one thing to refuse. The next check does
        // the same for an unknown identity.
        QCOMPARE(
            errorType(cloud.identity(QStringLiteral("GetId"), {{QStringLiteral("IdentityPoolId"),
                                                                QStringLiteral("ap-northeast-1:nope")}})),
            QStringLiteral("ResourceNotFoundException"));
        QCOMPARE(errorType(
                     cloud.identity(QStringLiteral("GetCredentialsForIdentity"),
                                    {{QStringLiteral("IdentityId"), QStringLiteral("ap-northeast-1:nope")}})),
                 QStringLiteral("ResourceNotFoundException"));
    }

    void signedSignUpIsVerified()
    {
        // The application signs its sign-up with the identity-pool credentials of a guest.
        const Credentials guest = cloud.credentials();
        const QList<QPair<QByteArray, QByteArray>> headers{
            {"content-type", "application/x-amz-json-1.1"},
            {"x-amz-target", "AWSCognitoIdentityProviderService.SignUp"}};
        const QUrl url(cloud.address(QStringLiteral("idp")));
        // Builds the sign-up body here because the case signs the request itself. Both requests
        // below use it and differ just in the account and the key.
        auto body = [this](const QString& name, const QString& email) {
            return QJsonDocument(
                       QJsonObject{{QStringLiteral("ClientId"), cloud.clientId()},
                                   {QStringLiteral("Username"), name},
                                   {QStringLiteral("Password"), kPassword},
                                   {QStringLiteral("UserAttributes"),
                                    QJsonArray{QJsonObject{{QStringLiteral("Name"), QStringLiteral("email")},
                                                           {QStringLiteral("Value"), email}}}}})
                .toJson(QJsonDocument::Compact);
        };
        const auto [name, email] = newAccount();
        QCOMPARE(
            cloud.signedRequest("POST", url, QStringLiteral("cognito-idp"), guest, body(name, email), headers)
                .status,
            200);
        QCOMPARE(cloud.control("GET", QStringLiteral("/users?name=") + name)
                     .json()
                     .value(QStringLiteral("status"))
                     .toString(),
                 QStringLiteral("UNCONFIRMED"));
        // Changes one character of the secret and keeps the key id. The service can thus still
        // find the key and has to notice that the signature does not fit.
        Credentials wrong = guest;
        wrong.secretKey[2] = wrong.secretKey[2] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        // A second account is needed: the first name exists by now, so the final check for a
        // missing user would fail with it.
        const auto [other, otherEmail] = newAccount();
        const Reply r = cloud.signedRequest("POST", url, QStringLiteral("cognito-idp"), wrong,
                                            body(other, otherEmail), headers);
        QCOMPARE(errorType(r), QStringLiteral("InvalidSignatureException"));
        QCOMPARE(cloud.control("GET", QStringLiteral("/users?name=") + other).status, 404);
    }

    void listUsersIsSignedWithIdentityPoolCredentials()
    {
        const auto [name, email] = newAccount();
        // Signed up but not confirmed, which is the status that the lookup has to report.
        QCOMPARE(cloud.signUp(name, email, kPassword).status, 200);
        // A guest (no login) may look a user's status up, as the registration flow does.
        const Credentials guest = cloud.credentials();
        QVERIFY(!guest.accessKeyId.isEmpty());
        const QString filter = QStringLiteral("email = \"%1\"").arg(email);
        // The body, headers and URL are kept apart from the listUsers helper because the refusals
        // below send the same bytes without a signature, with altered keys and for another
        // service.
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("UserPoolId"), cloud.poolId()},
                                                          {QStringLiteral("Filter"), filter}})
                                    .toJson(QJsonDocument::Compact);
        const QList<QPair<QByteArray, QByteArray>> headers{
            {"content-type", "application/x-amz-json-1.1"},
            {"x-amz-target", "AWSCognitoIdentityProviderService.ListUsers"}};
        const QUrl url(cloud.address(QStringLiteral("idp")));
        Reply r = cloud.signedRequest("POST", url, QStringLiteral("cognito-idp"), guest, body, headers);
        QCOMPARE(r.status, 200);
        const QJsonArray users = r.json().value(QStringLiteral("Users")).toArray();
        QCOMPARE(users.size(), 1);
        QCOMPARE(users[0].toObject().value(QStringLiteral("UserStatus")).toString(),
                 QStringLiteral("UNCONFIRMED"));
        QCOMPARE(users[0].toObject().value(QStringLiteral("Username")).toString(), name);

        // An address that nobody has, with a quote escaped inside the filter value.
        const QByteArray none = QJsonDocument(QJsonObject{{QStringLiteral("UserPoolId"), cloud.poolId()},
                                                          {QStringLiteral("Filter"),
                                                           QStringLiteral("email = \"a\\\"b@example.com\"")}})
                                    .toJson(QJsonDocument::Compact);
        r = cloud.signedRequest("POST", url, QStringLiteral("cognito-idp"), guest, none, headers);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json().value(QStringLiteral("Users")).toArray().size(), 0);

        // Unsigned, wrongly signed, unknown key.
        r = cloud.request("POST", url, body, headers);
        QCOMPARE(errorType(r), QStringLiteral("MissingAuthenticationTokenException"));
        Credentials wrong = guest;
        wrong.secretKey[0] = wrong.secretKey[0] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QCOMPARE(
            errorType(cloud.signedRequest("POST", url, QStringLiteral("cognito-idp"), wrong, body, headers)),
            QStringLiteral("InvalidSignatureException"));
        // An unknown key id has its own error type, distinct from a known key with a wrong
        // signature as in the step before.
        Credentials unknown = guest;
        unknown.accessKeyId = QStringLiteral("ASIAUNKNOWNKEY000000");
        QCOMPARE(errorType(
                     cloud.signedRequest("POST", url, QStringLiteral("cognito-idp"), unknown, body, headers)),
                 QStringLiteral("UnrecognizedClientException"));
        // Signed for another service.
        QCOMPARE(errorType(cloud.signedRequest("POST", url, QStringLiteral("s3"), guest, body, headers)),
                 QStringLiteral("InvalidSignatureException"));
    }

    void listUsersFiltersAndPages()
    {
        // A pool of its own, so that status filters see only these users, made in this order.
        LocalCloudProcess pool;
        QVERIFY(pool.start());
        // The list is in the order in which the users are made, and the first filter case expects
        // them back in that order.
        const QStringList names{QStringLiteral("ua"), QStringLiteral("ub"), QStringLiteral("uc"),
                                QStringLiteral("ud"), QStringLiteral("ue")};
        for (const QString& name : names) {
            const QString email = name + QStringLiteral("@example.com");
            // Leaves ua, uc and ue confirmed and ub and ud unconfirmed. Disabling uc afterwards
            // gives one user who is confirmed and disabled, so the two kinds of status can be told
            // apart.
            const bool confirmed =
                name == QStringLiteral("ua") || name == QStringLiteral("uc") || name == QStringLiteral("ue");
            QVERIFY(confirmed ? pool.signUpConfirmed(name, email, kPassword)
                              : pool.signUp(name, email, kPassword).status == 200);
        }
        const Reply disabled = pool.control(
            "POST", QStringLiteral("/users"),
            {{QStringLiteral("name"), QStringLiteral("uc")}, {QStringLiteral("enabled"), false}});
        // The default of true makes a missing member fail the check; the usual default of false
        // would let it pass.
        QCOMPARE(disabled.json().value(QStringLiteral("enabled")).toBool(true), false);
        const Credentials guest = pool.credentials();

        // Pairs a filter with the users it must find. An equals sign compares the whole value and
        // ^= compares its beginning, so "Dis" finds the disabled user. "Confirmed" must not find
        // the unconfirmed ones, although their status contains that word when case is ignored.
        const struct {
            const char* filter;
            QStringList users;
        } cases[] = {
            {"", names},
            {"status = \"Enabled\"", {"ua", "ub", "ud", "ue"}},
            {"status = \"Disabled\"", {"uc"}},
            {"status ^= \"Dis\"", {"uc"}},
            {"status = \"enabled\"", {}}, // the enabled flag compares with case
            {"cognito:user_status = \"unconfirmed\"", {"ub", "ud"}},
            {"cognito:user_status = \"Confirmed\"", {"ua", "uc", "ue"}},
            {"cognito:user_status ^= \"UNCONF\"", {"ub", "ud"}},
            {"username = \"UA\"", {}}, // user names compare with case
        };
        for (const auto& c : cases) {
            // Two users a page: every page but the last carries a token that leads on.
            QStringList got;
            QString token;
            int pages = 0;
            do {
                QJsonObject body{{QStringLiteral("Limit"), 2}};
                // An empty text stands for no filter at all, so the member is left out and not
                // sent empty.
                if (*c.filter)
                    body.insert(QStringLiteral("Filter"), QString::fromLatin1(c.filter));
                // The first round has no token and starts at the beginning. Later rounds repeat
                // the limit and filter beside the token of the page before.
                if (!token.isEmpty())
                    body.insert(QStringLiteral("PaginationToken"), token);
                const Reply r = listUsers(pool, guest, body);
                QVERIFY2(r.status == 200, r.body.constData());
                const QJsonArray users = r.json().value(QStringLiteral("Users")).toArray();
                for (const QJsonValue& u : users) {
                    got.append(u.toObject().value(QStringLiteral("Username")).toString());
                    // The user has just been appended, so got.last() is the one in hand. A missing
                    // member reads as false, which fails here for everyone but uc.
                    QCOMPARE(u.toObject().value(QStringLiteral("Enabled")).toBool(),
                             got.last() != QStringLiteral("uc"));
                }
                token = r.json().value(QStringLiteral("PaginationToken")).toString();
                // A page that is not full must be the last one, so a token beside fewer than two
                // users is an error.
                QVERIFY2(users.size() == 2 || token.isEmpty(), c.filter);
                ++pages;
            } while (!token.isEmpty() && pages < 10);
            // Compares the whole list in order, so a user who is skipped, repeated or misplaced
            // between two pages shows up.
            QVERIFY2(got == c.users, qPrintable(QString::fromLatin1(c.filter) + QStringLiteral(": ") +
                                                got.join(QLatin1Char(','))));
            // Half the users rounded up, but at least one page. Five users give 6 / 2 = 3 pages,
            // four give 5 / 2 = 2, and none gives 0, raised to 1. The cases with two and four
            // users make sure that a full last page is not followed by an empty one. This count
            // also fails if the loop stopped at its bound of ten pages.
            QCOMPARE(pages, qMax(1, int(c.users.size() + 1) / 2));
        }

        // Without a limit, or with room to spare, one page and no token.
        for (const QJsonObject& body : {QJsonObject{}, QJsonObject{{QStringLiteral("Limit"), 5}}}) {
            // A limit of 5 equals the number of users, so even an exactly full page must not carry
            // a token when nothing follows it.
            const Reply r = listUsers(pool, guest, body);
            QCOMPARE(r.json().value(QStringLiteral("Users")).toArray().size(), 5);
            QVERIFY(!r.json().contains(QStringLiteral("PaginationToken")));
        }
        // A token that the service did not issue must be refused, not taken as a request for the
        // first page.
        QCOMPARE(errorType(
                     listUsers(pool, guest, {{QStringLiteral("PaginationToken"), QStringLiteral("bm9wZQ")}})),
                 QStringLiteral("InvalidParameterException"));

        // A disabled account cannot sign in until it is enabled again.
        Reply refusal;
        // The account is confirmed and the password is right, so being disabled is the one reason
        // left. A wrong password gives the same error type, which is why the message is compared
        // too.
        QVERIFY(pool.signIn(QStringLiteral("uc"), kPassword, &refusal).id.isEmpty());
        QCOMPARE(errorType(refusal), QStringLiteral("NotAuthorizedException"));
        QCOMPARE(refusal.json().value(QStringLiteral("message")).toString(),
                 QStringLiteral("User is disabled."));
        pool.control("POST", QStringLiteral("/users"),
                     {{QStringLiteral("name"), QStringLiteral("uc")}, {QStringLiteral("enabled"), true}});
        QVERIFY(!pool.signIn(QStringLiteral("uc"), kPassword).id.isEmpty());
    }

    void signingTimeSkew_data()
    {
        QTest::addColumn<QString>("service");
        // Negative values sign with a clock that is behind, positive ones with a clock that is
        // ahead. The rows stay at least 60 seconds away from the limits, 240 and 360 around 300
        // and 600 and 960 around 900, so the time a request takes does not change the outcome.
        // Storage accepts 600 seconds, which is beyond the limit of the JSON services.
        QTest::addColumn<int>("offsetSeconds");
        QTest::addColumn<bool>("accepted");
        // The JSON services allow 5 minutes either way, storage 15.
        QTest::newRow("user pool, 4 min behind") << "idp" << -240 << true;
        QTest::newRow("user pool, 4 min ahead") << "idp" << 240 << true;
        QTest::newRow("user pool, 6 min behind") << "idp" << -360 << false;
        QTest::newRow("user pool, 6 min ahead") << "idp" << 360 << false;
        QTest::newRow("storage, 10 min behind") << "storage" << -600 << true;
        QTest::newRow("storage, 10 min ahead") << "storage" << 600 << true;
        QTest::newRow("storage, 16 min behind") << "storage" << -960 << false;
        QTest::newRow("storage, 16 min ahead") << "storage" << 960 << false;
    }
    void signingTimeSkew()
    {
        QFETCH(QString, service);
        QFETCH(int, offsetSeconds);
        QFETCH(bool, accepted);
        const Credentials guest = cloud.credentials();
        if (service == QStringLiteral("idp")) {
            // The filter need not match anyone: an accepted request answers 200 with an empty
            // list, so the status depends on the signing time alone.
            const Reply r =
                listUsers(cloud, guest, {{QStringLiteral("Filter"), QStringLiteral("username = \"nobody\"")}},
                          offsetSeconds);
            QCOMPARE(r.status, accepted ? 200 : 400);
            if (!accepted)
                QCOMPARE(errorType(r), QStringLiteral("InvalidSignatureException"));
            // Ends the user pool rows here. The rest of the slot is for storage, which takes
            // another request and reports errors in another form.
            return;
        }
        const QJsonObject cfg = cloud.appConfig();
        const QUrl acl(cfg.value(QStringLiteral("STORAGE_ENDPOINT")).toString() + '/' +
                       cfg.value(QStringLiteral("BUCKET_NAME")).toString() + QStringLiteral("?acl"));
        const Reply r =
            cloud.signedRequest("GET", acl, QStringLiteral("s3"), guest, {}, {}, {}, offsetSeconds);
        // Storage refuses with 403 where the user pool uses 400. Its error is XML, so the code is
        // searched for in the raw body and errorType is of no use.
        QCOMPARE(r.status, accepted ? 200 : 403);
        if (!accepted)
            QVERIFY2(r.body.contains("<Code>RequestTimeTooSkewed</Code>"), r.body.constData());
    }
};

// Runs the class with a QCoreApplication, so no display is needed. The include after it is
// required because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(LocalCloudIdentity)
#include "tst_localcloud_identity.moc"
