// Start-up, configuration, fault injection, persistence and robustness of the running local cloud.
#include "Harness.h"

#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Shared by the account seeded in initTestCase() and by the accounts the other tests seed or sign
// up, so each later signIn() can use the same constant.
const QString kPassword = QStringLiteral("Passw0rd.ok");

// A missing errorCode, or one sent as text, reads as 0 because toInt() converts only JSON numbers.
// Comparing with 20000 therefore also proves that the member is present and numeric.
int code(const Reply& r)
{
    return r.json().value(QStringLiteral("errorCode")).toInt();
}

// Writes raw bytes to a port and returns what comes back before the peer closes or 3 s pass.
QByteArray raw(quint16 port, const QByteArray& data, bool waitForClose = true)
{
    // A plain blocking socket rather than the network access manager, because the callers send
    // bytes that a proper HTTP client would refuse to produce.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    // The text returned here cannot start with "HTTP/1.1", so a failed connection shows up as a
    // failed check in the caller.
    if (!s.waitForConnected(3000))
        return "no connection";
    s.write(data);
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // Waits in slices of 200 ms until the peer closes or the 3 s are used up. With waitForClose
    // false the loop also ends at the first quiet slice after some data has come. With the
    // default, a server that answers but keeps the connection open costs the full 3 s.
    while (t.elapsed() < 3000 && s.state() == QAbstractSocket::ConnectedState) {
        if (s.waitForReadyRead(200))
            out += s.readAll();
        else if (!waitForClose && !out.isEmpty())
            break;
    }
    // Bytes that arrived together with the close are still in the socket's buffer when the loop
    // ends on the state check, so they are collected here.
    out += s.readAll();
    return out;
}

