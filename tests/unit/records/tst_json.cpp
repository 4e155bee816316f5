// Reading replies and writing requests: tables of JSON texts and the records or failures they give.
#include "records/DataClass.h"
#include "records/JsonAsync.h"

#include "ZoneMain.h"
#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <QTimer>
#include <bit>
#include <charconv>
#include <functional>

using namespace Velmora::ViewModel;
using namespace Velmora::ViewModel::DataClass;
using Json::JsonError;

namespace {

// Reads the text as the named record and writes the result back: the canonical form shows every
// member with its value, none as null. "none" when the text was null.
QString ReadBack(const QString& record, const QString& text)
{
    // The table is built on the first call, with one entry for each record in
    // VELMORA_DATACLASS_RECORDS. The macro turns the type name into the key, so the "record"
    // column of the test tables must spell the type exactly. Each entry hides its record type
    // behind the same text-to-text signature, which lets one test function serve them all.
    static const QHash<QString, std::function<QString(const QString&)>> readers = {
#define VELMORA_READER(R)                                                                                    \
    {QStringLiteral(#R), [](const QString& t) {                                                              \
         const auto value = Json::Read<R>(t);                                                                \
         return value ? Json::Write(*value) : QStringLiteral("none");                                        \
     }},
        VELMORA_DATACLASS_RECORDS(VELMORA_READER)
#undef VELMORA_READER
    };
    const auto it = readers.find(record);
    // An unknown name is a slip in a test table, not a result to compare, so it ends the whole run
    // instead of failing one row.
    if (it == readers.end())
        qFatal("no reader for %s", qPrintable(record));
    // A JsonError from the reader passes through here uncaught; readRejects depends on that.
    return it.value()(text);
}

// Gives the openings followed by as many closings: "[", "]" and 3 make "[[[]]]", so the depth is
// the number of arrays and the innermost one is empty. Whatever the caller wraps around the result
// adds further levels.
QString Nested(const QString& open, const QString& close, int depth)
{
    return open.repeated(depth) + close.repeated(depth);
}

// The canonical form of a CommonResponse into which no member was read.
const QString kCommonDefaults = QStringLiteral(R"({"errorCode":0,"message":null,"sensorId":null})");

// The canonical form of one sensor's settings in which the members not passed keep their defaults.
// The name goes in as raw JSON, so the caller passes either null or a text with its own quotes,
// while the id gets its quotes here. Name and id are filled in first and the numbers afterwards,
// each taking the lowest marker left, so neither text may contain a marker such as %3.
QString SettingsJson(const QString& name, const QString& id, int interval, qint64 registered)
{
    return QStringLiteral(
               R"({"name":%1,"sensorId":"%2","snsEndpointArn":null,"certificateId":null,"interval":%3,)"
               R"("times":0,"state":0,"registered":%4,"notify_temp":0,"notify_temp_time":0,)"
               R"("notify_temp_on":false,"notify_co2":0,"notify_co2_time":0,"notify_co2_on":false,)"
               R"("firmwareVersion":null,"firmwareVersionTime":0,"doesNeedfirmwareUpdate":false,"isFirmUp":false})")
        .arg(name, id)
        .arg(interval)
        .arg(registered);
}

// QVERIFY and QCOMPARE for coroutines (they end the coroutine instead of returning).
#define CO_VERIFY(statement)                                                                                 \
    do {                                                                                                     \
        if (!QTest::qVerify(static_cast<bool>(statement), #statement, "", __FILE__, __LINE__))               \
            co_return;                                                                                       \
    } while (false)
// The description is an ordinary function argument, so it is evaluated on success as well; it must
// not rely on the statement having failed.
#define CO_VERIFY2(statement, description)                                                                   \
    do {                                                                                                     \
        if (!QTest::qVerify(static_cast<bool>(statement), #statement, description, __FILE__, __LINE__))      \
            co_return;                                                                                       \
    } while (false)
// On a mismatch only the coroutine ends; the test function that started it carries on after Run.
// Both sides must be of a type pair that qCompare accepts, hence casts such as qsizetype(readings)
// at the call.
#define CO_COMPARE(actual, expected)                                                                         \
    do {                                                                                                     \
        if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__))                      \
            co_return;                                                                                       \
    } while (false)

// Runs a coroutine to its end; the coroutine catches its own errors.
void Run(QCoro::Task<> task)
{
    // Waiting this way keeps the thread's event loop turning. A plain blocking wait would stop
    // results of the pool from being delivered to the very thread that waits for them.
    QCoro::waitFor(std::move(task));
}

// A bindable record of the test: remembers on which thread its setter ran.
class Probe : public QObject {
    Q_OBJECT
public:
    int value() const { return value_; }
    // The reader reaches this through Members(), so the thread noted is the one on which the JSON
    // was turned into objects.
    void setValue(int v)
    {
        value_ = v;
        setterThread = QThread::currentThread();
    }
    // Null until the setter has run. A test must check for that first, since null also differs
    // from the main thread.
    QThread* setterThread = nullptr;
    // Names the getter and setter instead of the data member, so reading a value goes through
    // setValue and leaves its trace in setterThread.
    static constexpr auto Members()
    {
        return std::tuple{Json::Property("value", &Probe::value, &Probe::setValue)};
    }

private:
    int value_ = 0;
};

// Holds the probe through a shared pointer inside a plain record, so that the object sits below
// the top level of what is read.
struct ProbeReply {
    std::shared_ptr<Probe> probe;
    static constexpr auto Members() { return std::tuple{Json::Field("probe", &ProbeReply::probe)}; }
};

} // namespace

// QtTest calls the private slots in the order of their declaration. A slot with a partner ending
// in _data runs once for each row the partner adds, and QFETCH finds the columns by name, so
// column names and types must agree between the two.
class JsonTest : public QObject {
    Q_OBJECT

private slots:
    void readAccepts_data();
    void readAccepts();
    void readRejects_data();
    void readRejects();
    void successFollowsErrorCode();
    void japaneseNameReadsBackUnchanged();
    void nowReplyReading();
    void dayReplyKeepsReadingsInOrder();
    void numbersReadAsTheirNearestDouble_data();
    void numbersReadAsTheirNearestDouble();
    void writeRequests_data();
    void writeRequests();
    void writeRejectsLoneSurrogate();
    void parseLeavesCertificateIdNone();
    void asyncReadRunsOnPoolAndHandsObjectsToCaller();
    void asyncFailuresReachTheCaller();
    void asyncWriteGivesBody();
    void asyncPathKeepsHeapTexts();
    void asyncResultGoesWhenTheCallerLetsGo();
    void asyncReadFromAThreadOfItsOwn();
};

// Each row gives a text and the canonical form expected after reading and writing it back. Since
// that form shows every member, a row also proves that the members it doesn't mention kept their
// defaults.
void JsonTest::readAccepts_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");

    QTest::newRow("{} gives defaults") << "CommonResponse"
                                       << "{}" << kCommonDefaults;
    // The white space around the literal is part of the case: it must be skipped before the text
    // is recognised as null.
    QTest::newRow("null gives none") << "CommonResponse"
                                     << " null "
                                     << "none";
    // An empty text and a missing one stay apart: "" comes back as "", whereas an absent message
    // comes back as null.
    QTest::newRow("empty text is not none") << "CommonResponse"
                                            << R"({"errorCode":20000,"message":"","sensorId":null})"
                                            << R"({"errorCode":20000,"message":"","sensorId":null})";
    // Names match by exact case. Were case ignored, ErrorCode would set errorCode to 20000 and the
    // defaults expected here would not appear.
    QTest::newRow("names differing in case are skipped")
        << "CommonResponse"
        << R"({"ErrorCode":20000,"errorcode":1,"Message":"x","SENSORID":"s"})" << kCommonDefaults;
    // The skipped values hold nested brackets, an exponent and an escape, and errorCode stands
    // between two unknown members. It is read correctly only if skipping stops exactly at the end
    // of each value.
    QTest::newRow("unknown members of every kind are skipped")
        << "CommonResponse"
        << R"({"extra":{"a":[1,-2.5e-3,{"b":null}],"c":"\u0041"},"IsSuccess":false,"errorCode":40800,"z":true})"
        << R"({"errorCode":40800,"message":null,"sensorId":null})";
    QTest::newRow("members in any order") << "CommonResponse"
                                          << R"({"sensorId":"s1","message":"ok","errorCode":20000})"
                                          << R"({"errorCode":20000,"message":"ok","sensorId":"s1"})";
    // The second value overwrites the first, 1 and then 2 giving 2; a repeated name is not an
    // error.
    QTest::newRow("the last of two equal names wins") << "CommonResponse"
                                                      << R"({"errorCode":1,"errorCode":2})"
                                                      << R"({"errorCode":2,"message":null,"sensorId":null})";
    QTest::newRow("an escaped member name matches")
        << "CommonResponse"
        << R"({"error\u0043ode":20000})"
        << R"({"errorCode":20000,"message":null,"sensorId":null})";
    // This is an ordinary literal, not a raw one, so the reader meets real carriage returns, line
    // feeds and tabs.
    QTest::newRow("white space between every token")
        << "CommonResponse"
        << " \r\n\t{ \"errorCode\" :\n 5 ,\t\"message\" : \"m\" } \n"
        << R"({"errorCode":5,"message":"m","sensorId":null})";
    // Both limits themselves are valid; readRejects tries the values one step beyond them. An
    // integer has no negative zero, so -0 is accepted and written as 0.
    QTest::newRow("32-bit limits and minus zero")
        << "GetLatestFwVersionResponse"
        << R"({"errorCode":-0,"versionTime":2147483647,"required":-2147483648})"
        << R"({"errorCode":0,"message":null,"version":null,"versionTime":2147483647,"required":-2147483648})";
    QTest::newRow("string escapes")
        << "CommonResponse"
        << R"({"message":"q\"b\\s\/\b\f\n\r\t\u00e9\uD83D\uDE00"})"
        << R"({"errorCode":0,"message":"q\u0022b\\s/\b\f\n\r\t\u00E9\uD83D\uDE00","sensorId":null})";
    // B0 stands before A1, so a container sorted by key would fail this row. The largest 64-bit
    // value is not exact as a double, so the row also fails if integers pass through floating
    // point on their way.
    QTest::newRow("sensors keyed by id, in the object's order")
        << "GetSensorsResponse"
        << R"({"errorCode":20000,"sensors":{"B0":{"sensorId":"B0","name":"kitchen","interval":5,"registered":1714550400123},)"
           R"("A1":{"sensorId":"A1","name":null,"registered":9223372036854775807}}})"
        << QStringLiteral(R"({"errorCode":20000,"message":null,"sensors":{"B0":%1,"A1":%2}})")
               .arg(SettingsJson("\"kitchen\"", "B0", 5, 1714550400123),
                    SettingsJson("null", "A1", 0, std::numeric_limits<qint64>::max()));
    // B0 comes with interval 1 and later with 3. The later entry replaces the value but does not
    // move the key, so the result is B0 with 3 and then A1 with 2.
    QTest::newRow("a repeated sensor id keeps its first place and its last value")
        << "GetSensorsResponse"
        << R"({"sensors":{"B0":{"sensorId":"B0","interval":1},"A1":{"sensorId":"A1","interval":2},)"
           R"("B0":{"sensorId":"B0","interval":3}}})"
        << QStringLiteral(R"({"errorCode":0,"message":null,"sensors":{"B0":%1,"A1":%2}})")
               .arg(SettingsJson("null", "B0", 3, 0), SettingsJson("null", "A1", 2, 0));
    // An empty object and null must stay distinct: this row gives an existing dictionary without
    // entries, the next one no dictionary at all.
    QTest::newRow("sensors empty object gives empty dictionary")
        << "GetSensorsResponse"
        << R"({"sensors":{}})"
        << R"({"errorCode":0,"message":null,"sensors":{}})";
    QTest::newRow("sensors null gives none") << "GetSensorsResponse"
                                             << R"({"sensors":null})"
                                             << R"({"errorCode":0,"message":null,"sensors":null})";
    // The second address leaves out approval and admin, so defaults are also filled in for records
    // deep inside lists, and an empty list stays an empty list.
    QTest::newRow("mailing lists nest")
        << "GetMailAddressResponse"
        << R"({"errorCode":20000,"listSensor":[{"sensorId":"A1","mailingList":[{"mailAddress":"a@example.com","approval":"approved","admin":true},{"mailAddress":"b@example.com"}]},{"sensorId":"B0","mailingList":[]}]})"
        << R"({"errorCode":20000,"message":null,"listSensor":[{"sensorId":"A1","mailingList":[{"mailAddress":"a@example.com","approval":"approved","admin":true},{"mailAddress":"b@example.com","approval":null,"admin":false}]},{"sensorId":"B0","mailingList":[]}]})";
    QTest::newRow("csv day list")
        << "GetCsvDataDayResponse"
        << R"({"errorCode":20000,"bucket":"day-files","urlList":[{"CsvDay":"A1/2024-05-01.csv","datetime":"2024-05-01"}]})"
        << R"({"errorCode":20000,"message":null,"sensorId":null,"bucket":"day-files","urlList":[{"CsvDay":"A1/2024-05-01.csv","datetime":"2024-05-01"}]})";
    // Here the member is a text, while GetLatestFwVersionResponse reads a member of the same name
    // as an integer. The type belongs to the record, not to the name.
    QTest::newRow("app version required is a text")
        << "GetLatestAppVersionResponse"
        << R"({"os":"linux","version":"1.2.0","required":"1"})"
        << R"({"errorCode":0,"message":null,"os":"linux","version":"1.2.0","required":"1"})";
    // The output follows the record's own member order, in which version precedes errorCode, and
    // not the order of the input.
    QTest::newRow("firmware version comes first")
        << "GetFwVersionResponse"
        << R"({"errorCode":20000,"versionTime":1714550400,"version":"2.0.3"})"
        << R"({"version":"2.0.3","errorCode":20000,"message":null,"versionTime":1714550400})";
    // Characters outside ASCII may arrive unescaped but are written as escapes, so the two texts
    // differ although the value is the same.
    QTest::newRow("raw Japanese text") << "CommonResponse" << QStringLiteral("{\"message\":\"会議室\"}")
                                       << R"({"errorCode":0,"message":"\u4F1A\u8B70\u5BA4","sensorId":null})";
    // The outer object is one level and the 63 arrays make up the rest, which reaches the limit of
    // 64 exactly. The member is unknown, so levels count while skipping too, and errorCode after
    // it shows that reading goes on.
    QTest::newRow("64 levels of nesting")
        << "CommonResponse" << QStringLiteral(R"({"deep":%1,"errorCode":1})").arg(Nested("[", "]", 63))
        << R"({"errorCode":1,"message":null,"sensorId":null})";
}

