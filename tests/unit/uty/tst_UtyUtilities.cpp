#include "services/IChangeApService.h"
#include "services/Uty.h"

#include "kit/Config.h"
#include "kit/DependencyService.h"
#include "kit/Timing.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

using namespace Velmora;
using CS::Uty;

namespace {

std::uint8_t bitwiseCrc8(std::uint8_t byte)
{
    std::uint8_t crc = byte;
    for (int bit = 0; bit < 8; ++bit)
        crc =
            (crc & 0x80) ? static_cast<std::uint8_t>((crc << 1) ^ 0x85) : static_cast<std::uint8_t>(crc << 1);
    return crc;
}

// Answers GetSSID with a fixed name; the other operations are not used by the utilities.
class FakeChangeApService : public CS::IChangeApService {
public:
    QString ssid;
    int getSsidCalls = 0;
    QCoro::Task<bool> InitializeWiFi() override { co_return true; }
    QCoro::Task<QString> GetSSID() override
    {
        ++getSsidCalls;
        const QString given = ssid; // co_return moves from what it is given
        co_return given;
    }
    QCoro::Task<bool> ChangeWifiRouterAsync(QString, QString) override { co_return false; }
    QCoro::Task<> removeNetworkInfo() override { co_return; }
    QCoro::Task<std::optional<QStringList>> GetSsidList() override { co_return std::nullopt; }
    void unbindNetwork() override {}
    bool DisconnectNetwork() override { return true; }
};

// The cipher parameters of these tests; the vectors below were made with `openssl enc`.
const QJsonObject testCipher{{QStringLiteral("AES_Key"), QStringLiteral("TestKey-16bytes!")},
                             {QStringLiteral("AES_IV"), QStringLiteral("TestIV--16bytes!")}};

} // namespace

