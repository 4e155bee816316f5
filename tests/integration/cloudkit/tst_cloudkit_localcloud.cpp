// The cloud kit against the local cloud: the account life cycle, identity-pool credentials,
// storage, and the failures callers must tell apart.
#include "Harness.h"
#include "cloudkit/CloudErrors.h"
#include "cloudkit/CognitoIdentityProvider.h"
#include "cloudkit/CognitoUserPool.h"
#include "cloudkit/Credentials.h"
#include "cloudkit/HttpClient.h"
#include "cloudkit/Jwt.h"
#include "cloudkit/S3.h"
#include "cloudkit/Sns.h"
#include "cloudkit/Srp.h"
#include "cloudkit/Tls.h"
#include "kit/Config.h"
#include "kit/Timing.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace Velmora;
using namespace Velmora::CloudKit;

namespace {

// What an operation ended with; QCoro::waitFor cannot carry an exception out.
struct Outcome {
    // Done is the default, so an Outcome nobody filled in means success. On failure what holds the
    // message; code and status are set only for Service, and timedOut carries meaning only for
    // Request.
    enum Kind { Done, Service, Request, Other } kind = Done;
    QString code;
    int status = 0;
    bool timedOut = false;
    QString what;
};

template <class T>
struct Result {
    // Holds a value exactly when the task returned normally; otherwise outcome says why not. Tests
    // check value before they dereference it, because reading through an empty optional is
    // undefined behaviour.
    std::optional<T> value;
    Outcome outcome;
};

// Sorts an exception into one of the failure kinds. The std::exception handler stands last because
// handlers are tried in order, and it would also catch any type derived from it, losing the error
// code, status or time-out flag.
void describe(Outcome& o, std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const ServiceError& s) {
        o = {Outcome::Service, s.ErrorCode(), s.StatusCode(), false, QString::fromStdString(s.what())};
    } catch (const HttpRequestError& h) {
        o = {Outcome::Request, {}, 0, h.TimedOut(), QString::fromStdString(h.what())};
    } catch (const std::exception& x) {
        // Neither a refusal by the service nor a transport failure: the client itself gave up.
        // Tests below expect this kind for a missing session, an unsupported challenge and an
        // unreadable CA file.
        o = {Outcome::Other, {}, 0, false, QString::fromStdString(x.what())};
    }
}

// Turns a task that may throw into one that returns a Result. The task is taken by value, so it
// lives in this coroutine's frame for as long as it is awaited.
template <class T>
QCoro::Task<Result<T>> capture(QCoro::Task<T> task)
{
    Result<T> r;
    try {
        // co_await rethrows whatever ended the inner task, which leaves value empty and leads to
        // the handler below.
        r.value = co_await task;
    } catch (...) {
        describe(r.outcome, std::current_exception());
    }
    co_return r;
}

// The counterpart of capture for tasks without a result: there is no std::optional of void, so
// success is simply the untouched Done.
QCoro::Task<Outcome> captureVoid(QCoro::Task<> task)
{
    Outcome o;
    try {
        co_await task;
    } catch (...) {
        describe(o, std::current_exception());
    }
    co_return o;
}

// Blocks the test until the task has finished, but keeps an event loop turning meanwhile. That is
// why servers living on the same thread, such as CannedServer, can answer a request the test is
// waiting for.
template <class T>
Result<T> run(QCoro::Task<T> task)
{
    return QCoro::waitFor(capture(std::move(task)));
}

Outcome runVoid(QCoro::Task<> task)
{
    return QCoro::waitFor(captureVoid(std::move(task)));
}

// A macro and not a function, because QVERIFY2 and QCOMPARE return from the function they stand
// in, and that must be the test slot. The argument usually sends a request, so it is evaluated
// once into o_. The kind is checked first, so that a transport failure prints its message instead
// of an empty code. It fits status 400 only; the 403, 404 and 502 cases are compared by hand.
#define EXPECT_REFUSAL(outcome, name)                                                                        \
    do {                                                                                                     \
        const Outcome o_ = (outcome);                                                                        \
        QVERIFY2(o_.kind == Outcome::Service, qPrintable(o_.what));                                          \
        QCOMPARE(o_.code, QStringLiteral(name));                                                             \
        QCOMPARE(o_.status, 400);                                                                            \
    } while (0)

// Looks the key up on every call, so a changed Override shows at the next use and no test works
// with a stale endpoint.
QString cfg(const char* key)
{
    return Kit::Config::Require(QLatin1String(key));
}

// A plain-HTTP server on loopback that answers each request with the next canned reply and
// keeps what it was sent: for answers the local cloud never gives.
class CannedServer : public QTcpServer {
public:
    struct Seen {
        // The request line and headers, without the blank line that ends them.
        QByteArray head;
        QByteArray body;
    };
    // Taken from the front, one for each complete request. Once the list is empty, further
    // requests get status 500 with an empty JSON object.
    QList<QPair<int, QByteArray>> replies;
    // Requests in the order they were completed, so a test can match each one to the reply it was
    // given.
    QList<Seen> seen;