void JsonTest::readAccepts()
{
    QFETCH(QString, record);
    QFETCH(QString, json);
    QFETCH(QString, expected);
    QCOMPARE(ReadBack(record, json), expected);
}

// The message column holds only a fragment to look for in the error, so a row may pin the wording,
// the path or both. In a path, $ is the whole text, .name a member or dictionary key, and [0] a
// list position.
void JsonTest::readRejects_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("message");

    QTest::newRow("errorCode as text") << "CommonResponse"
                                       << R"({"errorCode":"20000"})"
                                       << "expected an integer number, found a string at $.errorCode";
    // The way the number is written decides, not its value: 20000.0 and, in the next row, 2e4 are
    // whole numbers and still refused for an integer.
    QTest::newRow("fraction for an int") << "CommonResponse"
                                         << R"({"errorCode":20000.0})"
                                         << "not an integer";
    QTest::newRow("exponent for an int") << "CommonResponse"
                                         << R"({"errorCode":2e4})"
                                         << "not an integer";
    // One more than the largest 32-bit value. It must be refused instead of wrapping round to a
    // negative code.
    QTest::newRow("int above range") << "CommonResponse"
                                     << R"({"errorCode":2147483648})"
                                     << "out of range";
    QTest::newRow("int below range") << "CommonResponse"
                                     << R"({"errorCode":-2147483649})"
                                     << "out of range";
    // One more than the largest 64-bit value. The path contains the dictionary key A1, so the
    // message tells which sensor was at fault.
    QTest::newRow("int64 above range") << "GetSensorsResponse"
                                       << R"({"sensors":{"A1":{"registered":9223372036854775808}}})"
                                       << "out of range at $.sensors.A1.registered";
    // Null is only accepted where a member can be none. An integer has no such state, and turning
    // null into 0 would hide the error.
    QTest::newRow("null for an int") << "CommonResponse"
                                     << R"({"errorCode":null})"
                                     << "found null";
    QTest::newRow("null for a bool") << "GetSensorsResponse"
                                     << R"({"sensors":{"A1":{"notify_co2_on":null}}})"
                                     << "expected true or false, found null at $.sensors.A1.notify_co2_on";
    QTest::newRow("text for a bool") << "GetMailAddressResponse"
                                     << R"({"listSensor":[{"mailingList":[{"admin":"true"}]}]})"
                                     << "at $.listSensor[0].mailingList[0].admin";
    QTest::newRow("number for a bool") << "GetMailAddressResponse"
                                       << R"({"listSensor":[{"mailingList":[{"admin":1}]}]})"
                                       << "found a number";
    QTest::newRow("number for a text") << "CommonResponse"
                                       << R"({"message":5})"
                                       << "expected a string, found a number";
    QTest::newRow("sensors as array") << "GetSensorsResponse"
                                      << R"({"sensors":[{"sensorId":"A1"}]})"
                                      << "expected an object, found an array at $.sensors";
    // The dictionary as a whole may be null, but an entry in it may not; lists treat their
    // elements the same way.
    QTest::newRow("sensor entry null") << "GetSensorsResponse"
                                       << R"({"sensors":{"A1":null}})"
                                       << "null is not allowed here at $.sensors.A1";
    QTest::newRow("list as object") << "GetMailAddressResponse"
                                    << R"({"listSensor":{}})"
                                    << "expected an array, found an object";
    QTest::newRow("list element null") << "GetCsvDataDayResponse"
                                       << R"({"urlList":[null]})"
                                       << "null is not allowed here at $.urlList[0]";
    QTest::newRow("block comment") << "CommonResponse"
                                   << R"({/*c*/"errorCode":1})"
                                   << "expected a member name";
    // An ordinary literal, because the line comment needs a real line break to end it.
    QTest::newRow("line comment") << "CommonResponse"
                                  << "{\"errorCode\":1 // c\n}"
                                  << "expected ',' or '}'";
    QTest::newRow("trailing comma in object") << "CommonResponse"
                                              << R"({"errorCode":1,})"
                                              << "trailing comma";
    // The faulty array belongs to an unknown member. Skipped values are held to the same grammar
    // as known ones, which the rows using "x" further down rely on as well.
    QTest::newRow("trailing comma in array") << "CommonResponse"
                                             << R"({"x":[1,2,]})"
                                             << "trailing comma at $.x";
    QTest::newRow("empty text") << "CommonResponse"
                                << ""
                                << "the JSON text is empty";
    // Text made of white space alone gives the same message as no text at all, not one about an
    // unexpected end.
    QTest::newRow("blank text") << "CommonResponse"
                                << " \n "
                                << "the JSON text is empty";
    // A page of markup in place of a JSON reply gets a message of its own, which says more than a
    // complaint about the character '<' would.
    QTest::newRow("HTML page") << "CommonResponse"
                               << "<html><head><title>502 Bad Gateway</title></head><body></body></html>"
                               << "markup, not JSON";
    QTest::newRow("leading zero") << "CommonResponse"
                                  << R"({"errorCode":020000})"
                                  << "leading zero";
    QTest::newRow("plus sign") << "CommonResponse"
                               << R"({"errorCode":+1})"
                               << "unexpected character '+'";
    QTest::newRow("bare fraction") << "CommonResponse"
                                   << R"({"x":.5})"
                                   << "unexpected character '.'";
    // JSON requires at least one digit after the point, so the number itself is at fault here and
    // not the brace that follows.
    QTest::newRow("dot without digits") << "CommonResponse"
                                        << R"({"x":1.})"
                                        << "invalid number";
    QTest::newRow("NaN") << "CommonResponse"
                         << R"({"x":NaN})"
                         << "unexpected character 'N'";
    QTest::newRow("single quotes") << "CommonResponse"
                                   << "{'errorCode':1}"
                                   << "expected a member name";
    QTest::newRow("unquoted name") << "CommonResponse"
                                   << "{errorCode:1}"
                                   << "expected a member name";
    QTest::newRow("text after the value") << "CommonResponse"
                                          << "{} x"
                                          << "unexpected text after the JSON value";
    QTest::newRow("two values") << "CommonResponse"
                                << "{}{}"
                                << "unexpected text after the JSON value";
    QTest::newRow("cut short") << "CommonResponse"
                               << R"({"errorCode":)"
                               << "unexpected end of the JSON text";
    QTest::newRow("unterminated string") << "CommonResponse"
                                         << R"({"message":"abc)"
                                         << "unterminated string";
    QTest::newRow("raw control character") << "CommonResponse"
                                           << "{\"message\":\"a\nb\"}"
                                           << "control character";
    // The raw literal passes the backslash on to the reader; JSON knows no \x escape.
    QTest::newRow("invalid escape") << "CommonResponse"
                                    << R"({"message":"\x41"})"
                                    << "invalid escape";
    // Four hex digits are required, and here the closing quote comes after two. The expected
    // fragment is an ordinary literal, so its double backslash stands for a single one.
    QTest::newRow("short unicode escape") << "CommonResponse"
                                          << R"({"message":"\u12"})"
                                          << "invalid \\u escape";
    QTest::newRow("lone surrogate escape") << "CommonResponse"
                                           << R"({"message":"\uD800x"})"
                                           << "invalid UTF-16";
    QTest::newRow("lone low surrogate escape") << "CommonResponse"
                                               << R"({"message":"\uDC00"})"
                                               << "invalid UTF-16";
    QTest::newRow("invalid literal") << "CommonResponse"
                                     << R"({"x":nul})"
                                     << "invalid literal";
    QTest::newRow("capitalised literal") << "CommonResponse"
                                         << R"({"x":True})"
                                         << "unexpected character 'T'";
    QTest::newRow("array for a record") << "CommonResponse"
                                        << "[]"
                                        << "expected an object, found an array at $";
    QTest::newRow("text for a record") << "CommonResponse"
                                       << R"("{}")"
                                       << "expected an object, found a string";
    // U+FEFF is not white space in JSON, so the reader does not skip it even in front of an
    // otherwise valid object.
    QTest::newRow("byte order mark") << "CommonResponse" << QStringLiteral("\uFEFF{}")
                                     << "unexpected character";
    // One array more than in the accepted row: 64 arrays and the outer object make 65 levels.
    QTest::newRow("65 levels of nesting")
        << "CommonResponse" << QStringLiteral(R"({"deep":%1})").arg(Nested("[", "]", 64))
        << "nesting deeper than 64";
    // The outer object, the list and its element are three levels, and with the 62 arrays that
    // makes 65. The count therefore has to carry on from known records into a skipped member.
    QTest::newRow("65 levels inside known members")
        << "GetMailAddressResponse"
        << QStringLiteral(R"({"listSensor":[{"x":%1}]})").arg(Nested("[", "]", 62))
        << "nesting deeper than 64";
    // The value is a legal null, yet a reading cannot do without a date once the member is
    // present. The failure still comes as a JsonError with the path to the member.
    QTest::newRow("reading without datetime text") << "GetSensorDataNowResponse"
                                                   << R"({"sensor":{"datetime":null,"CO2":800}})"
                                                   << "no date and time given at $.sensor.datetime";
    QTest::newRow("reading with a datetime that is no date")
        << "GetSensorDataNowResponse"
        << R"({"sensor":{"datetime":"yesterday"}})"
        << "'yesterday' is not a date and time at $.sensor.datetime";
    QTest::newRow("reading CO2 as text") << "GetSensorDataNowResponse"
                                         << R"({"sensor":{"CO2":"800"}})"
                                         << "at $.sensor.CO2";
    QTest::newRow("reading IsOffline null") << "GetSensorDataNowResponse"
                                            << R"({"sensor":{"IsOffline":null}})"
                                            << "found null at $.sensor.IsOffline";
    // 1e400 lies beyond the largest double, about 1.8e308, and must fail instead of becoming
    // infinity. The opposite case, 1e-400, is accepted as 0 in dayReplyKeepsReadingsInOrder.
    QTest::newRow("reading temperature out of range") << "GetSensorDataDayResponse"
                                                      << R"({"data":[{"Temperature":1e400}]})"
                                                      << "out of range at $.data[0].Temperature";
    QTest::newRow("reading null in day list") << "GetSensorDataDayResponse"
                                              << R"({"data":[null]})"
                                              << "null is not allowed here at $.data[0]";
}

