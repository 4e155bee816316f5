// The REST pipeline and the endpoint operations over the recording network: what goes out
// (method, address, query, body, headers) and what the caller gets back for each kind of reply.
#include "ServicesTest.h"

#include "records/Json.h"

#include <QTest>
#include <functional>

using namespace Velmora;
using namespace Velmora::Testing;
using namespace Velmora::ViewModel::DataClass;
using CS::AWSHelper;
using CS::QueryParams;
using API = CS::AWSHelper::API;

namespace {

// Made only of unreserved characters, so it goes into an address exactly as written and the
// endpoint rows can join it into their targets without escaping.
const QString kSensor = QStringLiteral("zefra-0a1b2c3d4e5f");

// Must end without a slash: endpoints() looks for this text plus '/' at the start of each address,
// and joins its path part to targets that begin with a slash themselves.
QString prefix()
{
    return AWSHelper::ZEFRAHOST();
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data, so the two
// names must stay in step. Each case that sends something builds its own ServicesFixture, so
// recorded requests, tokens and the held clock do not carry over from one case or row to the next.
class TestRestPipeline : public QObject {
    Q_OBJECT
private slots:
    void queryEncoding_data()
    {
        QTest::addColumn<QueryParams>("query");
        QTest::addColumn<QString>("encoded");
        // An empty value still sends its name and the equals sign; the parameter is not dropped.
        QTest::newRow("empty mode") << QueryParams{{"mode", ""}} << "mode=";
        // A null QString encodes just like an empty one, which lets GetSensorDataDay pass missing
        // dates straight through as "start=&end=".
        QTest::newRow("none values") << QueryParams{{"start", QString()}, {"end", QString()}}
                                     << "start=&end=";
        QTest::newRow("date text") << QueryParams{{"start", "2024-05-01T09:30:00"}}
                                   << "start=2024-05-01T09%3A30%3A00";
        QTest::newRow("order kept") << QueryParams{{"z", "1"}, {"a", "2"}} << "z=1&a=2";
        // The blank takes the plus sign, so a real plus has to become %2B or the receiver would
        // read it as a blank: "a b+c" gives "a+b%2Bc".
        QTest::newRow("blank is plus, plus is escaped") << QueryParams{{"q", "a b+c"}} << "q=a+b%2Bc";
        QTest::newRow("unreserved unchanged") << QueryParams{{"k", "Az09-_.~"}} << "k=Az09-_.~";
        // Names are escaped as well as values. Left alone, the name "a&b=c" would split into a
        // parameter "a" and a parameter "b".
        QTest::newRow("delimiters escaped")
            << QueryParams{{"a&b=c", "x/y?z#%"}} << "a%26b%3Dc=x%2Fy%3Fz%23%25";
        // Escaping works on the UTF-8 bytes, not on characters: the first character gives two
        // escapes (C3 A9), the second gives three (E6 9D B1).
        QTest::newRow("UTF-8 bytes, upper-case hex")
            << QueryParams{{"n", QString::fromUtf8("é東")}} << "n=%C3%A9%E6%9D%B1";
        QTest::newRow("nothing") << QueryParams{} << "";
    }
    void queryEncoding()
    {
        QFETCH(QueryParams, query);
        QFETCH(QString, encoded);
        QCOMPARE(AWSHelper::EncodeQuery(query), encoded);
    }

    // Path escaping differs from query escaping in the blank, and has to cover each character that
    // could end the segment: a slash would start a new one, a question mark the query, a hash the
    // fragment.
    void sensorIdIsOnePathSegment_data()
    {
        QTest::addColumn<QString>("sensorId");
        QTest::addColumn<QString>("segment");
        QTest::newRow("usual id") << kSensor << kSensor;
        QTest::newRow("unreserved") << "Az09-_.~"
                                    << "Az09-_.~";
        QTest::newRow("slash") << "a/b"
                               << "a%2Fb";
        QTest::newRow("query and fragment") << "a?mode=x#y"
                                            << "a%3Fmode%3Dx%23y";
        // The dots are unreserved and stay, but with the slash escaped ".." is no longer a segment
        // by itself, so the address cannot climb to a parent path.
        QTest::newRow("dot segments") << "../x"
                                      << "..%2Fx";
        // In a path a plus sign stands for itself, so the form used by EncodeQuery would change
        // the id here.
        QTest::newRow("blank stays %20") << "a b"
                                         << "a%20b";
        // The percent sign is escaped too, so an id that already looks escaped decodes back to
        // "a%2F" and not to "a/".
        QTest::newRow("percent") << "a%2F"
                                 << "a%252F";
    }
    void sensorIdIsOnePathSegment()
    {
        QFETCH(QString, sensorId);
        QFETCH(QString, segment);
        QCOMPARE(AWSHelper::SensorPathSegment(sensorId), segment);
    }

    // The same text is given in several byte encodings and has to come out identical each time,
    // without any leading mark.
    void bodyText_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // The accented letter is what tells the encodings apart: two bytes in UTF-8, one in
        // Latin-1. With plain ASCII the first five rows would pass under either decoding.
        const QString e = QString::fromUtf8("{\"m\":\"é\"}");
        QTest::newRow("no charset: UTF-8") << QByteArray("application/json") << e.toUtf8() << e;
        QTest::newRow("no content type: UTF-8") << QByteArray() << e.toUtf8() << e;
        QTest::newRow("latin-1") << QByteArray("application/json; charset=ISO-8859-1") << e.toLatin1() << e;
        QTest::newRow("quoted charset") << QByteArray("text/plain; charset=\"utf-8\"") << e.toUtf8() << e;
        // The mark at the start of the body outranks the header. Read as Latin-1, these bytes
        // would give three stray characters first and two in place of the accented letter.
        QTest::newRow("UTF-8 mark over a latin-1 charset")
            << QByteArray("application/json; charset=iso-8859-1") << QByteArray("\xEF\xBB\xBF") + e.toUtf8()
            << e;
        QByteArray utf16("\xFF\xFE", 2);
        // The length is given explicitly because the ASCII characters have a zero byte in UTF-16,
        // where a C string would end. Nine characters make 18 bytes, 20 with the mark.
        utf16 += QByteArray(reinterpret_cast<const char*>(e.utf16()), e.size() * 2);
        QTest::newRow("UTF-16 mark") << QByteArray("application/json") << utf16 << e;
    }
    void bodyText()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        CloudKit::HttpResponse reply;
        // The row without a content type sends no header at all, rather than a header with an
        // empty value.
        if (!contentType.isEmpty())
            reply.Headers = {{"Content-Type", contentType}};
        reply.Body = body;
        QCOMPARE(AWSHelper::ReadBodyText(reply), text);
    }

