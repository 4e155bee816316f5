// The REST pipeline against the local cloud: what arrives there (as it records it) and what the
// caller gets for each outcome the cloud's fault injection produces; the connectivity probe.
#include "CloudTest.h"

#include "records/Json.h"

#include <QElapsedTimer>
#include <QTcpServer>

using namespace Velmora;
using namespace Velmora::Testing;
using namespace Velmora::ViewModel::DataClass;
using CS::AWSHelper;
using API = CS::AWSHelper::API;

// The slots share one seeded account and one sign-in. A slot that signs out or replaces the
// application has to restore both before it ends, since the later ones send requests with these
// tokens.
class CloudPipeline : public QObject {
    Q_OBJECT
    CloudFixture f;
    QStringList sensors;
    // The id token of the latest sign-in, compared with the Authorization header and searched for
    // in the diagnostics. It is stale after a new sign-in unless signIn() made it.
    QString idToken;

    // Declared outside the private slots, so Qt Test does not run it as a test. A failed check in
    // here returns from this helper only, not from the slot that called it.
    void signIn()
    {
        const auto signedIn =
            Await(AWSHelper::SignInUser(QStringLiteral("pipeexample.com"), QString(), kPassword));
        QVERIFY2(!signedIn.Failed(), qPrintable(signedIn.ErrorText()));
        idToken = AWSHelper::Tokens()->id_token();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.Start());
        f.Seed(QStringLiteral("pipe@example.com"), 2, &sensors);
        QCOMPARE(sensors.size(), 2);
        f.NewProcess();
        signIn();
    }
    // Empties the record before each slot and each data row, so the counts and indexes below cover
    // just the requests of that run.
    void init() { f.ClearRequests(); }
    // The time scale is global; without the reset a shortened limit would carry over into the next
    // slot.
    void cleanup()
    {
        f.ClearFaults();
        Kit::Timing::SetScale(1.0);
    }

    void nobodySignedInSendsNoAuthorization()
    {
        const auto tokens = AWSHelper::Tokens();
        AWSHelper::SetTokens(nullptr);
        const auto app = Await(API::GetLatestAppVersion());
        const auto list = Await(API::GetSensors());
        // Put back before the first check: a failing check returns from the slot, and the later
        // slots would then run signed out.
        AWSHelper::SetTokens(tokens);
        QVERIFY2(!app.Failed(), qPrintable(app.ErrorText()));
        QCOMPARE((*app.value)->errorCode, 20000);
        // The refusal of the cloud is read like any reply: its own code, no error.
        QVERIFY2(!list.Failed(), qPrintable(list.ErrorText()));
        QCOMPARE((*list.value)->errorCode, 40100);
        const auto recorded = f.Requests();
        QCOMPARE(recorded.size(), 2);
        for (const Recorded& r : recorded)
            QVERIFY(r.header(QStringLiteral("Authorization")).isNull());
    }

    // Paths, queries, bodies and headers exactly as the cloud receives them.
    void requestsArriveExactly()
    {
        const QString id = sensors.first();
        // The mode is empty but not null, while the dates of the next call are null. Both arrive
        // as a key with nothing after the equals sign.
        const auto now = Await(API::GetSensorDataNow(id, QString("")));
        const auto day = Await(API::GetSensorDataDay(id, QString(), QString()));
        const auto csv = Await(API::GetCsvDataDay(id, QStringLiteral("2026-01-01T00:00:00Z"), QString()));
        // The slash belongs to the id. Encoded as a%2Fb it stays within one path segment; sent
        // bare it would address another path.
        const auto slashed = Await(API::DeleteSensor(QStringLiteral("a/b")));
        const auto update = Await(API::PostUpdateSensor(id, PostUpdateSensorRequest{"mcu", QString("")}));
        // The angle brackets test the escaping in the body, and the fields left unset show that
        // they are written as null and not dropped.
        SensorSettings settings;
        settings.name = QStringLiteral("Wohnzimmer <1>");
        settings.sensorId = id;
        const auto patch = Await(API::PatchSensorSettings(id, PatchSensorSettingsRequest::Parse(settings)));
        // The outcomes differ in their value type, so the loop runs over pointers to their error
        // members.
        for (const auto* failed :
             {&now.error, &day.error, &csv.error, &slashed.error, &update.error, &patch.error})
            QVERIFY(!*failed);
        QCOMPARE((*now.value)->errorCode, 20000);
        QVERIFY((*now.value)->sensor);
        QCOMPARE((*day.value)->errorCode, 20000);
        QVERIFY(!(*day.value)->data->isEmpty());
        // Integer division keeps the leading three digits: 40400 and 40401 both give 404.
        QCOMPARE((*slashed.value)->errorCode / 100, 404); // one segment the cloud does not know
        QCOMPARE((*patch.value)->errorCode, 20000);

        // Each call was awaited before the next was sent, so the indexes follow the order of the
        // calls above.
        const auto r = f.Requests();
        QCOMPARE(r.size(), 6);
        QCOMPARE(r[0].method(), QStringLiteral("GET"));
        QCOMPARE(r[0].target(), "/prod/data/" + id + "/now?mode=");
        QCOMPARE(r[1].target(), "/prod/data/" + id + "/day?start=&end=");
        // The colons of the timestamp arrive as %3A, and the null end date still sends its key.
        QCOMPARE(r[2].target(), "/prod/data/" + id + "/day/csv?start=2026-01-01T00%3A00%3A00Z&end=");
        QCOMPARE(r[3].method(), QStringLiteral("DELETE"));
        QCOMPARE(r[3].target(), QStringLiteral("/prod/sensors/a%2Fb"));
        QCOMPARE(r[4].method(), QStringLiteral("POST"));
        QCOMPARE(r[4].target(), "/prod/sensors/" + id + "/update");
        // Compared as text, so the order of the members counts too, as does the empty fwName being
        // kept.
        QCOMPARE(r[4].body(), QStringLiteral("{\"mode\":\"mcu\",\"fwName\":\"\"}"));
        QCOMPARE(r[5].method(), QStringLiteral("PATCH"));
        const QString patchBody = r[5].body();
        QVERIFY(patchBody.startsWith("{\"name\":\"Wohnzimmer \\u003C1\\u003E\",\"sensorId\":\"" + id + '"'));
        QVERIFY(patchBody.contains(QStringLiteral("\"certificateId\":null")));
        for (const Recorded& x : r) {
            QCOMPARE(x.header(QStringLiteral("Authorization")), idToken); // bare, no scheme word
            const bool hasBody = x.method() == QLatin1String("POST") || x.method() == QLatin1String("PATCH");
            // QCOMPARE treats a null and an empty QString as equal, so requests without a body
            // pass when the header is absent or empty.
            QCOMPARE(x.header(QStringLiteral("Content-Type")),
                     hasBody ? QStringLiteral("application/json; charset=utf-8") : QString());
            QVERIFY(hasBody || x.body().isEmpty());
            // headerNames() lowers the names, so this finds the header in any spelling.
            QVERIFY(!x.headerNames().contains(QStringLiteral("x-api-key")));
        }
    }

    // An empty body goes out as no content at all, whatever the method.
    void emptyBodySendsNoContent()
    {
        const QString empty("");
        const QString path = QStringLiteral("/user/copy");
        // The reply type appears in no argument and cannot be deduced, so it is named explicitly.
        const auto posted = Await(AWSHelper::PostApiRequestAsync<CommonResponse>(path, empty));
        const auto patched = Await(AWSHelper::PatchApiRequestAsync<CommonResponse>(path, empty));
        QVERIFY2(!posted.Failed(), qPrintable(posted.ErrorText()));
        QVERIFY2(!patched.Failed(), qPrintable(patched.ErrorText()));
        const auto r = f.Requests();
        QCOMPARE(r.size(), 2);
        for (const Recorded& x : r) {
            QCOMPARE(x.header(QStringLiteral("Content-Type")), QString());
            QVERIFY(x.body().isEmpty());
            // No length at all and a length of zero both mean that no content was sent.
            QVERIFY(x.header(QStringLiteral("Content-Length")).isNull() ||
                    x.header(QStringLiteral("Content-Length")) == QLatin1String("0"));
        }
    }

    // The outcome table of the pipeline against injected faults.
    void outcomes_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("expect"); // errorCode=N [message=M], JsonError
        QTest::newRow("dropped connection") << QJsonObject{{"kind", "drop"}} << "errorCode=40800";
        // With the limit scaled to one second, a delay of four seconds is a timeout.
        QTest::newRow("silent server")
            << QJsonObject{{"kind", "delay"}, {"delayMs", 4000}} << "errorCode=40800";
        // The body decides, not the HTTP status: the reply's own code comes through a status of
        // 500.
        QTest::newRow("500 with a refusal")
            << QJsonObject{{"kind", "errorCode"}, {"errorCode", 50001}, {"status", 500}} << "errorCode=50001";
        // The reply has no errorCode member, so the field reads 0 while the message is kept.
        QTest::newRow("403 with only a message")
            << QJsonObject{{"kind", "message"}, {"status", 403}, {"message", "Forbidden"}}
            << "errorCode=0 message=Forbidden";
        QTest::newRow("502 with HTML") << QJsonObject{{"kind", "html502"}} << "JsonError";
        QTest::newRow("empty body") << QJsonObject{{"kind", "empty"}} << "JsonError";
        QTest::newRow("cut JSON") << QJsonObject{{"kind", "malformed"}} << "JsonError";
        QTest::newRow("member of the wrong type") << QJsonObject{{"kind", "wrongType"}} << "JsonError";
    }
    void outcomes()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, expect);
        // The row says what goes wrong; the path ties the fault to the route that GetSensors()
        // requests.
        fault.insert("path", "/prod/sensors");
        QVERIFY(f.Fault(fault));
        Kit::Timing::SetScale(0.01); // the 100-second limit is a second here
        DiagnosticCapture diagnostics;
        QElapsedTimer t;
        t.start();
        const auto outcome = Await(API::GetSensors());
        // These rows end in an error and hold no reply, so the slot returns before the
        // dereferences below.
        if (expect == QLatin1String("JsonError")) {
            QVERIFY(outcome.ErrorAs<ViewModel::Json::JsonError>());
            return;
        }
        QVERIFY2(!outcome.Failed(), qPrintable(outcome.ErrorText()));
        const GetSensorsResponse reply = **outcome.value;
        // The part before the first space: "errorCode=0 message=Forbidden" gives "errorCode=0".
        QCOMPARE(QStringLiteral("errorCode=%1").arg(reply.errorCode), expect.section(' ', 0, 0));
        // Splitting the same text at the equals signs gives "errorCode", "0 message" and
        // "Forbidden"; field 2 is the message.
        if (expect.contains(QLatin1String("message=")))
            QCOMPARE(reply.message.value_or(QString()), expect.section('=', 2));
        // No usable answer came, so the pipeline supplies this reply itself: just the code, and
        // one diagnostic line that must not contain the token.
        if (reply.errorCode == 40800) {
            QVERIFY(!reply.sensors && !reply.message);
            QVERIFY(t.elapsed() < 3500); // not the 4 s the server would take
            QCOMPARE(diagnostics.Lines().size(), 1);
            QVERIFY(diagnostics.Lines().first().startsWith(QLatin1String("BaseRequestApiAsync ")));
            QVERIFY(!diagnostics.Lines().first().contains(idToken));
        } else {
            // The cloud did answer, so even a refusal writes no diagnostic line.
            QVERIFY(reply.sensors == std::nullopt);
            QVERIFY(diagnostics.Lines().isEmpty());
        }
    }

    void noConnectionAndUntrustedServer()
    {
        // Listening without a port number lets the system pick a free one. Once the server is
        // closed, a connection to that port is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        const QJsonObject config = f.cloud.appConfig();
        const QJsonObject cases[] = {
            {{"ZEFRAHOST", QStringLiteral("https://127.0.0.1:%1/prod").arg(port)}}, // refused
            {{"TLS_CA_FILE", ""}}, // the local cloud's certificate is not trusted
        };
        for (const QJsonObject& change : cases) {
            QJsonObject c = config;
            for (auto it = change.begin(); it != change.end(); ++it)
                c.insert(it.key(), it.value());
            Kit::Config::Override(c);
            // Follows the override, so that the call below runs on a fresh AWSHelper with the
            // changed configuration.
            CS::AWSHelper::ResetForTests();
            // Created anew in each round, so each case has to produce exactly one line of its own.
            DiagnosticCapture diagnostics;
            const auto outcome = Await(API::GetLatestAppVersion());
            QVERIFY2(!outcome.Failed(), qPrintable(outcome.ErrorText()));
            QCOMPARE((*outcome.value)->errorCode, 40800);
            QCOMPARE(diagnostics.Lines().size(), 1);
        }
        // The working configuration has to be back before the new application loads; signIn() then
        // also renews idToken for later comparisons.
        Kit::Config::Override(config);
        f.NewProcess();
        signIn();
    }

    void probe_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("reachable");
        // An empty object means that probe() injects no fault.
        QTest::newRow("answers") << QJsonObject() << true;
        QTest::newRow("error page") << QJsonObject{{"kind", "html502"}} << false;
        QTest::newRow("dropped") << QJsonObject{{"kind", "drop"}} << false;
        // The probe's limit is one second at this scale, so a delay of three seconds stands for
        // thirty against ten.
        QTest::newRow("silent for longer than 10 s")
            << QJsonObject{{"kind", "delay"}, {"delayMs", 3000}} << false;
    }
    void probe()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(bool, reachable);
        if (!fault.isEmpty()) {
            fault.insert("service", "web");
            fault.insert("path", "/connecttest.txt");
            QVERIFY(f.Fault(fault));
        }
        Kit::Timing::SetScale(0.1); // the probe's 10 s are one here
        DiagnosticCapture diagnostics;
        QElapsedTimer t;
        t.start();
        QCOMPARE(Await(AWSHelper::IsInternetAccess()).Get(), reachable);
        // Lies between the scaled limit of 1 s and the delay of 3 s, so passing shows that the
        // probe gave up by itself.
        QVERIFY(t.elapsed() < 2500);
        QCOMPARE(diagnostics.Lines().size(), reachable ? 0 : 1);
        if (!reachable)
            QVERIFY(diagnostics.Lines().first().startsWith(QLatin1String("Exception/IsInternetAccess =")));
        // The record was emptied before this row, so the entry proves that the probe reached the
        // local cloud, also where it reports false.
        QVERIFY(!f.Requests(QStringLiteral("web")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(CloudPipeline)
#include "tst_cloud_pipeline.moc"