void JsonTest::readRejects()
{
    QFETCH(QString, record);
    QFETCH(QString, json);
    QFETCH(QString, message);
    try {
        const QString result = ReadBack(record, json);
        // Reaching this line means that the text was accepted; the canonical form in the message
        // shows what was made of it.
        QFAIL(qPrintable(QStringLiteral("accepted, gave %1").arg(result)));
    } catch (const JsonError& e) {
        // Only a JsonError counts as a rejection. Any other exception type is not caught here and
        // would not satisfy the row.
        QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
    }
}

// Success is worked out from errorCode, with 20000 as the successful value. An empty object leaves
// the code at 0 and thus counts as failed, and the position of errorCode in the record makes no
// difference.
void JsonTest::successFollowsErrorCode()
{
    QVERIFY(Json::Read<CommonResponse>(uR"({"errorCode":20000})")->IsSuccess());
    QVERIFY(!Json::Read<CommonResponse>(u"{}")->IsSuccess());
    QVERIFY(!Json::Read<GetSensorsResponse>(uR"({"errorCode":40800})")->IsSuccess());
    QVERIFY(Json::Read<GetFwVersionResponse>(uR"({"version":"1","errorCode":20000})")->IsSuccess());
}

void JsonTest::japaneseNameReadsBackUnchanged()
{
    const QString name = QStringLiteral("会議室のセンサー😀");
    PatchSensorSettingsRequest request;
    request.name = name;
    const QString body = Json::Write(request);
    // The closing quote and comma belong to the expected text, so nothing can follow the last
    // escape inside the name.
    QVERIFY2(body.startsWith(QLatin1StringView(
                 R"({"name":"\u4F1A\u8B70\u5BA4\u306E\u30BB\u30F3\u30B5\u30FC\uD83D\uDE00",)")),
             qPrintable(body));
    // The body must be printable ASCII throughout, from 0x20 to 0x7E, whatever the name contains.
    for (QChar c : body)
        QVERIFY(c.unicode() >= 0x20 && c.unicode() < 0x7F);
    QVERIFY(Json::Read<PatchSensorSettingsRequest>(body) == std::optional(request));
    // The body written for a request is read again as a sensor entry of a reply, which works
    // because both records use the same member names.
    QVERIFY(Json::Read<GetSensorsResponse>(QStringLiteral(R"({"sensors":{"A1":%1}})").arg(body))
                ->sensors->value("A1")
                .name == std::optional(name));
}