class TestUtyUtilities : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", "JST-9"); // local time is UTC+9 in every test of this file
    }
    void cleanup()
    {
        Kit::Config::Reload();
        Kit::Clock::Set(nullptr);
        QLocale::setDefault(QLocale::system());
        Kit::DependencyService::Reset();
    }

    void crc8TableIsThePolynomialTable()
    {
        for (int i = 0; i < 256; ++i)
            QCOMPARE(Uty::CRC8Table[i], bitwiseCrc8(static_cast<std::uint8_t>(i)));
    }

    void crc8_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("crc");
        QTest::newRow("check string") << QByteArray("123456789") << 0x2A;
        QTest::newRow("one byte 0x01") << QByteArray(1, '\x01') << 0x85;
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("one byte 0xFF") << QByteArray(1, '\xff') << int(bitwiseCrc8(0xff));
        // A message followed by its own CRC gives 0 (no final XOR, no reflection).
        QTest::newRow("with its CRC appended") << QByteArray("123456789\x2A") << 0;
    }

    void crc8()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, crc);
        QCOMPARE(int(Uty::GetCrc8(data)), crc);
    }

    void mailAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // addr-spec
        QTest::newRow("plain") << "user@example.com" << true;
        QTest::newRow("dotted local part") << "first.last@example.co.jp" << true;
        QTest::newRow("atext specials") << "a!#$%&'*+-/=?^_`{|}~z@example.com" << true;
        QTest::newRow("single-label domain") << "user@localhost" << true;
        QTest::newRow("domain literal") << "user@[192.168.10.1]" << true;
        QTest::newRow("UTF-8 local part and domain") << "ユーザー@例え.jp" << true;
        QTest::newRow("surrounding blanks are folding white space") << "  user@example.com " << true;
        QTest::newRow("comment after the domain") << "user@example.com (home)" << true;
        QTest::newRow("nested comment") << "user(a (b) c)@example.com" << true;
        // quoted local parts
        QTest::newRow("quoted local part") << "\"john doe\"@example.com" << true;
        QTest::newRow("quoted at sign") << "\"a@b\"@example.com" << true;
        QTest::newRow("quoted pair") << "\"a\\\"b\"@example.com" << true;
        QTest::newRow("quoted trailing dot") << "\"user.\"@example.com" << true;
        QTest::newRow("unclosed quote") << "\"john@example.com" << false;
        QTest::newRow("quote in the middle of an atom") << "jo\"hn\"@example.com" << false;
        // name-addr
        QTest::newRow("display name") << "John Doe <john@example.com>" << true;
        QTest::newRow("quoted display name") << "\"Doe, John\" <john@example.com>" << true;
        QTest::newRow("display name with periods") << "John Q. Public <john@example.com>" << true;
        QTest::newRow("angle brackets only") << "<john@example.com>" << true;
        QTest::newRow("Japanese display name") << "山田 太郎 <taro@example.jp>" << true;
        QTest::newRow("unclosed angle") << "John <john@example.com" << false;
        QTest::newRow("text after the angle address") << "John <john@example.com> x" << false;
        QTest::newRow("empty angle brackets") << "John <>" << false;
        QTest::newRow("unquoted comma in display name") << "Doe, John <john@example.com>" << false;
        // refused
        QTest::newRow("empty") << "" << false;
        QTest::newRow("null") << QString() << false;
        QTest::newRow("blank only") << "   " << false;
        QTest::newRow("missing at sign") << "user.example.com" << false;
        QTest::newRow("two at signs") << "user@@example.com" << false;
        QTest::newRow("empty local part") << "@example.com" << false;
        QTest::newRow("empty domain") << "user@" << false;
        QTest::newRow("trailing dot in domain") << "user@example.com." << false;
        QTest::newRow("trailing dot in local part") << "user.@example.com" << false;
        QTest::newRow("leading dot") << ".user@example.com" << false;
        QTest::newRow("two dots") << "us..er@example.com" << false;
        QTest::newRow("space in local part") << "us er@example.com" << false;
        QTest::newRow("space in domain") << "user@exa mple.com" << false;
        QTest::newRow("two addresses") << "a@example.com, b@example.com" << false;
        QTest::newRow("unclosed comment") << "user@example.com (home" << false;
        QTest::newRow("line feed without fold") << "user@example.com\n" << false;
        QTest::newRow("folded line") << "user@example.com\r\n (x)" << true;
        QTest::newRow("control character") << QStringLiteral("us\x01"
                                                             "er@example.com")
                                           << false;
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "@example.com" << false;
        QTest::newRow("deep comment") << "a@b" + QString(100000, u'(') << false;
    }

    void mailAddress()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(Uty::IsValidMailAddress(text), valid);
    }

    void isConnectedZefra_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<bool>("result");
        QTest::newRow("sensor access point") << "ZEFRA_A1B2C3" << false;
        QTest::newRow("12 characters containing the prefix") << "xZEFRA_12345" << false;
        QTest::newRow("13 characters") << "ZEFRA_A1B2C3D" << true;
        QTest::newRow("11 characters") << "ZEFRA_A1B2C" << true;
        QTest::newRow("prefix in lower case") << "zefra_a1b2c3" << true;
        QTest::newRow("home router") << "HomeNetwork1" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("not connected") << QString() << true;
    }

    void isConnectedZefra()
    {
        QFETCH(QString, ssid);
        QFETCH(bool, result);
        FakeChangeApService service;
        service.ssid = ssid;
        Kit::DependencyService::RegisterInstance<CS::IChangeApService>(&service);
        QCOMPARE(QCoro::waitFor(Uty::IsConnectedZefra()), result);
        QCOMPARE(service.getSsidCalls, 1);
    }

    void isConnectedZefraWithoutService()
    {
        bool threw = false;
        QCoro::waitFor([&]() -> QCoro::Task<> {
            try {
                co_await Uty::IsConnectedZefra();
            } catch (const std::logic_error&) {
                threw = true;
            }
        }());
        QVERIFY(threw);
    }

    void cipherVectors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cipher");
        QTest::newRow("UTF-8 text") << QStringLiteral("Velmora テスト 123")
                                    << "HTGuNGkSeI/AvPdqArA7muuetsYzHXyLcWmEPl2iOKU=";
        QTest::newRow("empty text: one padding block") << ""
                                                       << "QhgTMtGKHeQvf5bgfDI2TQ==";
        QTest::newRow("one whole block: a full padding block")
            << "0123456789abcdef"
            << "6CoogYkJrIe++kO7pHRd7XTiDbuBV/p3YVKUHRxISls=";
    }

    void cipherVectors()
    {
        QFETCH(QString, text);
        QFETCH(QString, cipher);
        Kit::Config::Override(testCipher);
        QCOMPARE(Uty::Encrypt(text), cipher);
        QCOMPARE(Uty::Decrypt(cipher), text);
    }

    void cipherUsesTheConfiguration()
    {
        const QString built = Uty::Encrypt(QStringLiteral("secret"));
        Kit::Config::Override(testCipher);
        QVERIFY(Uty::Encrypt(QStringLiteral("secret")) != built);
        Kit::Config::Reload();
        QCOMPARE(Uty::Decrypt(built), QStringLiteral("secret"));
    }

    void decryptFailures_data()
    {
        QTest::addColumn<QString>("cipher");
        QTest::addColumn<QString>("message");
        QTest::newRow("not Base64") << "not base64!"
                                    << "not Base64";
        QTest::newRow("blank inside") << "QhgTMtGK HeQvf5bgfDI2TQ=="
                                      << "not Base64";
        QTest::newRow("non-ASCII") << QStringLiteral("ＱｈｇＴ") << "not Base64";
        QTest::newRow("empty") << ""
                               << "whole number of blocks";
        QTest::newRow("short") << "AAAA"
                               << "whole number of blocks";
        // One block of "0123456789abcdef" without padding: its last byte is no PKCS7 padding.
        QTest::newRow("wrong padding") << "6CoogYkJrIe++kO7pHRd7Q=="
                                       << "wrong padding";
    }

    void decryptFailures()
    {
        QFETCH(QString, cipher);
        QFETCH(QString, message);
        Kit::Config::Override(testCipher);
        try {
            Uty::Decrypt(cipher);
            QFAIL("Decrypt accepted a bad cipher text");
        } catch (const CS::CipherError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
        }
    }

    void cipherConfigurationOfWrongLength()
    {
        Kit::Config::Override({{QStringLiteral("AES_Key"), QStringLiteral("too-short")}});
        try {
            Uty::Encrypt(QStringLiteral("x"));
            QFAIL("a 9-byte key was used");
        } catch (const CS::CipherError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("AES_Key")), e.what());
        }
    }

    void md5_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("hash");
        QTest::newRow("empty") << ""
                               << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("abc") << "abc"
                             << "900150983cd24fb0d6963f7d28e17f72";
        QTest::newRow("UTF-8") << QStringLiteral("Velmora テスト") << "b36079be5418caae21538f17a9590250";
    }

    void md5()
    {
        QFETCH(QString, value);
        QFETCH(QString, hash);
        QCOMPARE(Uty::getHashedValue(value), hash);
    }

    void currentDateTime_data()
    {
        QTest::addColumn<QLocale>("ui");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ja-JP") << QLocale(QLocale::Japanese, QLocale::Japan) << "2026/03/04-07:05";
        QTest::newRow("en-US") << QLocale(QLocale::English, QLocale::UnitedStates) << "2026/03/04-07:05";
        QTest::newRow("de-DE") << QLocale(QLocale::German, QLocale::Germany) << "2026.03.04-07:05";
        // Short formats that start with blanks or direction marks ("AP h:mm", "d\u200F/M\u200F/yyyy").
        QTest::newRow("ko-KR") << QLocale(QLocale::Korean, QLocale::SouthKorea) << "2026.03.04-07:05";
        QTest::newRow("ar-EG") << QLocale(QLocale::Arabic, QLocale::Egypt) << "2026/03/04-07:05";
    }

    void currentDateTime()
    {
        QFETCH(QLocale, ui);
        QFETCH(QString, expected);
        QLocale::setDefault(ui);
        // 22:05:59 UTC the day before is 07:05 of 4 March at UTC+9.
        Kit::Clock::Set([] { return QDateTime(QDate(2026, 3, 3), QTime(22, 5, 59), Qt::UTC); });
        QCOMPARE(Uty::getCurrentDateTime(), expected);
    }

    void unixTime_data()
    {
        QTest::addColumn<QDateTime>("dt");
        QTest::addColumn<qint64>("seconds");
        const QDate newYear(2026, 1, 1);
        QTest::newRow("UTC reading") << QDateTime(newYear, QTime(9, 0), Qt::UTC) << qint64(1767225600);
        QTest::newRow("local reading")
            << QDateTime(newYear, QTime(9, 0), Qt::LocalTime) << qint64(1767225600);
        QTest::newRow("reading with another offset")
            << QDateTime(newYear, QTime(9, 0), QTimeZone(-5 * 3600)) << qint64(1767225600);
        QTest::newRow("epoch at UTC+9") << QDateTime(QDate(1970, 1, 1), QTime(9, 0), Qt::UTC) << qint64(0);
        QTest::newRow("milliseconds dropped")
            << QDateTime(QDate(1970, 1, 1), QTime(9, 0, 1, 999), Qt::UTC) << qint64(1);
        QTest::newRow("before the epoch")
            << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC) << qint64(-32400);
    }

    void unixTime()
    {
        QFETCH(QDateTime, dt);
        QFETCH(qint64, seconds);
        QCOMPARE(Uty::ToUnixTime(dt), seconds);
    }
};

QTEST_GUILESS_MAIN(TestUtyUtilities)
#include "tst_UtyUtilities.moc"