    // What the caller gets for each kind of reply (nobody signed in).
    void outcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("noReply");
        QTest::addColumn<QString>("expect"); // errorCode=N, message, none, JsonError, ReplyTextError
        const QByteArray json = "application/json";
        QTest::newRow("success") << 200 << json << QByteArray(R"({"errorCode":20000,"sensors":{}})") << false
                                 << "errorCode=20000";
        // A lost connection on the API call does not reach the caller as an error; it gets an
        // ordinary reply object with code 40800.
        QTest::newRow("no reply") << 0 << json << QByteArray() << true << "errorCode=40800";
        // The HTTP status does not decide the outcome: the body is parsed at 500 as it is at 200,
        // and its own errorCode is what the caller sees.
        QTest::newRow("500 with a refusal")
            << 500 << json << QByteArray(R"({"errorCode":50001,"message":"x"})") << false
            << "errorCode=50001";
        // A body without errorCode still parses; the code stays 0 and the message is kept.
        QTest::newRow("403 with only a message") << 403 << json << QByteArray(R"({"message":"Forbidden"})")
                                                 << false << "errorCode=0 message=Forbidden";
        QTest::newRow("502 with HTML")
            << 502 << QByteArray("text/html") << QByteArray("<html><body>502 Bad Gateway</body></html>")
            << false << "JsonError";
        // Status 200 does not excuse an empty body: it is not valid JSON and fails just as the
        // HTML page does.
        QTest::newRow("empty body") << 200 << json << QByteArray() << false << "JsonError";
        // A number written as a string is refused, not converted.
        QTest::newRow("member of the wrong type")
            << 200 << json << QByteArray(R"({"errorCode":"20000"})") << false << "JsonError";
        // Unlike an empty body, null is valid JSON: the call succeeds and the optional reply it
        // returns is empty.
        QTest::newRow("the text null") << 200 << json << QByteArray("null") << false << "none";
        // The body itself would be readable; the character set name alone makes this fail, with an
        // error type separate from JsonError.
        QTest::newRow("unknown character set") << 200 << QByteArray("application/json; charset=x-klingon")
                                               << QByteArray("{}") << false << "ReplyTextError";
    }
    void outcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, noReply);
        QFETCH(QString, expect);
        ServicesFixture f;
        // The body comes before the content type here, the reverse of the column order. Both are
        // QByteArray, so swapping them would still compile.
        CannedReply canned{status, body, contentType, noReply};
        f.network->On("GET", "/sensors", canned);
        DiagnosticCapture diagnostics;
        const auto outcome = Await(API::GetSensors());
        if (expect == QLatin1String("JsonError")) {
            QVERIFY(outcome.ErrorAs<ViewModel::Json::JsonError>());
        } else if (expect == QLatin1String("ReplyTextError")) {
            QVERIFY(outcome.ErrorAs<CS::ReplyTextError>());
        } else if (expect == QLatin1String("none")) {
            QVERIFY2(!outcome.Failed(), qPrintable(outcome.ErrorText()));
            // There are two layers: outcome.value holds what the task returned, and that is itself
            // optional. One dereference tests whether there is a reply, two reach it.
            QVERIFY(!*outcome.value);
        } else {
            QVERIFY2(!outcome.Failed(), qPrintable(outcome.ErrorText()));
            const GetSensorsResponse reply = **outcome.value;
            // The expected text is cut at its first blank, and the message is what follows the
            // second equals sign: "errorCode=0 message=Forbidden" gives "errorCode=0" and
            // "Forbidden".
            QCOMPARE(QStringLiteral("errorCode=%1").arg(reply.errorCode), expect.section(' ', 0, 0));
            if (expect.contains(QLatin1String("message=")))
                QCOMPARE(reply.message.value_or(QString()), expect.section('=', 2));
            if (noReply) {
                // The substitute carries nothing but its code.
                QCOMPARE(reply, (GetSensorsResponse{40800, std::nullopt, std::nullopt}));
                QVERIFY(!reply.IsSuccess());
            }
        }
        const QStringList lines = diagnostics.Lines();
        // Only a missing reply writes a diagnostic line. Refusals and unreadable bodies are
        // reported to the caller alone.
        QCOMPARE(lines.size(), noReply ? 1 : 0);
        if (noReply)
            QVERIFY2(lines.first().startsWith(QLatin1String("BaseRequestApiAsync ")),
                     qPrintable(lines.first()));
        // Exactly one request in each row: a failed call is not repeated, and with nobody signed
        // in no token request goes before it.
        QCOMPARE(f.network->Requests().size(), 1);
    }

    // Every endpoint: method, path with query, body and content type, exactly.
    void endpoints()
    {
        struct Row {
            const char* name;
            // Kept as a function so that the request is made inside the loop, after the record has
            // been cleared. The lambdas capture locals by reference, so the rows must not outlive
            // this method.
            std::function<QCoro::Task<>()> call;
            QByteArray method;
            QString target; // after the API base
            QByteArray body;
        };
        SensorSettings settings;
        settings.name = QStringLiteral("Living");
        settings.sensorId = kSensor;
        settings.certificateId = QStringLiteral("cert-1");
        settings.interval = 1;
        // The values follow the member order of postBody: the nullopt is snsEndpointArn, and the
        // closing 1, 5, 1 are interval, times and state.
        const PostSensorSettingsRequest post{QStringLiteral("Kitchen"),
                                             kSensor,
                                             QStringLiteral("0a1b2c3d4e5f"),
                                             std::nullopt,
                                             QStringLiteral("cert-1"),
                                             1,
                                             5,
                                             1};
        const PostAddMailAddressRequest mails{
            QList<mailInfo>{mailInfo{QStringLiteral("a@example.com"), std::nullopt, false}}};
        // Bodies are compared byte for byte, so member order counts, and a member without a value
        // is written as null instead of being left out.
        const QByteArray postBody =
            R"({"name":"Kitchen","sensorId":"zefra-0a1b2c3d4e5f","mac":"0a1b2c3d4e5f",)"
            R"("snsEndpointArn":null,"certificateId":"cert-1","interval":1,"times":5,"state":1})";
        // certificateId is null although settings holds "cert-1": Parse does not carry it into the
        // patch. The members that settings leaves unset go out as 0 or false.
        const QByteArray patchBody =
            R"({"name":"Living","sensorId":"zefra-0a1b2c3d4e5f","snsEndpointArn":null,"certificateId":null,)"
            R"("interval":1,"times":0,"state":0,"notify_temp":0,"notify_temp_time":0,"notify_temp_on":false,)"
            R"("notify_co2":0,"notify_co2_time":0,"notify_co2_on":false})";
        const QByteArray mailsBody =
            R"({"mailingList":[{"mailAddress":"a@example.com","approval":null,"admin":false}]})";
        // Gives tasks of different result types one common type for Row. The task is taken by
        // value, so it lives in the coroutine until awaited; its result is dropped, but an
        // exception still passes through to the outcome.
        const auto discard = [](auto task) -> QCoro::Task<> { co_await std::move(task); };
        const QList<Row> rows = {
            {"GetSensors", [&] { return discard(API::GetSensors()); }, "GET", "/sensors", {}},
            {"PostSensorSettings", [&] { return discard(API::PostSensorSettings(post)); }, "POST", "/sensors",
             postBody},
            {"PatchSensorSettings",
             [&] {
                 // The id in the path comes from the first argument, the one in the body from
                 // settings.
                 return discard(
                     API::PatchSensorSettings(kSensor, PatchSensorSettingsRequest::Parse(settings)));
             },
             "PATCH", "/sensors/" + kSensor, patchBody},
            {"DeleteSensor",
             [&] { return discard(API::DeleteSensor(kSensor)); },
             "DELETE",
             "/sensors/" + kSensor,
             {}},
            {"PostUpdateSensor",
             [&] {
                 // The empty, non-null fwName is written as an empty string, not as null.
                 return discard(API::PostUpdateSensor(
                     kSensor, PostUpdateSensorRequest{QStringLiteral("mcu"), QString("")}));
             },
             "POST", "/sensors/" + kSensor + "/update", R"({"mode":"mcu","fwName":""})"},
            {"GetCert",
             [&] { return discard(API::GetCert(QStringLiteral("0A1B2C3D4E5F"))); },
             "GET",
             "/sensors/cert?mac=0A1B2C3D4E5F",
             {}},
            {"GetSensorDataNow",
             [&] { return discard(API::GetSensorDataNow(kSensor, QString(""))); },
             "GET",
             "/data/" + kSensor + "/now?mode=",
             {}},
            {"GetSensorDataDay",
             [&] {
                 // The colons of the start time are escaped, and the null end date still sends
                 // "end=".
                 return discard(
                     API::GetSensorDataDay(kSensor, QStringLiteral("2024-05-01T09:30:00"), QString()));
             },
             "GET",
             "/data/" + kSensor + "/day?start=2024-05-01T09%3A30%3A00&end=",
             {}},
            {"GetSensorDataDay without dates",
             [&] { return discard(API::GetSensorDataDay(kSensor, QString(), QString())); },
             "GET",
             "/data/" + kSensor + "/day?start=&end=",
             {}},
            {"GetCsvDataDay",
             [&] {
                 return discard(API::GetCsvDataDay(kSensor, QStringLiteral("2024-05-01T00:00:00Z"),
                                                   QStringLiteral("2024-05-03T00:00:00Z")));
             },
             "GET",
             "/data/" + kSensor + "/day/csv?start=2024-05-01T00%3A00%3A00Z&end=2024-05-03T00%3A00%3A00Z",
             {}},
            {"GetLatestFwVersion",
             [&] {
                 // The request object of this GET travels in the query as "model=zefra", so no
                 // body and no content type are expected.
                 return discard(API::GetLatestFwVersion(GetLatestFwVersionRequest{QStringLiteral("zefra")}));
             },
             "GET",
             "/version/sensors?model=zefra",
             {}},
            {"GetFwVersion",
             [&] { return discard(API::GetFwVersion(kSensor)); },
             "GET",
             "/version/sensors/" + kSensor,
             {}},
            {"GetFwUpdateText",
             [&] { return discard(API::GetFwUpdateText(QStringLiteral("1.2.0"))); },
             "GET",
             "/version/sensors/text?ver=1.2.0",
             {}},
            {"GetLatestAppVersion",
             [&] { return discard(API::GetLatestAppVersion()); },
             "GET",
             "/version/app",
             {}},
            {"GetMailAddressUser",
             [&] { return discard(API::GetMailAddressUser()); },
             "GET",
             "/user/mailingList",
             {}},
            {"PostAddMailAddressUser", [&] { return discard(API::PostAddMailAddressUser(mails)); }, "POST",
             "/user/mailingList", mailsBody},
            {"DeleteMailAddressUser",
             [&] { return discard(API::DeleteMailAddressUser()); },
             "DELETE",
             "/user/mailingList",
             {}},
            {"PostConfirmMailAddressUser",
             [&] {
                 // Confirmation sends plain address strings under "mailAddress", whereas adding
                 // sends objects under "mailingList".
                 return discard(API::PostConfirmMailAddressUser(
                     PostConfirmMailAddressRequest{QList<QString>{QStringLiteral("a@example.com")}}));
             },
             "POST", "/user/mailingList/confirmation", R"({"mailAddress":["a@example.com"]})"},
            {"GetMailAddressSensor",
             [&] { return discard(API::GetMailAddressSensor(kSensor)); },
             "GET",
             "/sensors/" + kSensor + "/mailingList",
             {}},
            {"PostAddMailAddressSensor",
             [&] { return discard(API::PostAddMailAddressSensor(kSensor, mails)); }, "POST",
             "/sensors/" + kSensor + "/mailingList", mailsBody},
            {"DeleteMailAddressSensor",
             [&] { return discard(API::DeleteMailAddressSensor(kSensor)); },
             "DELETE",
             "/sensors/" + kSensor + "/mailingList",
             {}},
            {"PostMoveUser",
             [&] {
                 return discard(
                     API::PostMoveUser(PostMoveUserRequest{QStringLiteral("a"), QStringLiteral("b")}));
             },
             "POST", "/user/change", R"({"oldUser":"a","newUser":"b"})"},
            {"PostCopyUser",
             [&] {
                 // Same body as the move; only the path differs. With nullopt instead of a
                 // request, as in the next row, the body is the text null, which counts as a body
                 // and so brings a content type.
                 return discard(
                     API::PostCopyUser(PostCopyUserRequest{QStringLiteral("a"), QStringLiteral("b")}));
             },
             "POST", "/user/copy", R"({"oldUser":"a","newUser":"b"})"},
            {"PostCopyUser with no request", [&] { return discard(API::PostCopyUser(std::nullopt)); }, "POST",
             "/user/copy", "null"},
        };
        ServicesFixture f;
        // Answers any address with a minimal success, because these rows examine only what was
        // sent.
        f.network->SetFallback(CannedReply::Json({{"errorCode", 20000}}));
        const QByteArray base = QUrl(prefix()).path().toUtf8();
        for (const Row& row : rows) {
            // Without this, the count of one and first() below would speak of earlier rows too.
            f.network->Clear();
            const auto outcome = Await(row.call());
            QVERIFY2(!outcome.Failed(), row.name);
            QVERIFY2(f.network->Requests().size() == 1, row.name);
            const CloudKit::HttpRequest& sent = f.network->Requests().first();
            // The added slash matters: without it an address whose first path segment merely
            // begins like the base would pass as well.
            QVERIFY2(sent.Url.toString(QUrl::FullyEncoded).startsWith(prefix() + '/'), row.name);
            QCOMPARE(sent.Method, row.method);
            QCOMPARE(RecordingNetwork::Target(sent), base + row.target.toUtf8());
            QCOMPARE(sent.Body, row.body);
            QCOMPARE(RecordingNetwork::Header(sent, "Content-Type"),
                     row.body.isEmpty() ? QByteArray() : QByteArray("application/json; charset=utf-8"));
            QVERIFY2(RecordingNetwork::Header(sent, "Authorization").isNull(), row.name); // nobody signed in
            // The exact count catches any header that the two checks above do not name.
            QVERIFY2(sent.Headers.size() == (row.body.isEmpty() ? 0 : 1), row.name);
        }
    }

    // A sensor id never reshapes the address; an empty one sends nothing.
    void sensorIdsInPaths()
    {
        ServicesFixture f;
        f.network->SetFallback(CannedReply::Json({{"errorCode", 20000}}));
        // The slash, the question mark and the equals sign are all escaped, so the whole id stays
        // in the last segment and no query begins.
        QVERIFY(!Await(API::DeleteSensor(QStringLiteral("a/b?x=1"))).Failed());
        QCOMPARE(RecordingNetwork::Target(f.network->Requests().last()),
                 QByteArray("/prod/sensors/a%2Fb%3Fx%3D1"));
        QVERIFY(f.network->Requests().last().Url.query().isEmpty());

        // Drops the request made above, so that the final check covers the refused calls alone.
        f.network->Clear();
        // Null and empty ids are mixed on purpose, as both must be refused. Only operations
        // returning CommonResponse fit this list; the other three are called one by one below.
        const QList<std::function<QCoro::Task<std::optional<CommonResponse>>()>> empties = {
            [] { return API::DeleteSensor(QString()); },
            [] { return API::PatchSensorSettings(QString(""), PatchSensorSettingsRequest{}); },
            [] { return API::PostUpdateSensor(QString(), PostUpdateSensorRequest{}); },
            [] { return API::DeleteMailAddressSensor(QString("")); },
        };
        for (const auto& call : empties) {
            const auto outcome = Await(call());
            // The refusal arrives through the awaited task. Thrown while call() was still creating
            // the task, it would escape this case instead of landing in the outcome.
            QVERIFY(outcome.ErrorAs<std::invalid_argument>());
            QVERIFY(outcome.ErrorText().contains(QLatin1String("sensor id")));
        }
        QVERIFY(Await(API::GetSensorDataNow(QString(), QString(""))).ErrorAs<std::invalid_argument>());
        QVERIFY(
            Await(API::GetSensorDataDay(QString(""), QString(), QString())).ErrorAs<std::invalid_argument>());
        QVERIFY(Await(API::GetFwVersion(QString())).ErrorAs<std::invalid_argument>());
        QVERIFY(f.network->Requests().isEmpty());
    }

    void emptyBodyAndEmptyQueryAddNothing()
    {
        ServicesFixture f;
        f.network->SetFallback(CannedReply::Json({{"errorCode", 20000}}));
        // An empty string means no body, unlike PostCopyUser(std::nullopt), which sends the text
        // null.
        QVERIFY(
            !Await(AWSHelper::PostApiRequestAsync<CommonResponse>(QStringLiteral("/user/copy"), QString("")))
                 .Failed());
        QVERIFY(!Await(AWSHelper::GetApiRequestAsync<CommonResponse>(QStringLiteral("/version/app"),
                                                                     QueryParams{}))
                     .Failed());
        const auto& sent = f.network->Requests();
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent[0].Body.isEmpty());
        QVERIFY(RecordingNetwork::Header(sent[0], "Content-Type").isNull());
        // No question mark is left behind when there are no parameters.
        QCOMPARE(RecordingNetwork::Target(sent[1]), QByteArray("/prod/version/app"));
    }

    // Signed in: the token check runs first, and the id token goes out bare.
    void tokenCheck_data()
    {
        QTest::addColumn<qint64>("idExp");     // 0: no claim
        QTest::addColumn<qint64>("accessExp"); // 0: no claim
        QTest::addColumn<bool>("renews");
        QTest::newRow("both valid for an hour") << kNow + 3600 << kNow + 3600 << false;
        // Together with the next row this fixes the limit: a token with less than 120 seconds left
        // is renewed, one with exactly 120 is still used.
        QTest::newRow("id token at now + 119") << kNow + 119 << kNow + 3600 << true;
        QTest::newRow("id token at now + 120") << kNow + 120 << kNow + 3600 << false;
        // Either token can trigger the renewal: the id token has an hour left here, but the access
        // token has only 100 seconds.
        QTest::newRow("access token at now + 100") << kNow + 3600 << kNow + 100 << true;
        QTest::newRow("access token at now + 120") << kNow + 3600 << kNow + 120 << false;
        QTest::newRow("long expired") << kNow - 86400 << kNow - 86400 << true;
        // A token without the claim counts as not expiring, so nothing is renewed.
        QTest::newRow("no exp claims") << qint64(0) << qint64(0) << false;
    }
    void tokenCheck()
    {
        QFETCH(qint64, idExp);
        QFETCH(qint64, accessExp);
        QFETCH(bool, renews);
        ServicesFixture f;
        const auto at = [](qint64 exp) { return exp ? std::optional<qint64>(exp) : std::nullopt; };
        const auto tokens = f.SignIn(at(idExp), at(accessExp));
        const QString oldId = tokens->id_token();
        const QString oldRefresh = tokens->refresh_token();
        // Set up in every row, so that an unneeded renewal shows in the request count below. The
        // answer holds no refresh token, which is why the old one must survive.
        f.network->On("POST", "/oauth2/token", f.RenewedTokens());
        f.network->On("GET", "/sensors", CannedReply::Json({{"errorCode", 20000}}));
        const auto outcome = Await(API::GetSensors());
        QVERIFY2(!outcome.Failed(), qPrintable(outcome.ErrorText()));
        QCOMPARE(f.network->RequestsTo("/oauth2/token").size(), renews ? 1 : 0);
        const auto api = f.network->RequestsTo("/sensors");
        QCOMPARE(api.size(), 1);
        const QString sent = QString::fromLatin1(RecordingNetwork::Header(api.first(), "Authorization"));
        QCOMPARE(sent, AWSHelper::Tokens()->id_token());
        // Telling the tokens apart works even when both expire at the same second, because the
        // fixture puts a new serial number into each token.
        QCOMPARE(sent == oldId, !renews);
        // The object the check ran on follows the renewal; the refresh token stays.
        QCOMPARE(tokens->id_token(), sent);
        QCOMPARE(AWSHelper::Tokens()->refresh_token(), oldRefresh);
    }

    void failedRenewalSendsNothing()
    {
        ServicesFixture f;
        // Ten seconds are below the 120-second limit, so the call has to renew before it may ask
        // for the sensors.
        f.SignIn(kNow + 10);
        f.network->On("POST", "/oauth2/token", CannedReply::Json({{"error", "invalid_grant"}}, 400), 1);
        const auto outcome = Await(API::GetSensors());
        const auto refused = outcome.ErrorAs<CS::TokenRefusedError>();
        QVERIFY(refused);
        QCOMPARE(refused->ErrorCode(), QStringLiteral("invalid_grant"));
        QVERIFY(f.network->RequestsTo("/sensors").isEmpty());

        f.network->On("POST", "/oauth2/token", CannedReply::NoReply());
        // The old sign-in is still in place after the refusal, so this call tries to renew again.
        // A missing reply from the token endpoint reaches the caller as an error, not as the 40800
        // substitute used for API calls.
        QVERIFY(Await(API::GetSensors()).ErrorAs<CloudKit::HttpRequestError>());
        QVERIFY(f.network->RequestsTo("/sensors").isEmpty());
    }
};

// Runs the cases under a QCoreApplication, without a GUI. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRestPipeline)
#include "tst_restpipeline.moc"