void JsonTest::nowReplyReading()
{
    // The process runs in Europe/Berlin (see the main at the end): 00:30 UTC on 1 May is 02:30 local.
    auto reply = Json::Read<GetSensorDataNowResponse>(
        uR"({"errorCode":20000,"finishCode":1,"time":"t","sensor":{"co2":5,"datetime":"2024-05-01T00:30:00Z","CO2":800,"Co2":6,"temperature":1}})");
    // Later lines dereference both, so a missing reply or reading has to end the test here.
    QVERIFY(reply && reply->sensor);
    const SensorData& s = *reply->sensor;
    // The text stays as it was received, in UTC, while Time() below gives the same moment in local
    // time.
    QCOMPARE(s.datetime(), QStringLiteral("2024-05-01T00:30:00Z"));
    QCOMPARE(s.Time().timeZone().id(), QByteArray("Europe/Berlin"));
    QCOMPARE(s.Time().date(), QDate(2024, 5, 1));
    QCOMPARE(s.Time().time(), QTime(2, 30));
    // co2 with 5 comes before CO2 and Co2 with 6 after it. Neither may touch the value, so 800
    // proves exact matching on both sides.
    QCOMPARE(s.CO2(), 800);
    // The reply has only "temperature" in lower case, which is skipped, so the default remains.
    QCOMPARE(s.Temperature(), 0.0);
    QCOMPARE(s.Humidity(), 0.0);
    // The reply says nothing about IsOffline: a reading counts as offline until told otherwise.
    QVERIFY(s.IsOffline());
    QVERIFY(s.trend().isNull());
    QVERIFY(!s.DataD());

    // Since true is the default, only an explicit false can show that the member is read at all.
    auto offline = Json::Read<GetSensorDataNowResponse>(uR"({"sensor":{"IsOffline":false,"trend":""}})");
    QVERIFY(!offline->sensor->IsOffline());
    // isEmpty() is true for a null string as well, so isNull() is needed to tell an empty trend
    // from an absent one.
    QVERIFY(!offline->sensor->trend().isNull() && offline->sensor->trend().isEmpty());

    // An absent reading and an explicit null both end as none, unlike in a list, where a null
    // element is an error.
    QVERIFY(!Json::Read<GetSensorDataNowResponse>(uR"({"errorCode":40800})")->sensor);
    QVERIFY(!Json::Read<GetSensorDataNowResponse>(uR"({"sensor":null})")->sensor);
}