// The first column of the first row of a query on the local cloud's database.
QString databaseText(const QString& dataDir, const QString& sql, const QVariantList& binds)
{
    // Qt registers SQL connections by name for the whole process. A new number for each call keeps
    // one inspection from replacing the connection of another.
    static int serial = 0;
    const QString name = QStringLiteral("inspect-%1").arg(++serial);
    QString out;
    {
        // The inner block makes db and q go out of scope before removeDatabase() below. Removing a
        // connection while a QSqlDatabase or QSqlQuery still uses it makes Qt warn and leaves that
        // query invalid.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dataDir + QStringLiteral("/localcloud.sqlite"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant& b : binds)
                q.addBindValue(b);
            // A query that runs but finds no row takes the failure branch too. The failure text is
            // returned as if it were the value, so it matches no expected state and appears in the
            // message of the failing check.
            if (q.exec() && q.next())
                out = q.value(0).toString();
            else
                out = QStringLiteral("query failed: ") + q.lastError().text();
        } else {
            out = QStringLiteral("cannot open: ") + db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// The address must name its port: QUrl::port() gives -1 when there is none, which the cast would
// turn into 65535.
quint16 portOf(const QString& address)
{
    return quint16(QUrl(address).port());
}

} // namespace

// Most tests share one running server, one account with two sensors and the tokens of one sign-in.
// Qt Test runs the slots in the order they are declared, so a test that moves the clock has to
// move it back for those after it. Tests that need special options, a restart or a kill start a
// LocalCloudProcess of their own.
class LocalCloudControl : public QObject {
    Q_OBJECT
    LocalCloudProcess cloud;
    // From the sign-in in initTestCase(): the id token goes with the API requests, the access
    // token with GetUser.
    Tokens tokens;
    // The first of the two seeded sensors.
    QString sensorId;

    // The probe request of the fault tests. The API address ends in /prod, so the server sees the
    // path /prod/sensors, and that full path is what a fault has to name.
    Reply sensors() { return cloud.api("GET", QStringLiteral("/sensors"), tokens.id); }

private slots:
    // Runs before every other slot. If a check fails here, Qt Test skips the test functions, since
    // none of them could work without the server and the account.
    void initTestCase()
    {
        QVERIFY(cloud.start());
        const Reply seed = cloud.control("POST", QStringLiteral("/seed"),
                                         {{QStringLiteral("email"), QStringLiteral("ctl@example.com")},
                                          {QStringLiteral("password"), kPassword},
                                          {QStringLiteral("sensors"), 2}});
        QCOMPARE(seed.status, 200);
        sensorId = seed.json().value(QStringLiteral("sensors")).toArray().at(0).toString();
        tokens = cloud.signIn(QStringLiteral("ctlexample.com"), kPassword);
        QVERIFY(!tokens.id.isEmpty());
    }
    // Qt Test calls this after each test function and each data row, also when a check has
    // returned early, so a leftover fault cannot disturb the next one. Only faults are cleared; a
    // changed clock or a new account stays.
    void cleanup() { cloud.control("DELETE", QStringLiteral("/faults")); }

    void printsAddressesAndWritesTheConfiguration()
    {
        for (const char* name :
             {"api", "idp", "identity", "auth", "storage", "web", "control", "connectivity", "ca", "config"})
            QVERIFY2(!cloud.address(QString::fromLatin1(name)).isEmpty(), name);
        // The configuration must agree with the printed addresses, because the harness uses the
        // addresses while an application would read the file.
        const QJsonObject cfg = cloud.appConfig();
        QCOMPARE(cfg.value(QStringLiteral("ZEFRAHOST")).toString(), cloud.address(QStringLiteral("api")));
        QVERIFY(cfg.value(QStringLiteral("ZEFRAHOST"))
                    .toString()
                    .startsWith(QStringLiteral("https://127.0.0.1:")));
        QVERIFY(cfg.value(QStringLiteral("ZEFRAHOST")).toString().endsWith(QStringLiteral("/prod")));
        QCOMPARE(cfg.value(QStringLiteral("TLS_CA_FILE")).toString(), cloud.address(QStringLiteral("ca")));
        QCOMPARE(cfg.value(QStringLiteral("CONNECTIVITY_TEST_URL")).toString(),
                 cloud.address(QStringLiteral("connectivity")));
        QVERIFY(cfg.value(QStringLiteral("CONNECTIVITY_TEST_URL"))
                    .toString()
                    .startsWith(QStringLiteral("http://127.0.0.1:")));
        // Every key of the built-in configuration that addresses the cloud is overridden.
        QFile builtIn(QStringLiteral(VELMORA_CONFIG_JSON));
        QVERIFY(builtIn.open(QIODevice::ReadOnly));
        // Text that is not JSON gives an empty object here, so the loop below then fails at its
        // first key.
        const QJsonObject defaults = QJsonDocument::fromJson(builtIn.readAll()).object();
        // Goes through the written keys, so a misspelled one fails: it would be an entry the
        // built-in configuration does not know.
        for (auto it = cfg.begin(); it != cfg.end(); ++it)
            QVERIFY2(defaults.contains(it.key()), qPrintable(it.key()));
        // The app client secret is empty in the built-in configuration; the local cloud has its own.
        for (const char* k : {"POOL_ID", "CLIENTAPP_ID", "FED_POOL_ID", "BUCKET_NAME", "REGION",
                              "URI_COGNITO_SNS_REDIRECT", "StageName"})
            QCOMPARE(cfg.value(QString::fromLatin1(k)), defaults.value(QString::fromLatin1(k)));
        QCOMPARE(cfg.value(QStringLiteral("POOL_ID")).toString().size(), 24);
        QCOMPARE(cfg.value(QStringLiteral("CLIENTAPP_ID")).toString().size(), 26);
        // This key is left out of the equality loop above, which makes the length the only check
        // on its value.
        QCOMPARE(cfg.value(QStringLiteral("CLIENTAPP_SECLET")).toString().size(), 52);
        QCOMPARE(cfg.value(QStringLiteral("FED_POOL_ID")).toString().size(), 51);
    }

    void tlsNeedsTheLocalCaAndPlainHttpSharesThePort()
    {
        const Reply connectivity = cloud.request("GET", QUrl(cloud.address(QStringLiteral("connectivity"))));
        QCOMPARE(connectivity.status, 200);
        QVERIFY(!connectivity.body.isEmpty());
        // Without the local CA the server is not trusted.
        QNetworkAccessManager nam;
        // This manager has only the default certificates, unlike the requests made through cloud,
        // so the handshake has to fail.
        QNetworkReply* reply = nam.get(
            QNetworkRequest(QUrl(cloud.address(QStringLiteral("api")) + QStringLiteral("/version/app"))));
        // The spy can be attached after get() because the reply reports its end from the event
        // loop, which does not run before wait().
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(5000));
        QCOMPARE(reply->error(), QNetworkReply::SslHandshakeFailedError);
        // The caller of get() has to delete the reply. If a check above returns early, the reply
        // goes with nam, its parent.
        delete reply;
        // Only the scheme changes and the port stays, so the server must tell TLS from plain HTTP
        // by what the client sends first.
        QString plain = cloud.address(QStringLiteral("api"));
        plain.replace(QStringLiteral("https://"), QStringLiteral("http://"));
        QCOMPARE(code(cloud.request("GET", QUrl(plain + QStringLiteral("/version/app")))), 20000);
    }

    void faultInjection_data()
    {
        // The expect column is a label that selects a branch in faultInjection(). A new row needs
        // a label known there: with an unknown one, only the setting and clearing of the fault
        // would be checked.
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("expect");
        QTest::newRow("delay") << QJsonObject{{"kind", "delay"}, {"path", "/prod/sensors"}, {"delayMs", 400}}
                               << "delayed";
        QTest::newRow("drop") << QJsonObject{{"kind", "drop"}, {"path", "/prod/sensors"}} << "dropped";
        QTest::newRow("html 502") << QJsonObject{{"kind", "html502"}, {"path", "/prod/sensors"}} << "html";
        QTest::newRow("empty body") << QJsonObject{{"kind", "empty"}, {"path", "/prod/sensors"}} << "empty";
        QTest::newRow("malformed JSON")
            << QJsonObject{{"kind", "malformed"}, {"path", "/prod/*"}} << "malformed";
        // Without a member name this kind changes errorCode. The next row names sensors instead,
        // and then errorCode stays a number.
        QTest::newRow("errorCode as text")
            << QJsonObject{{"kind", "wrongType"}, {"path", "/prod/sensors"}} << "errorCodeText";
        QTest::newRow("sensors as a list")
            << QJsonObject{{"kind", "wrongType"}, {"member", "sensors"}, {"path", "/prod/sensors"}}
            << "sensorsNotObject";
        QTest::newRow("given errorCode")
            << QJsonObject{{"kind", "errorCode"}, {"errorCode", 50001}, {"path", "/prod/sensors"}}
            << "code50001";
        QTest::newRow("given errorCode and status") << QJsonObject{{"kind", "errorCode"},
                                                                   {"errorCode", 50001},
                                                                   {"status", 500},
                                                                   {"path", "/prod/sensors"}}
                                                    << "status500code50001";
        QTest::newRow("message only") << QJsonObject{{"kind", "message"},
                                                     {"message", "Missing Authentication Token"},
                                                     {"path", "/prod/sensors"}}
                                      << "messageOnly";
        // This row and the next two aim the fault away from the probe, by method, path or service,
        // so GET /prod/sensors must be answered as usual. They show that each of these conditions
        // narrows a fault.
        QTest::newRow("other method")
            << QJsonObject{{"kind", "html502"}, {"path", "/prod/sensors"}, {"method", "POST"}} << "normal";
        QTest::newRow("other path") << QJsonObject{{"kind", "html502"}, {"path", "/prod/data/*"}} << "normal";
        QTest::newRow("other service") << QJsonObject{{"kind", "html502"}, {"service", "idp"}} << "normal";
        // With times set to 1 the first matching request uses the fault up: the first probe gets
        // 502 and the second, sent in the branch for this label, gets 20000.
        QTest::newRow("once") << QJsonObject{{"kind", "html502"}, {"path", "/prod/sensors"}, {"times", 1}}
                              << "onceThenNormal";
    }
    void faultInjection()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, expect);
        // The status is checked so that a fault the server refused cannot pass as one that had no
        // effect, which is just what the "normal" rows expect to see.
        QCOMPARE(cloud.control("POST", QStringLiteral("/faults"), fault).status, 200);
        const Reply r = sensors();
        if (expect == QStringLiteral("delayed")) {
            // The same 400 ms that the data row gives as delayMs; the answer itself must be
            // unchanged.
            QVERIFY(r.elapsedMs >= 400);
            QCOMPARE(code(r), 20000);
        } else if (expect == QStringLiteral("dropped")) {
            // A status of 0 means that no HTTP response arrived at all, as opposed to an error
            // response.
            QCOMPARE(r.status, 0);
            QVERIFY(r.error != QNetworkReply::NoError);
            QVERIFY(r.body.isEmpty());
        } else if (expect == QStringLiteral("html")) {
            QCOMPARE(r.status, 502);
            QVERIFY(r.headers.value("content-type").startsWith("text/html"));
            QVERIFY(QJsonDocument::fromJson(r.body).isNull());
        } else if (expect == QStringLiteral("empty")) {
            QCOMPARE(r.status, 200);
            QVERIFY(r.body.isEmpty());
        } else if (expect == QStringLiteral("malformed")) {
            QJsonParseError e;
            QJsonDocument::fromJson(r.body, &e);
            // Both checks are needed: the body opens like a JSON object and still fails to parse,
            // so it differs from the HTML and empty cases.
            QVERIFY(e.error != QJsonParseError::NoError);
            QVERIFY(r.body.startsWith('{'));
        } else if (expect == QStringLiteral("errorCodeText")) {
            // Checked directly, as code() would read 0 both for a text value and for a missing
            // one. The sensors member must still be an object, so only the one member has changed.
            QVERIFY(r.json().value(QStringLiteral("errorCode")).isString());
            QVERIFY(r.json().value(QStringLiteral("sensors")).isObject());
        } else if (expect == QStringLiteral("sensorsNotObject")) {
            QCOMPARE(code(r), 20000);
            QVERIFY(!r.json().value(QStringLiteral("sensors")).isObject());
            // A missing member would pass the check above as well, so this one makes sure that
            // sensors is present with another type.
            QVERIFY(!r.json().value(QStringLiteral("sensors")).isUndefined());
        } else if (expect == QStringLiteral("code50001")) {
            QCOMPARE(code(r), 50001);
            QVERIFY(!r.json().contains(QStringLiteral("sensors")));
        } else if (expect == QStringLiteral("status500code50001")) {
            QCOMPARE(r.status, 500);
            QCOMPARE(code(r), 50001);
        } else if (expect == QStringLiteral("messageOnly")) {
            QCOMPARE(r.status, 403);
            // Compares the whole object, so an errorCode next to the message would fail the row.
            QCOMPARE(r.json(), (QJsonObject{{"message", "Missing Authentication Token"}}));
        } else if (expect == QStringLiteral("normal")) {
            QCOMPARE(code(r), 20000);
            // The two sensors seeded in initTestCase(), so the fault aimed elsewhere left the
            // content alone too.
            QCOMPARE(r.json().value(QStringLiteral("sensors")).toObject().size(), 2);
        } else if (expect == QStringLiteral("onceThenNormal")) {
            QCOMPARE(r.status, 502);
            // No control request in between: the fault must have ended by its own count, before
            // the clearing below.
            QCOMPARE(code(sensors()), 20000);
        }
        // Control requests are never faulted, and clearing restores normal service.
        QCOMPARE(cloud.control("DELETE", QStringLiteral("/faults")).status, 200);
        QCOMPARE(code(sensors()), 20000);
    }

    void recordsRequestsAsSent()
    {
        // Empties the list first, so that the PATCH sent next is entry 0 of the API requests.
        QCOMPARE(cloud.control("DELETE", QStringLiteral("/requests")).status, 200);
        // The reply is not looked at; only the record matters. The path holds an encoded slash,
        // the query a plus sign and the body a non-ASCII letter, which a server that decodes
        // before it records would change.
        cloud.request("PATCH",
                      QUrl(cloud.address(QStringLiteral("api")) + QStringLiteral("/sensors/a%2Fb?x=1+2")),
                      "{\"name\":\"\u00e9\"}",
                      {{"Authorization", tokens.id.toLatin1()}, {"Content-Type", "application/json"}});
        // Set after the PATCH so that only the following GET is dropped. Its record must exist
        // although no answer was sent.
        QCOMPARE(
            cloud.control("POST", QStringLiteral("/faults"), {{"kind", "drop"}, {"path", "/prod/sensors"}})
                .status,
            200);
        sensors();
        // Goes to the service named web, so it appears in the full list but not in the one
        // filtered by service=api.
        cloud.request("GET", QUrl(cloud.address(QStringLiteral("connectivity"))));
        const QJsonArray all = cloud.control("GET", QStringLiteral("/requests"))
                                   .json()
                                   .value(QStringLiteral("requests"))
                                   .toArray();
        const QJsonArray api = cloud.control("GET", QStringLiteral("/requests?service=api"))
                                   .json()
                                   .value(QStringLiteral("requests"))
                                   .toArray();
        // The control requests themselves are not recorded; the HTTP stack may send a dropped
        // request again on a fresh connection.
        QVERIFY(api.size() >= 2);
        // The extra entry is the connectivity request. With the PATCH and one dropped GET the
        // sizes are 2 and 3; if the HTTP stack sends the GET again they are 3 and 4.
        QCOMPARE(all.size(), api.size() + 1);
        const QJsonObject patch = api.at(0).toObject();
        QCOMPARE(patch.value("method").toString(), QStringLiteral("PATCH"));
        QCOMPARE(patch.value("path").toString(), QStringLiteral("/prod/sensors/a%2Fb"));
        QCOMPARE(patch.value("query").toString(), QStringLiteral("x=1+2"));
        QCOMPARE(patch.value("body").toString(), QStringLiteral("{\"name\":\"\u00e9\"}"));
        // Each header is recorded as a pair of name and value. The name is compared in lower case
        // because header names may change case on the way, while the token must match exactly.
        bool sawToken = false;
        for (const QJsonValue& h : patch.value("headers").toArray())
            sawToken |= h.toArray().at(0).toString().toLower() == QStringLiteral("authorization") &&
                        h.toArray().at(1).toString() == tokens.id;
        QVERIFY(sawToken);
        // Everything after the PATCH is the dropped GET, sent once or more. A status of 0 records
        // that no response went out.
        for (qsizetype i = 1; i < api.size(); ++i)
            QCOMPARE(api.at(i).toObject().value("status").toInt(), 0);
        QCOMPARE(all.last().toObject().value("service").toString(), QStringLiteral("web"));
        QCOMPARE(cloud.control("DELETE", QStringLiteral("/requests")).status, 200);
        QVERIFY(cloud.control("GET", QStringLiteral("/requests"))
                    .json()
                    .value(QStringLiteral("requests"))
                    .toArray()
                    .isEmpty());
    }

    void faultsOnTheJsonServicesAndTheConnectivityTest()
    {
        // The JSON services are told apart by operation rather than by path, so this fault names a
        // target. The second one picks its request by path.
        QCOMPARE(cloud
                     .control("POST", QStringLiteral("/faults"),
                              {{QStringLiteral("kind"), QStringLiteral("html502")},
                               {QStringLiteral("service"), QStringLiteral("idp")},
                               {QStringLiteral("target"), QStringLiteral("InitiateAuth")}})
                     .status,
                 200);
        QCOMPARE(cloud
                     .control("POST", QStringLiteral("/faults"),
                              {{QStringLiteral("kind"), QStringLiteral("html502")},
                               {QStringLiteral("service"), QStringLiteral("web")},
                               {QStringLiteral("path"), QStringLiteral("/connecttest.txt")}})
                     .status,
                 200);
        const QJsonArray listed =
            cloud.control("GET", QStringLiteral("/faults")).json().value(QStringLiteral("faults")).toArray();
        // Both faults must be active at once: the second does not replace the first.
        QCOMPARE(listed.size(), 2);
        Reply refusal;
        // InitiateAuth is the operation the sign-in meets the fault on, so no tokens come back and
        // the faulted reply ends up in refusal.
        QVERIFY(cloud.signIn(QStringLiteral("ctlexample.com"), kPassword, &refusal).id.isEmpty());
        QCOMPARE(refusal.status, 502);
        // Another operation of the same service is untouched.
        QCOMPARE(
            cloud.idp(QStringLiteral("GetUser"), {{QStringLiteral("AccessToken"), tokens.access}}).status,
            200);
        QCOMPARE(cloud.request("GET", QUrl(cloud.address(QStringLiteral("connectivity")))).status, 502);
    }

    // A refusal by name is not served; a status fault is served and only its status changes.
    void serviceErrorAndStatusFaults()
    {
        // Both faults in this test have times set to 1, so each catches exactly one SignUp and the
        // second call meets only the status fault.
        QCOMPARE(cloud
                     .control("POST", QStringLiteral("/faults"),
                              {{QStringLiteral("kind"), QStringLiteral("serviceError")},
                               {QStringLiteral("service"), QStringLiteral("idp")},
                               {QStringLiteral("target"), QStringLiteral("SignUp")},
                               {QStringLiteral("errorType"), QStringLiteral("UnexpectedLambdaException")},
                               {QStringLiteral("times"), 1}})
                     .status,
                 200);
        const QString email = QStringLiteral("fault-kinds@example.com");
        const QString name = QStringLiteral("fault-kindsexample.com");
        const Reply refused = cloud.signUp(name, email, kPassword);
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.json().value(QStringLiteral("__type")).toString(),
                 QStringLiteral("UnexpectedLambdaException"));
        // The type appears in the body and, followed by a colon, in this header. The lookup uses
        // lower case because Reply stores header names that way.
        QCOMPARE(refused.headers.value("x-amzn-errortype"), QByteArray("UnexpectedLambdaException:"));
        QVERIFY(cloud.control("GET", QStringLiteral("/users?name=") + name).status != 200);

        QCOMPARE(cloud
                     .control("POST", QStringLiteral("/faults"),
                              {{QStringLiteral("kind"), QStringLiteral("status")},
                               {QStringLiteral("service"), QStringLiteral("idp")},
                               {QStringLiteral("target"), QStringLiteral("SignUp")},
                               {QStringLiteral("status"), 202},
                               {QStringLiteral("times"), 1}})
                     .status,
                 200);
        // Repeats the same name and address, which can succeed only if the refused call stored
        // nothing.
        const Reply accepted = cloud.signUp(name, email, kPassword);
        QCOMPARE(accepted.status, 202);
        // The body is that of a real sign-up although the status is 202, and the user lookup below
        // confirms that the account was created.
        QVERIFY(!accepted.json().value(QStringLiteral("UserSub")).toString().isEmpty());
        QCOMPARE(cloud.control("GET", QStringLiteral("/users?name=") + name).status, 200);
    }

    void controlRefusals_data()
    {
        // Qt Test turns a bare string literal in a row into a QString. That suits the path column,
        // but method and body must be wrapped in QByteArray or their type would not match the
        // column.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown fault kind")
            << QByteArray("POST") << "/faults" << QByteArray(R"({"kind":"explode"})") << 400;
        QTest::newRow("unknown service")
            << QByteArray("POST") << "/faults" << QByteArray(R"({"kind":"drop","service":"x"})") << 400;
        QTest::newRow("errorCode without code")
            << QByteArray("POST") << "/faults" << QByteArray(R"({"kind":"errorCode"})") << 400;
        QTest::newRow("serviceError without errorType")
            << QByteArray("POST") << "/faults" << QByteArray(R"({"kind":"serviceError","service":"idp"})")
            << 400;
        QTest::newRow("status without status")
            << QByteArray("POST") << "/faults" << QByteArray(R"({"kind":"status"})") << 400;
        QTest::newRow("malformed") << QByteArray("POST") << "/seed" << QByteArray("{") << 400;
        // Relies on initTestCase() having seeded this address already.
        QTest::newRow("seed twice") << QByteArray("POST") << "/seed"
                                    << QByteArray(R"({"email":"ctl@example.com"})") << 400;
        // A well-formed request about a sensor that does not exist gets 404, while the rows with
        // bad values get 400.
        QTest::newRow("unknown sensor") << QByteArray("POST") << "/sensors/online"
                                        << QByteArray(R"({"sensorId":"zefra-none","online":false})") << 404;
        QTest::newRow("state of unknown sensor")
            << QByteArray("GET") << "/sensors/online?sensorId=zefra-none" << QByteArray() << 404;
        QTest::newRow("online as text") << QByteArray("POST") << "/sensors/online"
                                        << QByteArray(R"({"sensorId":"x","online":"no"})") << 400;
        QTest::newRow("clock date") << QByteArray("POST") << "/clock" << QByteArray(R"({"set":"soon"})")
                                    << 400;
        QTest::newRow("unknown endpoint") << QByteArray("GET") << "/everything" << QByteArray() << 404;
    }
    void controlRefusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // Uses request() with raw bytes because control() takes a JSON object and could not send
        // the malformed body.
        const Reply r = cloud.request(method, QUrl(cloud.address(QStringLiteral("control")) + path), body,
                                      {{"Content-Type", "application/json"}});
        QCOMPARE(r.status, status);
        // A missing ok also reads as false, so the check on the error text below is needed to show
        // that the reply really describes a refusal.
        QCOMPARE(r.json().value(QStringLiteral("ok")).toBool(), false);
        QVERIFY(!r.json().value(QStringLiteral("error")).toString().isEmpty());
    }

    void defaultFirmwareUpdateEndsWithinTheListPagesWait()
    {
        // The list page polls the version 30 times, 2 s apart: an update with the default delay
        // must have finished within that minute.
        const QString version = QStringLiteral("/version/sensors/") + sensorId;
        QCOMPARE(cloud
                     .api("POST", QStringLiteral("/sensors/%1/update").arg(sensorId), tokens.id,
                          R"({"mode":"mcu","fwName":""})")
                     .json()
                     .value(QStringLiteral("errorCode"))
                     .toInt(),
                 20000);
        // While the update runs the version is an explicit JSON null. isNull() is false for a
        // missing member, so leaving it out would fail here.
        QVERIFY(cloud.api("GET", version, tokens.id).json().value(QStringLiteral("version")).isNull());
        // Moves the server's clock instead of waiting. 50 s lies inside the 30 x 2 = 60 s of
        // polling and leaves 10 s to spare.
        QCOMPARE(
            cloud.control("POST", QStringLiteral("/clock"), {{QStringLiteral("advanceSeconds"), 50}}).status,
            200);
        // The reply is fetched while the clock is ahead but checked only after it has been moved
        // back, so a wrong version does not leave the shared server 50 s in the future.
        const Reply after = cloud.api("GET", version, tokens.id);
        QCOMPARE(
            cloud.control("POST", QStringLiteral("/clock"), {{QStringLiteral("advanceSeconds"), -50}}).status,
            200);
        QVERIFY(after.json().value(QStringLiteral("version")).isString());
    }

    void frozenClock()
    {
        // A moment inside the seeded week of readings.
        QDateTime at = QDateTime::currentDateTimeUtc().addDays(-1);
        // Fixes the seconds at 30 and drops the milliseconds, so the ISO text, which has whole
        // seconds, loses nothing. From 10:20:30 the advance of 90 s leads to 10:22:00.
        at.setTime(QTime(at.time().hour(), at.time().minute(), 30));
        const QString atText = at.toString(Qt::ISODate);
        const QString later = at.addSecs(90).toString(Qt::ISODate);
        Reply r = cloud.control("POST", QStringLiteral("/clock"),
                                {{QStringLiteral("freeze"), true}, {QStringLiteral("set"), atText}});
        QCOMPARE(r.json().value(QStringLiteral("now")).toString(), atText);
        QTest::qWait(50);
        // Advancing must work on a frozen clock and leave it frozen: the result is exactly 90 s
        // after the set moment, with no real time added.
        r = cloud.control("POST", QStringLiteral("/clock"), {{QStringLiteral("advanceSeconds"), 90}});
        QCOMPARE(r.json().value(QStringLiteral("now")).toString(), later);
        QCOMPARE(r.json().value(QStringLiteral("frozen")).toBool(), true);
        // Tokens issued at the frozen time carry it.
        const Tokens t = cloud.signIn(QStringLiteral("ctlexample.com"), kPassword);
        // The claim counts seconds since the epoch and JSON numbers are read as doubles, hence the
        // conversion before the comparison.
        QCOMPARE(qint64(claimsOf(t.id).value(QStringLiteral("iat")).toDouble()),
                 at.addSecs(90).toSecsSinceEpoch());
        const Reply now = cloud.api("GET", QStringLiteral("/data/%1/now?mode=").arg(sensorId), t.id);
        QCOMPARE(now.json()
                     .value(QStringLiteral("sensor"))
                     .toObject()
                     .value(QStringLiteral("datetime"))
                     .toString(),
                 later);
        // Sets the real time as well as unfreezing; otherwise the clock would run on from
        // yesterday. cleanup() does not do this for the tests that follow.
        r = cloud.control("POST", QStringLiteral("/clock"),
                          {{QStringLiteral("freeze"), false},
                           {QStringLiteral("set"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
        QCOMPARE(r.json().value(QStringLiteral("frozen")).toBool(), false);
        // The 5 s allow for the fraction of a second lost in the ISO text and for the time the
        // request takes.
        QVERIFY(std::abs(r.json().value(QStringLiteral("nowMs")).toDouble() -
                         double(QDateTime::currentMSecsSinceEpoch())) < 5000);
    }

    void malformedConnectionsAreRefusedAndDoNotBlockOthers()
    {
        const quint16 port = portOf(cloud.address(QStringLiteral("web")));
        QVERIFY(raw(port, "GARBAGE\r\n\r\n").startsWith("HTTP/1.1 400"));
        QVERIFY(
            raw(port, "GET /connecttest.txt HTTP/1.1\r\nBad header line\r\n\r\n").startsWith("HTTP/1.1 400"));
        // A single header of 70000 bytes has to be refused for its size.
        QVERIFY(raw(port, "GET / HTTP/1.1\r\nX: " + QByteArray(70000, 'a') + "\r\n\r\n")
                    .startsWith("HTTP/1.1 431"));
        // No body follows: the announced length alone must bring the refusal, before the server
        // waits for the data.
        QVERIFY(raw(port, "POST /_control/seed HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n")
                    .startsWith("HTTP/1.1 413"));
        // Bodies without a Content-Length are not accepted, so a chunked request is asked for a
        // length.
        QVERIFY(raw(port, "POST /_control/seed HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
                    .startsWith("HTTP/1.1 411"));
        // The body fits the first of the two lengths, yet the request must be refused because the
        // values contradict each other.
        QVERIFY(raw(port, "POST /_control/seed HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 40\r\n\r\n{}")
                    .startsWith("HTTP/1.1 400"));
        // A client that connects and stays silent, or sends half a body, holds nothing up.
        QTcpSocket silent, half;
        // One idle client on the API port and one on the web port, so both are tried. The sockets
        // live until the end of the function and stay open during the requests below.
        silent.connectToHost(QHostAddress::LocalHost, portOf(cloud.address(QStringLiteral("api"))));
        half.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(silent.waitForConnected(2000));
        QVERIFY(half.waitForConnected(2000));
        // Announces 100 bytes and sends 4, so the server has to keep the request pending.
        half.write("POST /_control/seed HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"em");
        // Pushes the bytes out now; otherwise they could stay in the socket's buffer until the
        // event loop runs.
        half.flush();
        QCOMPARE(code(sensors()), 20000);
        QCOMPARE(cloud.request("GET", QUrl(cloud.address(QStringLiteral("connectivity")))).status, 200);
        // Two requests on one connection get two answers in order.
        const QByteArray two = raw(port, "GET /connecttest.txt HTTP/1.1\r\nHost: x\r\n\r\nGET "
                                         "/_control/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        // The second request asks for the connection to be closed, which lets raw() return without
        // waiting out its 3 s.
        QCOMPARE(two.count("HTTP/1.1 200"), 2);
        // The first text comes from the connectivity answer and the second from the health answer,
        // so their positions show the order of the replies.
        QVERIFY(two.indexOf("connectivity") < two.indexOf("\"ok\":true"));
    }

    void idleConnectionsAreClosedQuietly()
    {
        // A server of its own, because a limit of 200 ms would also cut the idle connections of
        // the shared one.
        LocalCloudProcess quick({QStringLiteral("--idle-timeout-ms"), QStringLiteral("200")});
        QVERIFY(quick.start());
        // One connection never speaks (closed before the server knows TLS from plain HTTP), one
        // asks once over plain HTTP, one over TLS, then both stay silent.
        QTcpSocket silent, spoke;
        QSslSocket secure;
        silent.connectToHost(QHostAddress::LocalHost, portOf(quick.address(QStringLiteral("api"))));
        spoke.connectToHost(QHostAddress::LocalHost, portOf(quick.address(QStringLiteral("web"))));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // The certificate of this server must be trusted explicitly or the handshake would fail,
        // as tlsNeedsTheLocalCaAndPlainHttpSharesThePort() shows.
        tls.setCaCertificates(QSslCertificate::fromPath(quick.address(QStringLiteral("ca"))));
        secure.setSslConfiguration(tls);
        secure.connectToHostEncrypted(QStringLiteral("127.0.0.1"),
                                      portOf(quick.address(QStringLiteral("api"))));
        QVERIFY(silent.waitForConnected(3000));
        QVERIFY(spoke.waitForConnected(3000));
        QVERIFY2(secure.waitForEncrypted(3000), qPrintable(secure.errorString()));
        spoke.write("GET /connecttest.txt HTTP/1.1\r\nHost: x\r\n\r\n");
        secure.write("GET /prod/version/app HTTP/1.1\r\nHost: x\r\n\r\n");
        // Waits for both answers first, so the closing that follows is due to silence after a
        // served request and not to one still in progress.
        QVERIFY(spoke.waitForReadyRead(3000));
        QVERIFY(secure.waitForReadyRead(3000));
        for (QAbstractSocket* s :
             {static_cast<QAbstractSocket*>(&silent), static_cast<QAbstractSocket*>(&spoke),
              static_cast<QAbstractSocket*>(&secure)}) {
            s->readAll();
            // The state is tested first because waitForDisconnected() returns false for a socket
            // that is already unconnected, and the 200 ms may well have passed by now.
            QVERIFY(s->state() == QAbstractSocket::UnconnectedState || s->waitForDisconnected(5000));
        }
        // The server still serves, and said nothing about its sockets.
        QCOMPARE(quick.request("GET", QUrl(quick.address(QStringLiteral("connectivity")))).status, 200);
        // Stopping before reading stderr also brings in what the server writes while it shuts
        // down.
        quick.stop();
        const QByteArray err = quick.standardError();
        QVERIFY2(!err.contains("QSocketNotifier") && !err.contains("Invalid socket"), err.constData());
    }

    void aKillInTheMiddleLeavesAllOrNothing_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("sensor settings") << "patch";
        QTest::newRow("account deletion") << "deleteUser";
    }
    void aKillInTheMiddleLeavesAllOrNothing()
    {
        // strace kills the server at its n-th write to the database files (n = 1, 2, ... until the
        // request gets through); after each restart the data shows all of the request or none.
        QFETCH(QString, request);
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        QVERIFY2(!strace.isEmpty(), "strace is missing (scripts/deps installs it)");
        LocalCloudProcess server;
        QVERIFY(server.start());
        const Reply seed = server.control("POST", QStringLiteral("/seed"),
                                          {{QStringLiteral("email"), QStringLiteral("kill@example.com")},
                                           {QStringLiteral("password"), kPassword},
                                           {QStringLiteral("sensors"), 2}});
        const QString id = seed.json().value(QStringLiteral("sensors")).toArray().at(0).toString();
        const QString user = seed.json().value(QStringLiteral("username")).toString();
        // These tokens serve for all rounds, across the restarts, since every start uses the same
        // data folder. The sign-in also leaves the one refresh token that state() counts.
        const Tokens t = server.signIn(user, kPassword);
        // Gives the account rows in the mailing tables too, so that a deletion has five tables to
        // clear and a partial one can be seen.
        const QJsonObject list{
            {QStringLiteral("mailingList"),
             QJsonArray{QJsonObject{{QStringLiteral("mailAddress"), QStringLiteral("a@example.org")}},
                        QJsonObject{{QStringLiteral("mailAddress"), QStringLiteral("b@example.org")}}}}};
        QCOMPARE(code(server.api("POST", QStringLiteral("/sensors/%1/mailingList").arg(id), t.id,
                                 QJsonDocument(list).toJson())),
                 20000);

        // Every value depends on the round, so all four columns change each time and a mixture of
        // old and new is visible. Round 3 gives the name Round 3 and the values 23, 1003 and 103.
        auto patchOf = [](int round) {
            return QJsonObject{{QStringLiteral("name"), QStringLiteral("Round %1").arg(round)},
                               {QStringLiteral("notify_temp"), 20 + round},
                               {QStringLiteral("notify_co2"), 1000 + round},
                               {QStringLiteral("interval"), 100 + round}};
        };
        const bool patch = request == QStringLiteral("patch");
        // What the request touches, read from the database file itself.
        auto state = [&] {
            if (patch)
                return databaseText(
                    server.dataDir(),
                    QStringLiteral("SELECT name || '|' || notify_temp || '|' || notify_co2 || '|' ||"
                                   " interval FROM sensors WHERE username=? AND sensor_id=?"),
                    {user, id});
            // One count for each table, in this order. Table names cannot be bound as SQL values,
            // so they are put into the text from the fixed list, while the user name is bound.
            QStringList counts;
            for (const char* table : {"users", "sensors", "mailing", "mail_addresses", "refresh_tokens"})
                counts.append(databaseText(
                    server.dataDir(),
                    QStringLiteral("SELECT COUNT(*) FROM %1 WHERE username=?").arg(QLatin1String(table)),
                    {user}));
            return counts.join(QLatin1Char('|'));
        };
        // True only when the full answer came back. A server killed before replying gives false,
        // even if the change had already been committed.
        auto send = [&](int round) {
            if (patch)
                return code(server.api("PATCH", QStringLiteral("/sensors/") + id, t.id,
                                       QJsonDocument(patchOf(round)).toJson())) == 20000;
            return server.idp(QStringLiteral("DeleteUser"), {{QStringLiteral("AccessToken"), t.access}})
                       .status == 200;
        };
        // The state after the request has taken full effect, in the format of state(): for round 3
        // of the patch "Round 3|23|1003|103", for the deletion no rows in any table.
        auto whole = [&](int round) {
            return patch ? QStringLiteral("Round %1|%2|%3|%4")
                               .arg(round)
                               .arg(20 + round)
                               .arg(1000 + round)
                               .arg(100 + round)
                         : QStringLiteral("0|0|0|0|0");
        };
        // Checks the starting point: one user, two sensors, two rows in each mailing table and one
        // refresh token. Without it, a broken query could later count as unchanged.
        QString current = state();
        QVERIFY2(patch ? current.startsWith(QStringLiteral("Sensor 1|"))
                       : current == QStringLiteral("1|2|2|2|1"),
                 qPrintable(current));

        int kills = 0;
        bool through = false, gone = false;
        // Ends when a request gets through, when a deletion turns out to be committed, or after 60
        // rounds, which the last check reports as a failure.
        for (int round = 1; round <= 60 && !through && !gone; ++round) {
            QProcess tracer;
            // strace reports that it has attached on stderr, while the loop below reads standard
            // output, so the two are merged.
            tracer.setProcessChannelMode(QProcess::MergedChannels);
            // Attaches anew each round because the restarted server has a new process id and the
            // write count has to begin at zero. The trace goes to /dev/null, which leaves only
            // strace's own messages to read.
            tracer.start(strace, {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-p"),
                                  QString::number(server.pid()), QStringLiteral("-e"),
                                  QStringLiteral("inject=pwrite64:signal=SIGKILL:when=%1").arg(round)});
            QByteArray said;
            // The request must not be sent before strace is attached: writes made earlier would
            // not be counted, and the kill would hit a later write than intended.
            while (!said.contains("attached") && tracer.waitForReadyRead(5000))
                said += tracer.readAll();
            QVERIFY2(said.contains("attached"), said.constData());
            through = send(round);
            if (through) {
                // The request wrote fewer than `round` times: every earlier point was tried.
                tracer.terminate();
                // waitForFinished() returns false for a process that has already ended, so the
                // state is tested first.
                QVERIFY(tracer.state() == QProcess::NotRunning || tracer.waitForFinished(5000));
                QCOMPARE(state(), whole(round));
                break;
            }
            // Tells the intended kill from any other failure of the request: when no success came
            // back, the server must really have ended.
            QVERIFY2(server.waitForExit(5000), "the server outlived its kill");
            QVERIFY(tracer.state() == QProcess::NotRunning || tracer.waitForFinished(5000));
            ++kills;
            // Starts on the same folder, so the database is opened again just as the kill left it.
            QVERIFY(server.start(server.dataDir()));
            const QString after = state();
            QVERIFY2(after == current || after == whole(round), qPrintable(after));
            gone = !patch && after == whole(round); // committed, the reply lost: nothing left to delete
            // An interrupted patch may have been committed, and it is then the old state of the
            // next round. If round 2 was, round 3 must show either the values of round 2 or its
            // own.
            current = after;
        }
        // Keeps the test from passing for nothing: if the first request got through, no write was
        // hit and nothing was shown about a kill.
        QVERIFY2(kills >= 1, "no write was interrupted");
        QVERIFY2(through || gone, "the request never got through");
    }

    void helpAndBadOptions()
    {
        QProcess help;
        // Runs the program directly, without the harness, since no server is meant to come up.
        help.start(QStringLiteral(VELMORA_LOCALCLOUD), {QStringLiteral("--help")});
        QVERIFY(help.waitForFinished(5000));
        QCOMPARE(help.exitCode(), 0);
        const QByteArray text = help.readAllStandardOutput();
        for (const char* o :
             {"--data-dir", "--port", "--config", "--seed-demo", "--update-delay", "--token-lifetime",
              "--credential-lifetime", "--client-id", "--user-pool-id", "--identity-pool-id", "--bucket"})
            QVERIFY2(text.contains(o), o);
        QProcess bad;
        // Given a port but no data folder, the program must end with status 2 and name the missing
        // option on stderr.
        bad.start(QStringLiteral(VELMORA_LOCALCLOUD), {QStringLiteral("--port"), QStringLiteral("0")});
        QVERIFY(bad.waitForFinished(5000));
        QCOMPARE(bad.exitCode(), 2);
        QVERIFY(bad.readAllStandardError().contains("--data-dir"));
    }

    void seedDemoAccount()
    {
        LocalCloudProcess demo({QStringLiteral("--seed-demo")});
        QVERIFY(demo.start());
        const Tokens t = demo.signIn(QStringLiteral("demovelmora.test"), QStringLiteral("Demo1234"));
        QVERIFY(!t.id.isEmpty());
        const QJsonObject list = demo.api("GET", QStringLiteral("/sensors"), t.id)
                                     .json()
                                     .value(QStringLiteral("sensors"))
                                     .toObject();
        QCOMPARE(list.size(), 3);
        const QString id = list.keys().first();
        // Begins 120 s inside the seven days, so the time spent on starting and signing in does
        // not push the start of the range before the first reading.
        const QString start = QDateTime::currentDateTimeUtc().addDays(-7).addSecs(120).toString(Qt::ISODate);
        const QString end = QDateTime::currentDateTimeUtc().addDays(-6).toString(Qt::ISODate);
        const QJsonArray week =
            demo.api("GET", QStringLiteral("/data/%1/day?start=%2&end=%3").arg(id, start, end), t.id)
                .json()
                .value(QStringLiteral("data"))
                .toArray();
        // From 7 days ago plus 2 minutes to 6 days ago is 1440 - 2 = 1438 minutes, so more than
        // 1400 entries means about one reading a minute with few gaps.
        QVERIFY2(week.size() > 1400, qPrintable(QString::number(week.size())));
    }

    void stateSurvivesARestart()
    {
        // Must outlive second: the data folder is the temporary one held by this object, and it is
        // removed when the object is destroyed.
        LocalCloudProcess first;
        QVERIFY(first.start());
        const QString dir = first.dataDir();
        QVERIFY(first.signUpConfirmed(QStringLiteral("keepexample.com"), QStringLiteral("keep@example.com"),
                                      kPassword));
        const Tokens t = first.signIn(QStringLiteral("keepexample.com"), kPassword);
        // The certificate request yields the sensor's id from a MAC address; the POST that follows
        // adds the sensor to the account under a name.
        const Reply cert = first.api("GET", QStringLiteral("/sensors/cert?mac=0a0b0c0d0e0f"), t.id);
        const QString id = cert.json().value(QStringLiteral("sensorId")).toString();
        QCOMPARE(code(first.api("POST", QStringLiteral("/sensors"), t.id,
                                QJsonDocument(QJsonObject{{QStringLiteral("sensorId"), id},
                                                          {QStringLiteral("name"), QStringLiteral("Hall")}})
                                    .toJson())),
                 20000);
        // A new sensor has no past, so the clock is moved on by ten minutes. That accounts for the
        // ten or more readings expected below and also sets an offset that the restart has to
        // keep.
        QCOMPARE(
            first.control("POST", QStringLiteral("/clock"), {{QStringLiteral("advanceSeconds"), 600}}).status,
            200);
        const QJsonArray before = first.api("GET", QStringLiteral("/data/%1/day?start=&end=").arg(id), t.id)
                                      .json()
                                      .value(QStringLiteral("data"))
                                      .toArray();
        QVERIFY(before.size() >= 10);
        QFile ca(first.address(QStringLiteral("ca")));
        QVERIFY(ca.open(QIODevice::ReadOnly));
        const QByteArray caPem = ca.readAll();
        ca.close();
        // The first server has to be down before the second opens the same folder.
        first.stop();

        LocalCloudProcess second;
        QVERIFY(second.start(dir));
        QFile ca2(second.address(QStringLiteral("ca")));
        QVERIFY(ca2.open(QIODevice::ReadOnly));
        // With an unchanged certificate, clients that were set up before the restart can still
        // connect.
        QCOMPARE(ca2.readAll(), caPem);
        // The old id token is still good (same key), the password still signs in, the sensor is there.
        const Reply list = second.api("GET", QStringLiteral("/sensors"), t.id);
        QCOMPARE(code(list), 20000);
        QCOMPARE(list.json()
                     .value(QStringLiteral("sensors"))
                     .toObject()
                     .value(id)
                     .toObject()
                     .value(QStringLiteral("name"))
                     .toString(),
                 QStringLiteral("Hall"));
        const Tokens again = second.signIn(QStringLiteral("keepexample.com"), kPassword);
        QVERIFY(!again.id.isEmpty());
        // The clock offset and the readings are the same.
        const QJsonArray after =
            second.api("GET", QStringLiteral("/data/%1/day?start=&end=").arg(id), again.id)
                .json()
                .value(QStringLiteral("data"))
                .toArray();
        // The clock keeps running, so new readings may have been added at the end. Only those from
        // before the restart are compared, one by one from the start of the list.
        QVERIFY(after.size() >= before.size());
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(after[i].toObject(), before[i].toObject());
    }
};

// Runs the tests with a QCoreApplication: sockets and processes need the event loop, but no
// display is needed.
QTEST_GUILESS_MAIN(LocalCloudControl)
#include "tst_localcloud_control.moc"
