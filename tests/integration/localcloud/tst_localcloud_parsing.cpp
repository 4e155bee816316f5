// The local cloud's readers of outside input: dates, request heads and tokens.
#include "Crypto.h"
#include "Http.h"
#include "Jwt.h"
#include "Readings.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QtTest>

using namespace LocalCloud;

// Test columns travel through QVariant, so Span has to be a known metatype. Qt then takes
// QList<Span> as a column type without a declaration of its own.
Q_DECLARE_METATYPE(Readings::Span)

namespace LocalCloud::Readings {
// Stands in Span's own namespace because QCOMPARE finds it by argument-dependent lookup. When two
// span lists differ, the failing element is then printed, such as [12, 18]. The returned buffer is
// freed by QCOMPARE.
char* toString(const Span& s)
{
    return QTest::toString(QStringLiteral("[%1, %2]").arg(s.first).arg(s.last));
}
} // namespace LocalCloud::Readings

// These tests call the parsers directly, with no server process. A slot ending in _data fills a
// table, and Qt Test runs the slot of the same name once per row. Clock values are passed in or
// fixed, so results don't hang on the machine's time.
class LocalCloudParsing : public QObject {
    Q_OBJECT
private slots:
    void parseTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("utc");
        // 09:30 at nine hours ahead of UTC is 00:30 UTC. The seven fraction digits must be
        // accepted, and the text made from the result shows no fraction.
        QTest::newRow("seven fraction digits, offset")
            << "2024-05-01T09:30:00.1234567+09:00" << true << "2024-05-01T00:30:00Z";
        QTest::newRow("Z") << "2024-05-01T00:00:00Z" << true << "2024-05-01T00:00:00Z";
        // Without a zone the machine's local time must not slip in, or the result would differ
        // between machines.
        QTest::newRow("no zone is UTC") << "2024-05-01T09:30:00" << true << "2024-05-01T09:30:00Z";
        // A negative offset lies behind UTC, so it is added: 09:30 plus 1:30 gives 11:00.
        QTest::newRow("negative offset without colon")
            << "2024-05-01T09:30:00-0130" << true << "2024-05-01T11:00:00Z";
        QTest::newRow("date only") << "2024-05-01" << true << "2024-05-01T00:00:00Z";
        QTest::newRow("minutes only") << "2024-05-01T09:30" << true << "2024-05-01T09:30:00Z";
        QTest::newRow("space separator") << "2024-05-01 09:30:00Z" << true << "2024-05-01T09:30:00Z";
        // A day outside its month is refused, not rolled over into March.
        QTest::newRow("no such day") << "2024-02-30T00:00:00Z" << false << "";
        QTest::newRow("hour 24") << "2024-05-01T24:00:00Z" << false << "";
        QTest::newRow("text") << "yesterday" << false << "";
        QTest::newRow("empty") << "" << false << "";
        // The whole text has to be used up; a correct beginning is not enough.
        QTest::newRow("trailing junk") << "2024-05-01T00:00:00Zx" << false << "";
    }
    void parseTime()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, utc);
        // No row expects the time of -1 ms, so a parser that reports success without setting ms
        // fails the comparison below.
        qint64 ms = -1;
        QCOMPARE(Readings::parseTime(text, ms), valid);
        if (valid)
            QCOMPARE(Readings::isoMs(ms), utc);
    }

    // Equal seed and minute must give equal readings. The REST tests lean on this when they
    // compare a line of a day file with the day list, which are fetched separately.
    void readingsAreAFunctionOfSeedAndMinute()
    {
        const qint64 minute = QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC).toSecsSinceEpoch() / 60;
        const Readings::Reading a = Readings::at(42, minute);
        const Readings::Reading b = Readings::at(42, minute);
        QCOMPARE(a.co2, b.co2);
        QCOMPARE(a.temperature, b.temperature);
        // Another sensor, or a day later at noon, reads differently; every value stays believable.
        int differences = 0;
        // Steps of 7 over 1440 minutes give 206 samples spread over the day.
        for (qint64 m = minute; m < minute + 1440; m += 7) {
            const Readings::Reading r = Readings::at(42, m);
            QVERIFY(r.co2 >= 400 && r.co2 < 3000);
            QVERIFY(r.temperature > 10 && r.temperature < 35);
            QVERIFY(r.humidity >= 15 && r.humidity <= 90);
            // The comparison adds 1 for a mismatch. Two sensors may agree by chance in some
            // minutes, so the check after the loop asks for more than 100 of the 206 and not for
            // all.
            differences += r.co2 != Readings::at(43, m).co2;
        }
        QVERIFY(differences > 100);
        // Working hours (local UTC+9) carry more CO2 than the night.
        const qint64 day = QDateTime(QDate(2026, 1, 5), QTime(0, 0), Qt::UTC).toSecsSinceEpoch() / 60;
        // 5 January 2026 is a Monday, so 04:00 UTC is 13:00 on a working day in UTC+9, and 18:00
        // UTC is 03:00 the next morning.
        double night = 0, noon = 0;
        for (int i = 0; i < 60; ++i) {
            night += Readings::at(7, day + 18 * 60 + i).co2; // 03:00 local
            noon += Readings::at(7, day + 4 * 60 + i).co2;   // 13:00 local
        }
        // Both are sums over 60 minutes, so the margin of 60 * 150 means 150 more on average.
        QVERIFY(noon > night + 60 * 150);
    }

    // A status of 0 means the head was accepted; any other number is the HTTP status of the
    // refusal. The keepAlive column has no meaning in refused rows.
    void requestHead_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("keepAlive");
        QTest::newRow("get") << QByteArray("GET /prod/sensors?a=1 HTTP/1.1\r\nHost: x") << 0 << true;
        QTest::newRow("close") << QByteArray("GET / HTTP/1.1\r\nConnection: close") << 0 << false;
        // HTTP/1.0 closes unless the client asks to keep the connection, while 1.1 keeps it unless
        // told to close.
        QTest::newRow("1.0") << QByteArray("GET / HTTP/1.0") << 0 << false;
        QTest::newRow("1.0 keep-alive")
            << QByteArray("GET / HTTP/1.0\r\nConnection: Keep-Alive") << 0 << true;
        QTest::newRow("no version") << QByteArray("GET /") << 400 << true;
        QTest::newRow("absolute target") << QByteArray("GET http://x/ HTTP/1.1") << 400 << true;
        QTest::newRow("header without colon") << QByteArray("GET / HTTP/1.1\r\nBroken") << 400 << true;
        QTest::newRow("negative length")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: -1") << 400 << true;
        QTest::newRow("length not a number")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1x") << 400 << true;
        // The number fits in qint64, so it is refused for its size with 413 and not as a malformed
        // length.
        QTest::newRow("huge length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 99999999999") << 413
                                     << true;
        QTest::newRow("chunked") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked") << 411
                                 << true;
        QTest::newRow("HTTP/2") << QByteArray("PRI * HTTP/2.0") << 400 << true;
        // With lengths 5 and 50 the end of the body is ambiguous, and bytes of the body could be
        // taken for the next request.
        QTest::newRow("two different lengths")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 50") << 400 << true;
        QTest::newRow("a list of different lengths")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 5, 6") << 400 << true;
        // Repeating one value is harmless, and the second name is in lower case to show that
        // header names are matched without case.
        QTest::newRow("the same length twice")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 5\r\ncontent-length: 5") << 0 << true;
        QTest::newRow("an empty length") << QByteArray("POST / HTTP/1.1\r\nContent-Length:") << 400 << true;
    }
    void requestHead()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, status);
        QFETCH(bool, keepAlive);
        HttpRequest req;
        qint64 length = 0;
        bool alive = true;
        QCOMPARE(parseRequestHead(head, req, length, alive), status);
        if (status != 0)
            return;
        QCOMPARE(alive, keepAlive);
        // Leaving out the L matches both spellings of the header name. Of the accepted rows just
        // the repeated length has one; the others must report 0.
        QCOMPARE(length, head.contains("ength: 5") ? 5 : 0);
        if (head.contains('?')) {
            QCOMPARE(req.path, QByteArray("/prod/sensors"));
            QCOMPARE(req.queryValue(QStringLiteral("a")), QStringLiteral("1"));
            QCOMPARE(req.header("HOST"), QByteArray("x"));
        }
    }

    // first and last are minute numbers, both included. Offline periods are in milliseconds, start
    // included and end excluded: 12 * m to 15 * m takes out minutes 12, 13 and 14, leaving 10 to
    // 11 and 15 to 20.
    void onlineSpans_data()
    {
        using Spans = QList<Readings::Span>;
        using Periods = QList<QPair<qint64, qint64>>;
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<Periods>("offline");
        QTest::addColumn<Spans>("online");
        const qint64 m = 60000;
        QTest::newRow("no period") << qint64(10) << qint64(20) << Periods{} << Spans{{10, 20}};
        QTest::newRow("one inside") << qint64(10) << qint64(20) << Periods{{12 * m, 15 * m}}
                                    << Spans{{10, 11}, {15, 20}};
        // A minute is offline when the period holds its start.
        QTest::newRow("partial minutes")
            << qint64(10) << qint64(20) << Periods{{12 * m - 1, 15 * m + 1}} << Spans{{10, 11}, {16, 20}};
        // The period lies between the starts of minutes 12 and 13, so it removes nothing.
        QTest::newRow("shorter than a minute")
            << qint64(10) << qint64(20) << Periods{{12 * m + 1, 13 * m - 1}} << Spans{{10, 20}};
        // The three periods join into one from minute 20 to 60, so the input needs neither order
        // nor gaps.
        QTest::newRow("overlapping, unsorted")
            << qint64(0) << qint64(100) << Periods{{50 * m, 60 * m}, {20 * m, 55 * m}, {22 * m, 30 * m}}
            << Spans{{0, 19}, {60, 100}};
        QTest::newRow("reaching outside")
            << qint64(10) << qint64(20) << Periods{{0, 12 * m}, {19 * m, 99 * m}} << Spans{{12, 18}};
        QTest::newRow("covering all") << qint64(10) << qint64(20) << Periods{{0, 21 * m}} << Spans{};
        QTest::newRow("outside the range")
            << qint64(10) << qint64(20) << Periods{{30 * m, 40 * m}, {0, 5 * m}} << Spans{{10, 20}};
        // A range of about 19 million years: work that grew with the minutes would never end.
        const qint64 huge = 10'000'000'000'000LL;
        // Even in milliseconds huge is 6e17, which still fits in qint64; a value twenty times
        // larger would not.
        QTest::newRow("a huge range")
            << qint64(0) << huge << Periods{{100 * m, 200 * m}} << Spans{{0, 99}, {200, huge}};
    }
    void onlineSpans()
    {
        using Spans = QList<Readings::Span>;
        using Periods = QList<QPair<qint64, qint64>>;
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        // The alias is needed because the comma in QPair<qint64, qint64> would split the macro's
        // arguments.
        QFETCH(Periods, offline);
        QFETCH(Spans, online);
        const Spans got = Readings::onlineSpans(first, last, offline);
        QCOMPARE(got, online);
        // Both ends count, hence the + 1: {10, 11} and {15, 20} hold 2 + 6 = 8 minutes.
        qint64 expected = 0;
        for (const Readings::Span& s : online)
            expected += s.last - s.first + 1;
        QCOMPARE(Readings::minuteCount(got), expected);
    }

    void queryValues()
    {
        HttpRequest req;
        // A plus sign has to become a space before %2B is decoded. The other way round, a+b%2Bc
        // would end as "a b c" and lose its real plus.
        req.query = "mode=&start=2024-05-01T09%3A30%3A00&name=a+b%2Bc&flag";
        bool present = false;
        // An empty value and a missing name both compare equal to QString(), so present is what
        // tells them apart.
        QCOMPARE(req.queryValue(QStringLiteral("mode"), &present), QString());
        QVERIFY(present);
        QCOMPARE(req.queryValue(QStringLiteral("start")), QStringLiteral("2024-05-01T09:30:00"));
        QCOMPARE(req.queryValue(QStringLiteral("name")), QStringLiteral("a b+c"));
        req.queryValue(QStringLiteral("flag"), &present);
        QVERIFY(present);
        // present is still true here, so the call has to write false itself for a missing name.
        req.queryValue(QStringLiteral("end"), &present);
        QVERIFY(!present);
    }

    // change names the one thing that tokens() alters. The enum is kept as int, which needs no
    // metatype.
    void tokens_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("check");
        QTest::newRow("valid") << "" << int(Jwt::Check::Valid);
        QTest::newRow("expired") << "expired" << int(Jwt::Check::Expired);
        QTest::newRow("other key") << "key" << int(Jwt::Check::BadSignature);
        QTest::newRow("payload changed") << "payload" << int(Jwt::Check::BadSignature);
        QTest::newRow("alg none") << "none" << int(Jwt::Check::BadSignature);
        QTest::newRow("two parts") << "parts" << int(Jwt::Check::Malformed);
        QTest::newRow("not base64") << "garbage" << int(Jwt::Check::Malformed);
    }
    // Signs a good token, spoils one part according to the row and lets verify judge the result.
    // With no change, splitting and joining gives back the same token.
    void tokens()
    {
        QFETCH(QString, change);
        QFETCH(int, check);
        const QByteArray key = "0123456789abcdef0123456789abcdef";
        const qint64 now = 1767323045;
        QJsonObject claims{{QStringLiteral("sub"), QStringLiteral("s")}, {QStringLiteral("exp"), now + 60}};
        // A token whose exp equals now has already expired. It is signed with the right key, so
        // the expiry is its sole defect.
        if (change == QStringLiteral("expired"))
            claims.insert(QStringLiteral("exp"), now);
        QByteArray token = Jwt::sign(claims, change == QStringLiteral("key") ? QByteArray("other") : key,
                                     QStringLiteral("k"));
        QList<QByteArray> parts = token.split('.');
        // The old signature stays in place and no longer fits the new payload.
        if (change == QStringLiteral("payload"))
            parts[1] = Crypto::base64Url(R"({"sub":"t","exp":9999999999})");
        // A header that names no algorithm must not switch off the signature check.
        if (change == QStringLiteral("none"))
            parts[0] = Crypto::base64Url(R"({"alg":"none"})");
        if (change == QStringLiteral("parts"))
            parts.removeLast();
        // This breaks the signature as well, yet Malformed is expected, so decoding has to be
        // judged before the signature.
        if (change == QStringLiteral("garbage"))
            parts[1] = "!!!";
        token = parts.join('.');
        QJsonObject out;
        QCOMPARE(int(Jwt::verify(token, key, now, &out)), check);
        if (check == int(Jwt::Check::Valid))
            QCOMPARE(out.value(QStringLiteral("sub")).toString(), QStringLiteral("s"));
    }
};

QTEST_GUILESS_MAIN(LocalCloudParsing)
#include "tst_localcloud_parsing.moc"