void JsonTest::dayReplyKeepsReadingsInOrder()
{
    auto reply = Json::Read<GetSensorDataDayResponse>(
        uR"({"errorCode":20000,"sensorId":"A1","datetime":"2024-05-01","data":[)"
        uR"({"datetime":"2024-05-01T09:00:00+09:00","Temperature":24.5,"Humidity":40,"CO2":612},)"
        uR"({"datetime":"2024-05-01T09:01:00+09:00","Temperature":-1.25e1,"Humidity":1e-400,"CO2":640,)"
        uR"("DataD":[{"datetime":"2024-05-01T00:00:00Z","CO2":1}]}]})");
    QVERIFY(reply && reply->data);
    QCOMPARE(reply->data->size(), 2);
    const SensorData& first = *reply->data->at(0);
    const SensorData& second = *reply->data->at(1);
    // 09:00 at +09:00 is midnight UTC. Comparing in UTC keeps the check independent of the zone
    // the process runs in.
    QCOMPARE(first.Time().toUTC(), QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC));
    QCOMPARE(first.Temperature(), 24.5);
    QCOMPARE(first.Humidity(), 40.0);
    QCOMPARE(second.CO2(), 640);
    // For a floating-point member the exponent form is allowed: -1.25e1 is -12.5.
    QCOMPARE(second.Temperature(), -12.5);
    // 1e-400 is too small for a double and reads as zero; only overflow is an error.
    QCOMPARE(second.Humidity(), 0.0);
    QVERIFY(second.DataD());
    // A reading can carry a list of further readings, so the reader has to enter the same record
    // type again from within itself.
    QCOMPARE(second.DataD()->Count(), 1);
    QCOMPARE(second.DataD()->at(0)->CO2(), 1);
    QVERIFY(Json::Read<GetSensorDataDayResponse>(uR"({"data":[]})")->data->isEmpty());
    QVERIFY(!Json::Read<GetSensorDataDayResponse>(uR"({})")->data);
}