    CannedServer()
    {
        // No port is given, so the system picks a free one; url() reads it back afterwards.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = nextPendingConnection();
            // One buffer for each connection, since a request may arrive in several pieces. It is
            // freed when its socket is destroyed, so the readyRead handler can use it for the
            // whole life of the socket.
            auto* buffer = new QByteArray;
            connect(s, &QObject::destroyed, [buffer] { delete buffer; });
            connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
                buffer->append(s->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                // The headers are not complete yet; the next readyRead appends more and looks
                // again.
                if (end < 0)
                    return;
                const QByteArray head = buffer->left(end);
                // Stays 0 when there is no Content-Length header, so a request without a body is
                // complete as soon as its headers are.
                qsizetype length = 0;
                // Splitting at the newline leaves a carriage return on each line, which trimmed()
                // removes from the number. The header name with its colon is 15 characters long,
                // hence mid(15).
                for (const QByteArray& line : head.split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                // Waits for the whole body. With the headers ending at offset 120 and a length of
                // 45, the request is complete at 120 + 4 + 45 = 169 bytes, the 4 being the
                // blank-line separator.
                if (buffer->size() < end + 4 + length)
                    return;
                // Recorded before the reply is written, so the entry is there by the time the
                // client's call returns.
                seen.append({head, buffer->mid(end + 4, length)});
                const auto [status, body] =
                    replies.isEmpty() ? qMakePair(500, QByteArray("{}")) : replies.takeFirst();
                // The connection is closed after one reply, so the next request comes on a new
                // socket with an empty buffer and the old bytes are never parsed twice.
                s->write("HTTP/1.1 " + QByteArray::number(status) +
                         " X\r\nContent-Type: application/x-amz-json-1.1\r\nConnection: "
                         "close\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n" + body);
                // Closes only after the pending reply bytes have been written.
                s->disconnectFromHost();
            });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and these build on one another:
// signUpAndConfirm creates the account, srpSignIn fetches its tokens, later slots change its
// password, and deleteAccount removes it. Moving a slot, or running one alone, takes away the
// state it needs.
class CloudKitLocalCloud : public QObject {
    Q_OBJECT
    LocalCloudProcess cloud_;
    const QString email_ = QStringLiteral("kit.user@velmora.test");
    const QString username_ = QStringLiteral("kit.uservelmora.test"); // the address without "@"
    // The password that is valid at the moment. forgotAndConfirmPassword and changePassword update
    // it after a successful change, so that later slots can still sign in.
    QString password_ = QStringLiteral("Passw0rdKit");
    // Set by srpSignIn and replaced by forgotAndConfirmPassword. The identity-pool test needs the
    // ID token; changing the password and deleting the account need the access token.
    QString idToken_, accessToken_;

    // A new client without credentials on every call. Its requests go out unsigned, which the
    // account operations accept and ListUsers refuses.
    std::shared_ptr<AmazonCognitoIdentityProviderClient> anonymous() const
    {
        return std::make_shared<AmazonCognitoIdentityProviderClient>(cfg("REGION"));
    }

    CognitoUser user(const QString& name) const
    {
        return CognitoUserPool(cfg("POOL_ID"), cfg("CLIENTAPP_ID"), anonymous()).GetUser(name);
    }

    // Starts from a new user object each time, so no session from an earlier sign-in can influence
    // the result. The session is dropped with that object; callers take the tokens from the
    // response.
    Result<AuthFlowResponse> signIn(const QString& name, const QString& password) const
    {
        InitiateSrpAuthRequest request{password, {}};
        return run(user(name).StartWithSrpAuthAsync(request));
    }

    // The key under which a login is handed to the identity pool: issuer host, slash, pool id. It
    // has to name the pool that issued the token.
    QString providerName() const { return cfg("USERPOOL_ISSUER_HOST") + '/' + cfg("POOL_ID"); }

    // Without a token no login is added and the result stands for a guest; with one it stands for
    // the signed-in user.
    std::shared_ptr<CognitoAWSCredentials> credentials(const QString& idToken = {}) const
    {
        auto c = std::make_shared<CognitoAWSCredentials>(cfg("FED_POOL_ID"), cfg("REGION"));
        if (!idToken.isEmpty())
            c->AddLogin(providerName(), idToken);
        return c;
    }

    // Makes the local cloud misbehave for requests matching the given service and path. A fault
    // stays in force until it is deleted, so a test that uses several clears each before setting
    // the next.
    void fault(const QJsonObject& f)
    {
        QVERIFY(cloud_.control("POST", "/faults", f).json().value("ok").toBool());
    }

private slots:
    // Qt Test calls this before the other slots and skips them all if it fails.
    void initTestCase()
    {
        QVERIFY(cloud_.start());
        // Points the kit at the cloud just started. Tests that override single settings later go
        // back to this state with the same call.
        Kit::Config::Override(cloud_.appConfig());
        QVERIFY(!cfg("TLS_CA_FILE").isEmpty());
        QVERIFY(cfg("USERPOOL_ENDPOINT").startsWith("https://127.0.0.1:"));
    }

    // Runs after every test slot, also after a failed one, so a fault left behind by an early
    // return does not reach the next test.
    void cleanup() { cloud_.control("DELETE", "/faults"); }

    void signUpAndConfirm()
    {
        SignUpRequest q;
        q.ClientId = cfg("CLIENTAPP_ID");
        q.Username = username_;
        q.Password = password_;
        q.UserAttributes = {{"email", email_}};
        const auto created = run(anonymous()->SignUpAsync(q));
        QVERIFY2(created.value, qPrintable(created.outcome.what));
        QCOMPARE(created.value->HttpStatusCode, 200);
        // The account exists but cannot be used until the mailed code has been entered.
        QVERIFY(!created.value->UserConfirmed);
        QVERIFY(!created.value->UserSub.isEmpty());
        QVERIFY(created.value->CodeDeliveryDetails);
        QCOMPARE(created.value->CodeDeliveryDetails->DeliveryMedium, QStringLiteral("EMAIL"));

        EXPECT_REFUSAL(run(anonymous()->SignUpAsync(q)).outcome, "UsernameExistsException");
        // A copy with another name, so that the password is the only reason for refusal and the
        // name already taken cannot be reported first.
        SignUpRequest weak = q;
        weak.Username = QStringLiteral("weakvelmora.test");
        weak.Password = QStringLiteral("short");
        EXPECT_REFUSAL(run(anonymous()->SignUpAsync(weak)).outcome, "InvalidPasswordException");
        // Keeps the name that is already taken: the expected error shows that the unknown client
        // is reported ahead of the existing user.
        SignUpRequest wrongClient = q;
        wrongClient.ClientId = QStringLiteral("nosuchclient0000000000000");
        EXPECT_REFUSAL(run(anonymous()->SignUpAsync(wrongClient)).outcome, "ResourceNotFoundException");

        // Not confirmed yet: sign-in is refused by name, and the status lookup says so.
        EXPECT_REFUSAL(signIn(username_, password_).outcome, "UserNotConfirmedException");

        // A resend through a temporary user object mails a second code.
        const QString first = cloud_.lastCode(email_, "sign-up");
        QVERIFY(!first.isEmpty());
        // The user is named by the e-mail address here and not by username_, so this also covers
        // the address as an alias. The temporary object lives until the end of the full
        // expression, and runVoid has finished by then.
        const Outcome resent = runVoid(user(email_).ResendConfirmationCodeAsync());
        QVERIFY2(resent.kind == Outcome::Done, qPrintable(resent.what));
        // Read again after the resend, so the confirmation below uses the latest code.
        const QString code = cloud_.lastCode(email_, "sign-up");
        QVERIFY(!code.isEmpty());

        // The wrong code is chosen to differ from the real one in every case: 000000 normally, and
        // 111111 if the real code happens to be 000000.
        ConfirmSignUpRequest confirm{
            cfg("CLIENTAPP_ID"), {}, username_, code == "000000" ? "111111" : "000000", {}};
        EXPECT_REFUSAL(run(anonymous()->ConfirmSignUpAsync(confirm)).outcome, "CodeMismatchException");
        // The same request with only the code corrected, which also shows that one wrong attempt
        // does not spoil the code.
        confirm.ConfirmationCode = code;
        const auto confirmed = run(anonymous()->ConfirmSignUpAsync(confirm));
        QVERIFY2(confirmed.value, qPrintable(confirmed.outcome.what));
        QCOMPARE(confirmed.value->HttpStatusCode, 200);
    }

    void srpSignIn()
    {
        // A wrong password and an unknown user are told apart by error name, and callers can rely
        // on that difference.
        EXPECT_REFUSAL(signIn(username_, password_ + "x").outcome, "NotAuthorizedException");
        EXPECT_REFUSAL(signIn(QStringLiteral("nobodyvelmora.test"), password_).outcome,
                       "UserNotFoundException");

        const auto r = signIn(username_, password_);
        QVERIFY2(r.value, qPrintable(r.outcome.what));
        QCOMPARE(r.value->HttpStatusCode, 200);
        // An empty challenge name together with a result means the sign-in is complete and no
        // further step is asked for.
        QVERIFY(r.value->ChallengeName.isEmpty());
        QVERIFY(r.value->AuthenticationResult);
        const AuthenticationResultType& tokens = *r.value->AuthenticationResult;
        QVERIFY(!tokens.RefreshToken.isEmpty());
        // Kept for the slots that follow.
        idToken_ = tokens.IdToken;
        accessToken_ = tokens.AccessToken;

        const JsonWebToken id = JwtReader().ReadToken(idToken_);
        QCOMPARE(id.ClaimValue("email"), email_);
        QCOMPARE(id.ClaimValue("token_use"), QStringLiteral("id"));
        // A token without an expiry counts as 0 here and fails the check instead of passing
        // unnoticed.
        QVERIFY(id.Exp().value_or(0) > QDateTime::currentSecsSinceEpoch());
        QCOMPARE(JwtReader().ReadToken(accessToken_).ClaimValue("token_use"), QStringLiteral("access"));

        // The user object keeps the session; its details come with the access token.
        CognitoUser u = user(username_);
        // This time the user object is kept in a variable, because the session is stored in the
        // object that signed in.
        InitiateSrpAuthRequest again{password_, {}};
        QVERIFY(run(u.StartWithSrpAuthAsync(again)).value);
        QVERIFY(u.SessionTokens());
        const auto details = run(u.GetUserDetailsAsync());
        QVERIFY2(details.value, qPrintable(details.outcome.what));
        QCOMPARE(details.value->Username, username_);
        bool hasEmail = false;
        for (const AttributeType& a : details.value->UserAttributes)
            hasEmail = hasEmail || (a.Name == "email" && a.Value == email_);
        QVERIFY(hasEmail);

        // Only a signed-in user object reaches the operations that need the session.
        QCOMPARE(run(user(username_).GetUserDetailsAsync()).outcome.kind, Outcome::Other);
    }

    void identityPoolCredentials()
    {
        auto guest = credentials();
        // No logins means the identity pool treats the caller as a guest, who still receives an
        // identity of its own.
        QCOMPARE(guest->LoginsCount(), 0);
        const auto guestId = run(guest->GetIdentityIdAsync());
        QVERIFY2(guestId.value, qPrintable(guestId.outcome.what));

        auto signedIn = credentials(idToken_);
        QCOMPARE(signedIn->LoginsCount(), 1);
        signedIn->AddLogin(providerName(), idToken_); // replaced, not added
        QCOMPARE(signedIn->LoginsCount(), 1);
        const auto userId = run(signedIn->GetIdentityIdAsync());
        QVERIFY2(userId.value, qPrintable(userId.outcome.what));
        QVERIFY(userId.value->startsWith(cfg("REGION") + ':'));
        // Signing in leads to another identity than the guest's; the storage test relies on the
        // two having different rights.
        QVERIFY(*userId.value != *guestId.value);
        // The same user gets the same identity again.
        QCOMPARE(*run(credentials(idToken_)->GetIdentityIdAsync()).value, *userId.value);

        // Kept credentials are reused, renewed near their expiry (Kit clock) and after a clear.
        const auto first = run(signedIn->GetCredentialsAsync());
        QVERIFY2(first.value, qPrintable(first.outcome.what));
        QVERIFY(first.value->UseToken());
        // The same access key shows that the kept credentials were returned and no new ones were
        // fetched.
        QCOMPARE(run(signedIn->GetCredentialsAsync()).value->AccessKey, first.value->AccessKey);
        // Moves the clock to the start of the renewal margin of a one-hour lifetime. With a margin
        // of 300 seconds, for example, it would advance by 3300, so the credentials count as due
        // although they have not yet expired.
        Kit::Clock::Advance(std::chrono::seconds(3600 - CognitoAWSCredentials::RenewBeforeExpirySeconds));
        const auto renewed = run(signedIn->GetCredentialsAsync());
        // Put back before the checks, because a failing QVERIFY leaves the slot at once and the
        // later tests would run on the shifted clock.
        Kit::Clock::Set(nullptr);
        QVERIFY(renewed.value);
        QVERIFY(renewed.value->AccessKey != first.value->AccessKey);
        signedIn->ClearCredentials();
        const auto cleared = run(signedIn->GetCredentialsAsync());
        QVERIFY(cleared.value->AccessKey != renewed.value->AccessKey);
        // Clearing drops the credentials only; the identity behind them stays the same.
        QCOMPARE(*run(signedIn->GetIdentityIdAsync()).value, *userId.value);

        // A login that is no token of the pool is refused by name.
        auto forged = credentials(QStringLiteral("not.a.token"));
        EXPECT_REFUSAL(run(forged->GetIdentityIdAsync()).outcome, "NotAuthorizedException");
    }

    void listUsersAsGuest()
    {
        // Guest credentials are enough for this call, since they let the client sign its request.
        auto guestClient =
            std::make_shared<AmazonCognitoIdentityProviderClient>(credentials(), cfg("REGION"));
        ListUsersRequest q;
        q.UserPoolId = cfg("POOL_ID");
        q.Filter = AmazonCognitoIdentityProviderClient::FilterEquals("email", email_);
        const auto found = run(guestClient->ListUsersAsync(q));
        QVERIFY2(found.value, qPrintable(found.outcome.what));
        QCOMPARE(found.value->HttpStatusCode, 200);
        QCOMPARE(found.value->Users.size(), 1);
        QCOMPARE(found.value->Users.first().Username, username_);
        QCOMPARE(found.value->Users.first().UserStatus, UserStatusType::CONFIRMED);
        QVERIFY(found.value->Users.first().UserCreateDate.isValid());

        // An unconfirmed account shows its status; an unknown address gives no user.
        QVERIFY(cloud_.signUp("pendingvelmora.test", "pending@velmora.test", "Passw0rdKit").status == 200);
        // This account stays unconfirmed, and forgotAndConfirmPassword uses it again for its last
        // check.
        q.Filter = AmazonCognitoIdentityProviderClient::FilterEquals("email", "pending@velmora.test");
        QCOMPARE(run(guestClient->ListUsersAsync(q)).value->Users.first().UserStatus,
                 UserStatusType::UNCONFIRMED);
        // The quotation mark inside the value would end the filter string early if it were not
        // escaped. An empty list, and not an error, shows that it was passed on as part of the
        // address.
        q.Filter = AmazonCognitoIdentityProviderClient::FilterEquals("email", "nobody\"@velmora.test");
        const auto none = run(guestClient->ListUsersAsync(q));
        QVERIFY2(none.value, qPrintable(none.outcome.what));
        QVERIFY(none.value->Users.isEmpty());

        // Unsigned, the call is refused.
        EXPECT_REFUSAL(run(anonymous()->ListUsersAsync(q)).outcome, "MissingAuthenticationTokenException");
    }

    void forgotAndConfirmPassword()
    {
        // The reset is asked for by e-mail address, while the sign-ins below use the user name;
        // both lead to the same account.
        ForgotPasswordRequest forgot{cfg("CLIENTAPP_ID"), {}, email_};
        const auto sent = run(anonymous()->ForgotPasswordAsync(forgot));
        QVERIFY2(sent.value, qPrintable(sent.outcome.what));
        QCOMPARE(sent.value->HttpStatusCode, 200);
        QVERIFY(sent.value->CodeDeliveryDetails);
        const QString code = cloud_.lastCode(email_, "forgot-password");
        QVERIFY(!code.isEmpty());

        const QString newPassword = QStringLiteral("N3wPassword");
        ConfirmForgotPasswordRequest confirm{
            cfg("CLIENTAPP_ID"), {}, email_, code == "000000" ? "111111" : "000000", newPassword};
        EXPECT_REFUSAL(run(anonymous()->ConfirmForgotPasswordAsync(confirm)).outcome,
                       "CodeMismatchException");
        confirm.ConfirmationCode = code;
        // The right code with a password that breaks the rules. The next attempt succeeds with the
        // same code, so this refusal does not use it up.
        confirm.Password = QStringLiteral("weak");
        EXPECT_REFUSAL(run(anonymous()->ConfirmForgotPasswordAsync(confirm)).outcome,
                       "InvalidPasswordException");
        confirm.Password = newPassword;
        const auto done = run(anonymous()->ConfirmForgotPasswordAsync(confirm));
        QVERIFY2(done.value, qPrintable(done.outcome.what));
        QCOMPARE(done.value->HttpStatusCode, 200);

        // The old password has to stop working as well as the new one start working.
        EXPECT_REFUSAL(signIn(username_, password_).outcome, "NotAuthorizedException");
        const auto r = signIn(username_, newPassword);
        QVERIFY2(r.value, qPrintable(r.outcome.what));
        // Updated only once the new password has been proved by a sign-in; the fresh tokens
        // replace the earlier ones for the slots below.
        password_ = newPassword;
        accessToken_ = r.value->AuthenticationResult->AccessToken;
        idToken_ = r.value->AuthenticationResult->IdToken;

        // An account that never confirmed its address cannot be reset.
        ForgotPasswordRequest pending{cfg("CLIENTAPP_ID"), {}, QStringLiteral("pending@velmora.test")};
        EXPECT_REFUSAL(run(anonymous()->ForgotPasswordAsync(pending)).outcome, "InvalidParameterException");
    }

    void wrongCodesAreLimited()
    {
        // Asks for a new code, as the previous one was spent on the successful reset.
        ForgotPasswordRequest forgot{cfg("CLIENTAPP_ID"), {}, email_};
        QVERIFY(run(anonymous()->ForgotPasswordAsync(forgot)).value);
        const QString code = cloud_.lastCode(email_, "forgot-password");
        const QString wrong = code == "000000" ? "111111" : "000000";
        ConfirmForgotPasswordRequest confirm{cfg("CLIENTAPP_ID"), {}, email_, wrong, password_};
        QString last;
        // Repeats the wrong code until the limit is reported, six times at most. The exact number
        // of attempts allowed is left open; the test requires only that the limit comes within
        // six.
        for (int i = 0; i < 6 && last != "LimitExceededException"; ++i)
            last = run(anonymous()->ConfirmForgotPasswordAsync(confirm)).outcome.code;
        QCOMPARE(last, QStringLiteral("LimitExceededException"));
    }

    void changePassword()
    {
        // The access token in the request identifies the user, so an unsigned client is
        // sufficient. One thing is wrong at a time: first the old password, then the new one,
        // which has no digit.
        ChangePasswordRequest q{accessToken_, QStringLiteral("Wr0ngOldPass"), QStringLiteral("Ch4ngedPass")};
        EXPECT_REFUSAL(run(anonymous()->ChangePasswordAsync(q)).outcome, "NotAuthorizedException");
        q.PreviousPassword = password_;
        q.ProposedPassword = QStringLiteral("nodigits");
        EXPECT_REFUSAL(run(anonymous()->ChangePasswordAsync(q)).outcome, "InvalidPasswordException");
        q.ProposedPassword = QStringLiteral("Ch4ngedPass");
        const auto changed = run(anonymous()->ChangePasswordAsync(q));
        QVERIFY2(changed.value, qPrintable(changed.outcome.what));
        QCOMPARE(changed.value->HttpStatusCode, 200);
        // Stored before the sign-in, which then proves the value that later slots will use.
        password_ = q.ProposedPassword;
        QVERIFY(signIn(username_, password_).value);

        ChangePasswordRequest forged{QStringLiteral("not-a-token"), password_,
                                     QStringLiteral("Ch4ngedPass2")};
        EXPECT_REFUSAL(run(anonymous()->ChangePasswordAsync(forged)).outcome, "NotAuthorizedException");
    }

    void storage()
    {
        // Creates a separate account with one sensor and three days of readings, so the test does
        // not depend on the shared account owning any files.
        const QJsonObject seeded =
            cloud_
                .control(
                    "POST", "/seed",
                    {{"email", "csv@velmora.test"}, {"password", "Csvpass123"}, {"sensors", 1}, {"days", 3}})
                .json();
        const QString sensorId = seeded.value("sensors").toArray().first().toString();
        QVERIFY2(!sensorId.isEmpty(), qPrintable(QJsonDocument(seeded).toJson()));
        const auto r = signIn(seeded.value("username").toString(), "Csvpass123");
        QVERIFY2(r.value, qPrintable(r.outcome.what));
        // The credentials come from the seeded user's token, since other accounts are refused this
        // user's files.
        AmazonS3Client s3(credentials(r.value->AuthenticationResult->IdToken),
                          AmazonS3Config{cfg("REGION"), {}});
        // The service address was left out of the configuration above, so the client falls back to
        // the configured storage endpoint.
        QCOMPARE(s3.Config().ServiceURL, cfg("STORAGE_ENDPOINT"));

        const auto exists = run(AmazonS3Util::DoesS3BucketExistV2Async(s3, cfg("BUCKET_NAME")));
        QVERIFY2(exists.value, qPrintable(exists.outcome.what));
        QVERIFY(*exists.value);
        // A bucket that does not exist is an ordinary answer, false, and not an exception.
        const auto missing = run(s3.DoesS3BucketExistV2Async(QStringLiteral("no-such-bucket")));
        QVERIFY2(missing.value, qPrintable(missing.outcome.what));
        QVERIFY(!*missing.value);

        QTemporaryDir dir;
        // Yesterday in UTC is a day that is already complete and lies within the three seeded
        // ones.
        const QString day = QDateTime::currentDateTimeUtc().addDays(-1).toString("yyyy-MM-dd");
        // Keys have the form sensor id, slash, date, then " day.csv"; sensor S1 on 1 January 2026
        // gives "S1/2026-01-01 day.csv".
        const QString key = sensorId + '/' + day + " day.csv";
        const QString path = dir.filePath("day.csv");
        const Outcome got = runVoid(s3.DownloadToFilePathAsync(cfg("BUCKET_NAME"), key, path));
        QVERIFY2(got.kind == Outcome::Done, qPrintable(got.what));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray csv = f.readAll();
        QVERIFY2(csv.startsWith("\"datetime\",\"Temperature\",\"Humidity\",\"CO2\"\r\n"),
                 csv.left(80).constData());
        // A full day has 1440 minutes, so the bound of 1000 leaves room for missing readings and
        // still rules out a file that was cut short.
        QVERIFY(csv.count("\r\n") > 1000); // a reading a minute over a whole day
        f.close();

        // Failures leave the earlier file as it was and no partial file beside it.
        const auto untouched = [&] {
            // Compares the contents and the whole directory listing. Hidden files are included, so
            // a temporary file left under a dotted name is noticed too.
            QFile again(path);
            return again.open(QIODevice::ReadOnly) && again.readAll() == csv &&
                   QDir(dir.path()).entryList(QDir::Files | QDir::Hidden) == QStringList{"day.csv"};
        };
        // A date far outside the seeded days, aimed at the path that already holds a good file.
        const Outcome noKey =
            runVoid(s3.DownloadToFilePathAsync(cfg("BUCKET_NAME"), sensorId + "/1999-01-01 day.csv", path));
        QCOMPARE(noKey.kind, Outcome::Service);
        QCOMPARE(noKey.code, QStringLiteral("NoSuchKey"));
        QCOMPARE(noKey.status, 404);
        QVERIFY(untouched());

        fault({{"service", "storage"}, {"path", "/" + cfg("BUCKET_NAME") + "/*"}, {"kind", "drop"}});
        // Failures are tried both for a new destination and for an existing file: the first must
        // create nothing, the second must not replace or empty what is there.
        const Outcome dropped =
            runVoid(s3.DownloadToFilePathAsync(cfg("BUCKET_NAME"), key, dir.filePath("new.csv")));
        QCOMPARE(dropped.kind, Outcome::Request);
        QVERIFY(!QFile::exists(dir.filePath("new.csv")));
        const Outcome droppedOver = runVoid(s3.DownloadToFilePathAsync(cfg("BUCKET_NAME"), key, path));
        QCOMPARE(droppedOver.kind, Outcome::Request);
        QVERIFY(untouched());
        // Cleared here, because otherwise the dropped connection would still apply alongside the
        // next fault.
        cloud_.control("DELETE", "/faults");

        fault({{"service", "storage"}, {"path", "/" + cfg("BUCKET_NAME") + "/*"}, {"kind", "html502"}});
        const Outcome bad = runVoid(s3.DownloadToFilePathAsync(cfg("BUCKET_NAME"), key, path));
        QCOMPARE(bad.kind, Outcome::Service);
        // Only the status is checked: the HTML page is no storage error document from which to
        // expect a particular code.
        QCOMPARE(bad.status, 502);
        QVERIFY(untouched());
        cloud_.control("DELETE", "/faults");

        // Guests and other accounts are denied the file.
        AmazonS3Client guest(credentials(), AmazonS3Config{});
        // A guest asks for a key that does exist, so the refusal is about rights and cannot be
        // mistaken for a missing file.
        const Outcome denied =
            runVoid(guest.DownloadToFilePathAsync(cfg("BUCKET_NAME"), key, dir.filePath("g.csv")));
        QCOMPARE(denied.kind, Outcome::Service);
        QCOMPARE(denied.code, QStringLiteral("AccessDenied"));
        QCOMPARE(denied.status, 403);
        QVERIFY(!QFile::exists(dir.filePath("g.csv")));

        // The notification client only comes into being.
        const AmazonSimpleNotificationServiceClient sns(credentials(), cfg("REGION"));
        QCOMPARE(sns.Region(), cfg("REGION"));
    }

    void otherChallengesAreFailures()
    {
        // The SRP exchange with the test seams: the request shows the fixed A and time.
        const QString smallA = QStringLiteral("1f1f1f1f");
        // This instant is 06:06:09 UTC on 1 January 2019, and the TIMESTAMP check further down
        // expects exactly that, with the day written without a leading zero.
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(1546322769000, Qt::UTC);
        // The secret and the clock are static, so they affect every later sign-in in the process
        // until they are reset below.
        AuthenticationHelper::SetTestSecret(smallA);
        AuthenticationHelper::SetTestClock([when] { return when; });
        const QByteArray verifier =
            R"({"ChallengeName":"PASSWORD_VERIFIER","ChallengeParameters":{"SALT":"c3a1",)"
            R"("SRP_B":"1234abcd","SECRET_BLOCK":"c2VjcmV0","USER_ID_FOR_SRP":"sub-1",)"
            R"("USERNAME":"name-1"}})";
        CannedServer server;
        // The first sign-in uses two replies, the verifier challenge and then the software-token
        // one; the second uses the third reply at its very first step. That makes the three
        // requests checked below.
        server.replies = {{200, verifier},
                          {200, R"({"ChallengeName":"SOFTWARE_TOKEN_MFA","Session":"s2"})"},
                          {200, R"({"ChallengeName":"NEW_PASSWORD_REQUIRED","Session":"s1"})"}};
        // Replaces the endpoint only; the pool and client ids are still read from the
        // configuration by the calls that follow.
        Kit::Config::Override({{"USERPOOL_ENDPOINT", server.url()}});
        InitiateSrpAuthRequest q{QStringLiteral("Passw0rd"), {}};
        const Outcome afterVerifier = run(user("someone").StartWithSrpAuthAsync(q)).outcome;
        const Outcome atStart = run(user("someone").StartWithSrpAuthAsync(q)).outcome;
        // Configuration, secret and clock are all restored before the first check, so a failure
        // cannot carry them into the next test.
        Kit::Config::Override(cloud_.appConfig());
        AuthenticationHelper::SetTestSecret({});
        AuthenticationHelper::SetTestClock(nullptr);

        // A challenge the sign-in does not handle ends it with an error that names the challenge,
        // whether it comes after the verifier or in place of it.
        QCOMPARE(afterVerifier.kind, Outcome::Other);
        QVERIFY2(afterVerifier.what.contains("SOFTWARE_TOKEN_MFA"), qPrintable(afterVerifier.what));
        QCOMPARE(atStart.kind, Outcome::Other);
        QVERIFY2(atStart.what.contains("NEW_PASSWORD_REQUIRED"), qPrintable(atStart.what));

        QCOMPARE(server.seen.size(), 3);
        QVERIFY(server.seen[0].head.contains("x-amz-target: AWSCognitoIdentityProviderService.InitiateAuth"));
        QVERIFY(server.seen[0].head.contains("content-type: application/x-amz-json-1.1"));
        const QJsonObject start = QJsonDocument::fromJson(server.seen[0].body).object();
        QCOMPARE(start.value("AuthFlow").toString(), QStringLiteral("USER_SRP_AUTH"));
        QCOMPARE(start.value("ClientId").toString(), cfg("CLIENTAPP_ID"));
        const QJsonObject params = start.value("AuthParameters").toObject();
        QCOMPARE(params.value("USERNAME").toString(), QStringLiteral("someone"));
        // section('_', 1) takes the part of the pool id after the first underscore:
        // "eu-west-1_AbC" gives "AbC". With the same fixed secret the helper yields the same
        // public value as the client.
        QCOMPARE(params.value("SRP_A").toString(),
                 AuthenticationHelper(cfg("POOL_ID").section('_', 1), smallA).LargeAHex());
        QVERIFY(!params.contains("SECRET_HASH")); // no client secret

        QVERIFY(server.seen[1].head.contains("AWSCognitoIdentityProviderService.RespondToAuthChallenge"));
        const QJsonObject answer = QJsonDocument::fromJson(server.seen[1].body).object();
        QCOMPARE(answer.value("ChallengeName").toString(), QStringLiteral("PASSWORD_VERIFIER"));
        const QJsonObject responses = answer.value("ChallengeResponses").toObject();
        QCOMPARE(responses.value("TIMESTAMP").toString(), QStringLiteral("Tue Jan 1 06:06:09 UTC 2019"));
        // The answer carries the name from the challenge, name-1, and not the "someone" that was
        // typed. The service may return another name than the one entered, and the exchange has to
        // go on with it.
        QCOMPARE(responses.value("USERNAME").toString(), QStringLiteral("name-1"));
        QCOMPARE(responses.value("PASSWORD_CLAIM_SECRET_BLOCK").toString(), QStringLiteral("c2VjcmV0"));
        // The expected signature is worked out again with the client's own helper from the
        // challenge's values. It matches only if the client used USER_ID_FOR_SRP, the salt, the
        // secret block and the timestamp in their right places.
        const AuthenticationHelper srp(cfg("POOL_ID").section('_', 1), smallA);
        const QByteArray key = srp.PasswordAuthenticationKey("1234abcd", "c3a1", "sub-1", "Passw0rd");
        QCOMPARE(responses.value("PASSWORD_CLAIM_SIGNATURE").toString(),
                 srp.PasswordClaimSignature(key, "sub-1", "c2VjcmV0", "Tue Jan 1 06:06:09 UTC 2019"));
    }

    void cutTransferLeavesNoFile()
    {
        // A server that sends the status line and part of the body, then hangs up.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        connect(&server, &QTcpServer::newConnection, &server, [&server] {
            QTcpSocket* s = server.nextPendingConnection();
            // Answers as soon as any bytes arrive without parsing them, as the content of the
            // request does not matter here.
            connect(s, &QTcpSocket::readyRead, s, [s] {
                s->readAll();
                // Promises 5000 bytes, of which 300 follow, so the client can tell from the length
                // that the transfer was cut.
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nContent-Length: 5000\r\n\r\n");
                s->write(QByteArray(300, 'x'));
                s->flush();
                s->disconnectFromHost();
            });
        });
        // The address is given directly here, in contrast to the storage test, and anonymous
        // credentials are enough for a server that checks none.
        AmazonS3Client s3(
            std::make_shared<AnonymousAWSCredentials>(),
            AmazonS3Config{cfg("REGION"), QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())});
        QTemporaryDir dir;
        const QString path = dir.filePath("cut.csv");
        const Outcome o = runVoid(s3.DownloadToFilePathAsync("bucket", "S1/2026-01-01 day.csv", path));
        // The status was already 200 when the connection ended, yet the result has to be a
        // transport error and not a short file taken for success.
        QCOMPARE(o.kind, Outcome::Request);
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void transportFailuresAreRequestErrors()
    {
        // A call that needs no sign-in, used over and over as a simple probe while the transport
        // around it is broken in different ways.
        ResendConfirmationCodeRequest q{cfg("CLIENTAPP_ID"), {}, email_};

        // A dropped connection and a silent server (time limit on the scale) are no reply.
        fault({{"service", "idp"}, {"path", "/"}, {"kind", "drop"}});
        Outcome o = run(anonymous()->ResendConfirmationCodeAsync(q)).outcome;
        QCOMPARE(o.kind, Outcome::Request);
        cloud_.control("DELETE", "/faults");

        Kit::Timing::SetScale(0.01); // the 100-second limit becomes 1 s
        fault({{"service", "idp"}, {"path", "/"}, {"kind", "delay"}, {"delayMs", 4000}});
        QElapsedTimer t;
        t.start();
        o = run(anonymous()->ResendConfirmationCodeAsync(q)).outcome;
        // Back to full scale before the checks, or a failure here would shorten the time limits of
        // the remaining tests.
        Kit::Timing::SetScale(1.0);
        QCOMPARE(o.kind, Outcome::Request);
        QVERIFY(o.timedOut);
        // The bound lies below the 4000 ms delay, so passing it shows that the time limit ended
        // the call and not the late reply.
        QVERIFY2(t.elapsed() < 3500, qPrintable(QString::number(t.elapsed())));
        cloud_.control("DELETE", "/faults");

        // An HTML error page is still a refusal with the status, not a transport failure.
        fault({{"service", "idp"}, {"path", "/"}, {"kind", "html502"}});
        o = run(anonymous()->ResendConfirmationCodeAsync(q)).outcome;
        QCOMPARE(o.kind, Outcome::Service);
        QCOMPARE(o.status, 502);
        cloud_.control("DELETE", "/faults");

        // Nothing listening.
        QTcpServer closed;
        // Listening for a moment gets a port number from the system; once the server is closed, a
        // connection to that port should be refused.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        Kit::Config::Override({{"USERPOOL_ENDPOINT", QStringLiteral("https://127.0.0.1:%1/").arg(port)}});
        o = run(anonymous()->ResendConfirmationCodeAsync(q)).outcome;
        QCOMPARE(o.kind, Outcome::Request);
        Kit::Config::Override(cloud_.appConfig());

        // Without the local CA the server's certificate is not trusted: checks are on. (A kept
        // connection would skip the handshake.)
        HttpClient::Shared().Manager().clearConnectionCache();
        Kit::Config::Override({{"TLS_CA_FILE", QString()}});
        // The shipped set-up leaves the system roots to be looked up on demand (a CA list set in
        // it would be the whole system store, parsed at the first request).
        QVERIFY(Tls::Configuration().caCertificates().isEmpty());
        QCOMPARE(Tls::Configuration().peerVerifyMode(), QSslSocket::VerifyPeer);
        o = run(anonymous()->ResendConfirmationCodeAsync(q)).outcome;
        Kit::Config::Override(cloud_.appConfig());
        // Cleared again, so that later requests make their own connection under the restored
        // settings.
        HttpClient::Shared().Manager().clearConnectionCache();
        QCOMPARE(o.kind, Outcome::Request);
        // The wording depends on the TLS library in use, so either term is accepted; without one
        // of them the failure could have had some other cause.
        QVERIFY2(o.what.contains("SSL", Qt::CaseInsensitive) ||
                     o.what.contains("certificate", Qt::CaseInsensitive),
                 qPrintable(o.what));
        // A CA file that cannot be read is a clear error, not a silent fallback.
        Kit::Config::Override({{"TLS_CA_FILE", QStringLiteral("/nonexistent/ca.pem")}});
        o = run(anonymous()->ResendConfirmationCodeAsync(q)).outcome;
        Kit::Config::Override(cloud_.appConfig());
        // Neither a reply nor a transport failure: the problem lies in the local set-up, and the
        // message names the setting to look at.
        QCOMPARE(o.kind, Outcome::Other);
        QVERIFY(o.what.contains("TLS_CA_FILE"));
    }

    void deleteAccount()
    {
        // The token dates from the sign-in after the password reset; the later password change did
        // not end it.
        DeleteUserRequest q{accessToken_};
        const auto deleted = run(anonymous()->DeleteUserAsync(q));
        QVERIFY2(deleted.value, qPrintable(deleted.outcome.what));
        QCOMPARE(deleted.value->HttpStatusCode, 200);
        const Outcome after = signIn(username_, password_).outcome;
        QCOMPARE(after.kind, Outcome::Service);
        // Two codes are accepted, because a service may either say that the user is gone or refuse
        // the sign-in without saying why. The macro cannot express that choice.
        QVERIFY2(after.code == "UserNotFoundException" || after.code == "NotAuthorizedException",
                 qPrintable(after.code));
        // The token itself may not have expired, but it must be refused once its account is gone.
        EXPECT_REFUSAL(run(anonymous()->DeleteUserAsync(q)).outcome, "NotAuthorizedException");
    }
};

// Supplies a main with a QCoreApplication, which gives the event loop that the network calls need
// without requiring a display.
QTEST_GUILESS_MAIN(CloudKitLocalCloud)
#include "tst_cloudkit_localcloud.moc"