void JsonTest::numbersReadAsTheirNearestDouble_data()
{
    // Short decimals take a path of their own; each must give the same double as a full conversion.
    QTest::addColumn<QString>("number");
    // The rows lie on both sides of what a short path can handle exactly. 123456789012345 fits a
    // double, whereas 9007199254740993 is 2^53 + 1, lies midway between two doubles and must round
    // to the even one, 9007199254740992. 0.30000000000000004 is a different double from 0.3, so
    // dropping digits would show.
    for (const char* n : {"0",
                          "-0",
                          "-0.0",
                          "0.1",
                          "0.3",
                          "24.5",
                          "-12.25",
                          "35.7",
                          "100",
                          "0.05",
                          "1.005",
                          "123456789012345",
                          "0.123456789012345",
                          "1234567.89012345",
                          "-999999999999999",
                          "9007199254740993",
                          "0.1234567890123456",
                          "0.30000000000000004",
                          "2.5e1",
                          "1E-7",
                          "123456789012345678901234567890"})
        QTest::newRow(n) << QString::fromLatin1(n);
}

void JsonTest::numbersReadAsTheirNearestDouble()
{
    QFETCH(QString, number);
    const QByteArray latin1 = number.toLatin1();
    double expected = 0;
    // The reference value comes from the standard library. The check that follows makes sure that
    // the whole text was consumed, as a conversion that stopped early would give the expected
    // value of a prefix.
    const auto [end, error] = std::from_chars(latin1.cbegin(), latin1.cend(), expected);
    QVERIFY(error == std::errc() && end == latin1.cend());
    const auto reply =
        Json::Read<GetSensorDataDayResponse>(QStringLiteral(R"({"data":[{"Temperature":%1}]})").arg(number));
    QVERIFY(reply && reply->data && reply->data->size() == 1);
    const double read = reply->data->at(0)->Temperature();
    // The bit patterns are compared because QCOMPARE on doubles allows a small relative
    // difference, which would hide an error in the last digit.
    QCOMPARE(std::bit_cast<quint64>(read), std::bit_cast<quint64>(expected)); // the sign of zero too
}

// The rows hold different record types, which one column cannot carry, so each record is written
// while the table is built and only its text is stored. The record name is kept for reading that
// text back.
void JsonTest::writeRequests_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("expected");

    // The mode is set to a text and fwName to an empty one, which must appear as "" and not as
    // null.
    PostUpdateSensorRequest update;
    update.mode = QStringLiteral("mcu");
    update.fwName = QStringLiteral("");
    QTest::newRow("update body") << "PostUpdateSensorRequest" << Json::Write(update)
                                 << R"({"mode":"mcu","fwName":""})";

    QTest::newRow("defaults in declaration order")
        << "PostSensorSettingsRequest" << Json::Write(PostSensorSettingsRequest{})
        << R"({"name":null,"sensorId":null,"mac":null,"snsEndpointArn":null,"certificateId":null,"interval":0,"times":0,"state":0})";

    // The same object is changed between the rows. Each row keeps the text written at that moment,
    // so the assignments must stay in front of the row they belong to.
    PostConfirmMailAddressRequest confirm;
    QTest::newRow("no address list") << "PostConfirmMailAddressRequest" << Json::Write(confirm)
                                     << R"({"mailAddress":null})";
    confirm.mailAddress = QList<QString>{};
    QTest::newRow("empty address list")
        << "PostConfirmMailAddressRequest" << Json::Write(confirm) << R"({"mailAddress":[]})";
    // The plus sign is written as an escape although JSON would allow it as it is; reading the
    // body gives the original address again.
    confirm.mailAddress = QList<QString>{QStringLiteral("a+b@example.com")};
    QTest::newRow("one address") << "PostConfirmMailAddressRequest" << Json::Write(confirm)
                                 << R"({"mailAddress":["a\u002Bb@example.com"]})";

    PostAddMailAddressRequest add;
    add.mailingList = QList<mailInfo>{{QStringLiteral("a@example.com"), std::nullopt, true}};
    QTest::newRow("nested records")
        << "PostAddMailAddressRequest" << Json::Write(add)
        << R"({"mailingList":[{"mailAddress":"a@example.com","approval":null,"admin":true}]})";

    PostMoveUserRequest move;
    move.oldUser = QStringLiteral("<o'ld>&\"user\"`");
    // Backslash, tab and line feed have short escapes, while 0x01, 0x7F and é are written with
    // four hex digits.
    move.newUser = QStringLiteral("back\\slash\ttab\nline\x01\x7F") + QChar(0xE9);
    QTest::newRow("sensitive characters")
        << "PostMoveUserRequest" << Json::Write(move)
        << R"({"oldUser":"\u003Co\u0027ld\u003E\u0026\u0022user\u0022\u0060","newUser":"back\\slash\ttab\nline\u0001\u007F\u00E9"})";

    // An empty optional is written as the bare literal null. Reading that gives none again, for
    // which writeRequests makes an exception.
    QTest::newRow("none request") << "PostCopyUserRequest"
                                  << Json::Write(std::optional<PostCopyUserRequest>()) << "null";
}

void JsonTest::writeRequests()
{
    QFETCH(QString, record);
    QFETCH(QString, written);
    QFETCH(QString, expected);
    QCOMPARE(written, expected);
    // Valid JSON that reads back to the same values.
    QCOMPARE(ReadBack(record, written),
             written == QLatin1StringView("null") ? QStringLiteral("none") : written);
}

void JsonTest::writeRejectsLoneSurrogate()
{
    PostMoveUserRequest request;
    // The first half of a surrogate pair is followed by an x, so the text is not valid UTF-16. The
    // writer must refuse it instead of sending a damaged escape.
    request.oldUser = QString(QChar(0xD800)) + QLatin1Char('x');
    QVERIFY_THROWS_EXCEPTION(JsonError, Json::Write(request));
}

void JsonTest::parseLeavesCertificateIdNone()
{
    // The numbers all differ from each other and from the defaults, so a value copied into the
    // wrong member shows in the text below.
    SensorSettings s;
    s.name = QStringLiteral("office");
    s.sensorId = QStringLiteral("A1");
    s.snsEndpointArn = QStringLiteral("arn:endpoint");
    s.certificateId = QStringLiteral("cert-1");
    s.interval = 5;
    s.times = 6;
    s.state = 7;
    s.registered = 99;
    s.notify_temp = 28;
    s.notify_temp_time = 10;
    s.notify_temp_on = true;
    s.notify_co2 = 1000;
    s.notify_co2_time = 15;
    s.notify_co2_on = true;
    const auto request = PatchSensorSettingsRequest::Parse(s);
    // certificateId is set in the source but must arrive as null, and registered does not occur in
    // the request at all.
    QCOMPARE(
        Json::Write(request),
        QStringLiteral(
            R"({"name":"office","sensorId":"A1","snsEndpointArn":"arn:endpoint","certificateId":null,)"
            R"("interval":5,"times":6,"state":7,"notify_temp":28,"notify_temp_time":10,"notify_temp_on":true,)"
            R"("notify_co2":1000,"notify_co2_time":15,"notify_co2_on":true})"));
    // Missing settings are a wrong argument and not a JSON problem, so the exception is
    // std::invalid_argument and not JsonError.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, PatchSensorSettingsRequest::Parse(std::nullopt));
}

void JsonTest::asyncReadRunsOnPoolAndHandsObjectsToCaller()
{
    QThread* const mainThread = QThread::currentThread();
    // The captures live in the lambda object and not in the coroutine. That object is a temporary
    // which lasts until the end of this statement, so this works only because Run does not return
    // before the coroutine has finished.
    Run([mainThread]() -> QCoro::Task<> {
        const QString probeText = QStringLiteral(R"({"probe":{"value":7}})");
        auto probe = co_await JsonDeserializeAsync<ProbeReply>(probeText);
        CO_COMPARE(QThread::currentThread(), mainThread);
        CO_VERIFY(probe && probe->probe);
        CO_COMPARE(probe->probe->value(), 7);
        // The null check comes first because a setter that never ran would also leave a pointer
        // different from the main thread.
        CO_VERIFY(probe->probe->setterThread && probe->probe->setterThread != mainThread);
        // The object was filled on another thread but has to belong to the caller's, or its queued
        // events and deleteLater would be handled over there.
        CO_COMPARE(probe->probe->thread(), mainThread);

        const QString dayText = QStringLiteral(
            R"({"data":[{"datetime":"2024-05-01T00:00:00Z","DataD":[{"datetime":"2024-05-01T00:00:00Z"}]}]})");
        auto day = co_await JsonDeserializeAsync<GetSensorDataDayResponse>(dayText);
        CO_COMPARE(QThread::currentThread(), mainThread);
        // The shared pointer keeps the reading alive on its own, whatever happens to the reply.
        const SensorDataPtr reading = day->data->at(0);
        CO_COMPARE(reading->thread(), mainThread);
        // Changing the thread of a QObject takes along only its children. The nested list and the
        // readings in it are therefore checked one by one, not just the outer reading.
        CO_COMPARE(reading->DataD()->thread(), mainThread);
        CO_COMPARE(reading->DataD()->at(0)->thread(), mainThread);

        // A handler attached now runs on this thread, synchronously with the setter.
        QSignalSpy spy(reading.get(), &SensorData::PropertyChanged);
        reading->setCO2(900);
        // The count is taken straight after the setter, with no turn of the event loop in between,
        // so a queued notification would still be missing here.
        CO_COMPARE(spy.count(), 1);

        const QString nullText = QStringLiteral("null");
        auto none = co_await JsonDeserializeAsync<GetSensorsResponse>(nullText);
        CO_VERIFY(!none);
    }());
}

void JsonTest::asyncFailuresReachTheCaller()
{
    QThread* const mainThread = QThread::currentThread();
    Run([mainThread]() -> QCoro::Task<> {
        // Three different failures: a value of the wrong type, a null string that counts as empty
        // text, and markup.
        for (const QString& text :
             {QStringLiteral(R"({"errorCode":"20000"})"), QString(), QStringLiteral("<html></html>")}) {
            // Stays empty if nothing is thrown, so the prefix check below fails in that case too.
            QString error;
            try {
                co_await JsonDeserializeAsync<CommonResponse>(text);
            } catch (const JsonError& e) {
                error = e.Message();
            }
            // Control must be back on the calling thread after an exception as well as after a
            // result.
            CO_COMPARE(QThread::currentThread(), mainThread);
            CO_VERIFY2(error.startsWith(QLatin1StringView("JSON: ")), qPrintable(text));
        }
        PostMoveUserRequest bad;
        // The second half of a surrogate pair on its own makes the writer fail, so this covers the
        // way of an error back from writing.
        bad.newUser = QString(QChar(0xDC00));
        bool failed = false;
        try {
            co_await JsonSerializeAsync(bad);
        } catch (const JsonError&) {
            failed = true;
        }
        CO_VERIFY(failed);
    }());
}

void JsonTest::asyncWriteGivesBody()
{
    Run([]() -> QCoro::Task<> {
        PostUpdateSensorRequest update;
        update.mode = QStringLiteral("mcu");
        update.fwName = QStringLiteral("");
        const QString body = co_await JsonSerializeAsync(update);
        CO_COMPARE(body, QStringLiteral(R"({"mode":"mcu","fwName":""})"));
        // An optional without a value is accepted as well and gives the same null as the direct
        // Write.
        const std::optional<PostUpdateSensorRequest> noUpdate;
        const QString none = co_await JsonSerializeAsync(noUpdate);
        CO_COMPARE(none, QStringLiteral("null"));
    }());
}

// Texts of replies live on the heap with a reference count (unlike literals): reading and writing
// such a text twice through the async path must leave it and the results intact.
void JsonTest::asyncPathKeepsHeapTexts()
{
    Run([]() -> QCoro::Task<> {
        // The length is only known at run time, so the text built from it cannot be a literal and
        // has to be allocated.
        const QByteArray message(300, 'm');
        const QString text =
            QString::fromUtf8(R"({"errorCode":20000,"message":")" + message + R"(","sensorId":"S1"})");
        for (int read = 1; read <= 2; ++read) {
            const auto reply = co_await JsonDeserializeAsync<CommonResponse>(text);
            CO_VERIFY(reply);
            CO_COMPARE(reply->errorCode, 20000);
            CO_COMPARE(reply->message.value_or(QString()), QString::fromLatin1(message));
            CO_COMPARE(reply->sensorId.value_or(QString()), QStringLiteral("S1"));
        }
        // The message has 300 characters and the JSON around it 48: 30 up to its opening quote and
        // 18 from its closing one.
        CO_COMPARE(text.size(), 300 + 48);

        PostUpdateSensorRequest update;
        update.mode = QString::fromLatin1(message);
        // Formatting a number creates a new string, so the second member is no literal either.
        update.fwName = QString::number(20000);
        for (int write = 1; write <= 2; ++write) {
            const QString body = co_await JsonSerializeAsync(update);
            CO_COMPARE(body,
                       QStringLiteral(R"({"mode":"%1","fwName":"20000"})").arg(QString::fromLatin1(message)));
        }
        CO_COMPARE(update.mode.value_or(QString()), QString::fromLatin1(message));
    }());
}

// A day of readings read in a row, each record dropped as soon as it is looked at: every reading
// goes at once, on this thread. A copy of the result kept elsewhere (the conversion's own
// bookkeeping) would keep them alive past the drop and, released on the pool thread, send each
// through deleteLater.
void JsonTest::asyncResultGoesWhenTheCallerLetsGo()
{
    QThread* const mainThread = QThread::currentThread();
    Run([mainThread]() -> QCoro::Task<> {
        constexpr int readings = 30;
        QString text = QStringLiteral(R"({"errorCode":20000,"data":[)");
        // The first reading gets no comma in front. The index is padded to two digits and used as
        // the minute, and added to 400 for CO2: index 7 gives 00:07 and 407. As a minute it has to
        // stay below 60.
        for (int i = 0; i < readings; ++i)
            text += QStringLiteral(R"(%1{"datetime":"2024-05-01T00:%2:00Z","CO2":%3})")
                        .arg(i ? QStringLiteral(",") : QString())
                        .arg(i, 2, 10, QLatin1Char('0'))
                        .arg(400 + i);
        text += QStringLiteral("]}");
        // Whether a leftover copy is released late depends on how the two threads interleave, so a
        // single round could pass by luck.
        for (int round = 0; round < 20; ++round) {
            std::optional<GetSensorDataDayResponse> day =
                co_await JsonDeserializeAsync<GetSensorDataDayResponse>(text);
            CO_VERIFY(day && day->data);
            CO_COMPARE(day->data->size(), qsizetype(readings));
            int gone = 0;
            int elsewhere = 0;
            // Taken by reference, so the loop adds no owner of its own to the readings.
            for (const SensorDataPtr& reading : *day->data) {
                CO_COMPARE(reading->thread(), mainThread);
                // The connection has no receiver object, so the handler runs directly on whichever
                // thread destroys the reading; that is what makes the thread test inside
                // meaningful.
                QObject::connect(reading.get(), &QObject::destroyed, [&gone, &elsewhere, mainThread] {
                    ++gone;
                    elsewhere += QThread::currentThread() != mainThread;
                });
            }
            // Drops the reply and with it the last references to its readings.
            day.reset();
            // No event loop turns between the drop and this check. A reading sent through
            // deleteLater would still exist, and the count would stay below 30.
            CO_COMPARE(gone, readings);
            CO_COMPARE(elsewhere, 0);
        }
    }());
}

namespace {
// Reads a reply on the calling thread's behalf and notes where the caller resumed and where the
// objects live when it sees them.
QCoro::Task<> ReadOnWorker(QString text, QThread** resumedOn, QThread** livesOn, QEventLoop* loop)
{
    // The text is a parameter by value, so the coroutine owns it while it is suspended. The
    // pointers are not owned: what they point to must still exist when the coroutine resumes.
    auto reply = co_await JsonDeserializeAsync<GetSensorDataDayResponse>(text);
    *resumedOn = QThread::currentThread();
    // Without a reading livesOn stays null, which the caller's comparison reports as a failure.
    if (reply && reply->data && !reply->data->isEmpty())
        *livesOn = reply->data->at(0)->thread();
    // Ends the exec() of the worker, which otherwise runs on until its timer fires.
    loop->quit();
}
} // namespace

// A caller on a thread of its own (with its event loop) resumes there and gets objects that live
// there.
void JsonTest::asyncReadFromAThreadOfItsOwn()
{
    QThread* resumedOn = nullptr;
    QThread* livesOn = nullptr;
    // The results are written through references to locals of this function, so the thread has to
    // end before the function does.
    QThread* worker = QThread::create([&resumedOn, &livesOn] {
        QEventLoop loop;
        const QString text = QStringLiteral(R"({"data":[{"datetime":"2024-05-01T00:00:00Z"}]})");
        // The coroutine runs until it first waits and then returns here. The task it gives back is
        // not kept; the coroutine goes on by itself once the loop below is turning.
        ReadOnWorker(text, &resumedOn, &livesOn, &loop);
        // If the coroutine never gets as far as quit(), the loop ends after 10 seconds, within the
        // 20 seconds allowed below. The test then fails on a null pointer and does not hang.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    });
    worker->start();
    // Also orders the threads: once wait() has returned, what the worker stored can be read here.
    QVERIFY(worker->wait(20000));
    QCOMPARE(resumedOn, worker);
    QCOMPARE(livesOn, worker);
    // A QThread must not be destroyed while it runs, and the comparisons need its address, so this
    // comes last.
    delete worker;
}

// The zone is fixed before the application object exists and before a time is converted.
// nowReplyReading depends on it: in May this zone is two hours ahead of UTC, so a time left
// unconverted would be noticed.
VELMORA_TEST_MAIN_IN_ZONE(JsonTest, "Europe/Berlin")

#include "tst_json.moc"
