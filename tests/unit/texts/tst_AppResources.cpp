/*
 * Checks the English and Japanese text tables behind AppResources against a JSON fixture compiled
 * in as a Qt resource, then checks lookup, the getters, the layout property table and Format. Qt
 * Test runs the private slots of the class, and a slot ending in _data supplies the rows for the
 * slot of the same name. Tests that depend on the user-interface language change the process-wide
 * default locale, which cleanup() puts back. The texts themselves are compared both directly in
 * the tables and through GetString, so a wrong table and a wrong lookup show up separately.
 */
#include "AppResourcesTexts.h"
#include "kit/CultureInfo.h"
#include "texts/AppResources.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace Velmora::Resources;

namespace {

using Getter = QString (*)();
struct GetterEntry {
    const char* name;
    Getter getter;
};
// Each name in the key list expands to its string and the address of the static getter of that
// name: STR_OK becomes {"STR_OK", &AppResources::STR_OK}. A listed key without a getter therefore
// fails to compile.
const GetterEntry getters[] = {
#define VELMORA_TEXT_KEY(key) {#key, &AppResources::key},
#include "AppResourceKeys.h"
#undef VELMORA_TEXT_KEY
};

const QLocale japanese(QLocale::Japanese, QLocale::Japan);
const QLocale english(QLocale::English, QLocale::UnitedStates);

// Reads and parses the resource again on each call. A missing file aborts the run, while malformed
// JSON yields an empty object, which the key count in tablesHoldExactlyTheKeys() then rejects.
QJsonObject fixture()
{
    QFile f(QStringLiteral(":/fixture/fixed-texts.json"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture missing");
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Takes a copy because sort() works in place. Hash keys come in no fixed order, so lists built
// from them must be sorted before they are compared.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// The placeholder indices a text uses ("{{" is a brace, not a placeholder).
QSet<int> placeholderIndices(QString text)
{
    // Escapes go first, or the digits in "{{0}}" would count as a placeholder. "{{{0}}}" shrinks
    // to "{0}", so the real placeholder inside escaped braces is still found.
    text.replace(QStringLiteral("{{"), QString()).replace(QStringLiteral("}}"), QString());
    QSet<int> found;
    // Captures only the digits and skips anything up to the closing brace, so "{1,4}" counts as
    // index 1. Repeated indices collapse in the set.
    static const QRegularExpression re(QStringLiteral("\\{(\\d+)[^}]*\\}"));
    for (const auto& m : re.globalMatch(text))
        found.insert(m.captured(1).toInt());
    return found;
}

// "ja" selects the Japanese table and any other value the neutral one, which holds the English
// texts.
const QHash<QString, QString>& table(const QString& language)
{
    const auto& rm = AppResources::ResourceManager();
    return language == QLatin1String("ja") ? rm.JapaneseTable() : rm.NeutralTable();
}

} // namespace

class TestAppResources : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also after a failure. A
    // failed QCOMPARE returns from its test at once, so a reset at the end of a test body would be
    // skipped.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void tablesHoldExactlyTheKeys()
    {
        QStringList expected;
        for (const auto& v : fixture().value(QStringLiteral("keys")).toArray())
            expected << v.toString();
        // Must be changed together with the fixture's key list.
        QCOMPARE(expected.size(), 364);
        expected.sort();
        const auto& rm = AppResources::ResourceManager();
        // Comparing whole sorted lists catches missing and surplus keys alike. A key listed twice
        // in the fixture fails too, since a hash holds it once.
        QCOMPARE(sorted(rm.NeutralTable().keys()), expected);
        QCOMPARE(sorted(rm.JapaneseTable().keys()), expected);
        QStringList getterNames;
        for (const auto& g : getters)
            getterNames << QString::fromLatin1(g.name);
        QCOMPARE(sorted(getterNames), expected);
        for (const QString& key : expected) {
            // Trimmed first, so a text of nothing but white space counts as missing.
            QVERIFY2(!rm.NeutralTable().value(key).trimmed().isEmpty(), qPrintable(key));
            QVERIFY2(!rm.JapaneseTable().value(key).trimmed().isEmpty(), qPrintable(key));
        }
    }

    void fixedWording_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QJsonObject fx = fixture();
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("ja")}) {
            const QJsonObject texts = fx.value(language).toObject();
            for (auto it = texts.begin(); it != texts.end(); ++it)
                QTest::newRow(qPrintable(language + QLatin1Char(' ') + it.key()))
                    << language << it.key() << it.value().toString();
        }
    }

    void fixedWording()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(table(language).value(key), expected);
        const QLocale culture = language == QLatin1String("ja") ? japanese : english;
        QCOMPARE(AppResources::ResourceManager().GetString(key, culture), expected);
    }

    void sameTextAsAnotherKey()
    {
        const QJsonObject same = fixture().value(QStringLiteral("sameText")).toObject();
        // Without this an absent section would let the loop pass with nothing compared.
        QVERIFY(!same.isEmpty());
        for (auto it = same.begin(); it != same.end(); ++it)
            for (const QString& language : {QStringLiteral("en"), QStringLiteral("ja")})
                QCOMPARE(table(language).value(it.key()), table(language).value(it.value().toString()));
    }

    // Every text of both tables: its placeholders are exactly {0}..{n-1} with the n of the
    // fixture (none for unlisted keys), and it formats with n arguments but not with fewer.
    void placeholders_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("count");
        // The count is kept per key and language, because a translation may use fewer
        // placeholders. A key or language absent from the fixture gives 0 through the chained
        // default values.
        const QJsonObject listed = fixture().value(QStringLiteral("placeholders")).toObject();
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("ja")})
            for (const QString& key : AppResources::ResourceManager().Keys())
                QTest::newRow(qPrintable(language + QLatin1Char(' ') + key))
                    << language << key << listed.value(key).toObject().value(language).toInt(0);
    }

    void placeholders()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(int, count);
        const QString text = table(language).value(key);
        QSet<int> expected;
        QStringList args;
        for (int i = 0; i < count; ++i) {
            expected.insert(i);
            // The closing bracket keeps the arguments distinct: "<arg1>" is not found inside
            // "<arg10>".
            args << QStringLiteral("<arg%1>").arg(i);
        }
        // Set equality also catches gaps: with a count of 2, a text using {0} and {2} gives {0, 2}
        // instead of {0, 1}.
        QCOMPARE(placeholderIndices(text), expected);
        const QString formatted = Format(text, args);
        for (const QString& a : args)
            QVERIFY2(formatted.contains(a), qPrintable(formatted));
        // Dropping one argument leaves count - 1 of them, so the highest index has none and Format
        // must throw. With a count of 0 there is nothing to drop.
        if (count > 0)
            QVERIFY_THROWS_EXCEPTION(FormatError, Format(text, args.mid(1)));
    }

    void formatsAsUsed()
    {
        const auto& rm = AppResources::ResourceManager();
        QCOMPARE(Format(rm.GetString(QStringLiteral("STR_CO2_BAD_MSG"), english), 1500),
                 QStringLiteral("There is a measurement point where CO₂ greater than or equal to 1500 ppm."));
        QCOMPARE(Format(rm.GetString(QStringLiteral("STR_CO2_BAD_MSG"), japanese), 1500),
                 QStringLiteral("1500ppm以上の計測地点があります。"));
        QCOMPARE(Format(rm.GetString(QStringLiteral("STR_CONNECTION_CONFIRMATION"), english), 3),
                 QStringLiteral("Checking connection... (3 time)"));
        QCOMPARE(Format(rm.GetString(QStringLiteral("STR_CONNECTION_CONFIRMATION"), japanese), 3),
                 QStringLiteral("接続確認中…(3回目)"));
        // The Japanese text names no network, so the name passed is simply not shown.
        QVERIFY(
            !Format(rm.GetString(QStringLiteral("STR_SENSOR_CONNECT_SENSOR_ERROR"), japanese), "ZEFRA_A1B2C3")
                 .contains(QStringLiteral("ZEFRA_A1B2C3")));
    }

    void compositeFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("fails");
        // Two arguments of different length: {2} is the first index out of range, and "bc" makes
        // the padding visible, with width 4 adding two spaces.
        const QStringList ab{QStringLiteral("a"), QStringLiteral("bc")};
        QTest::newRow("plain") << "no braces" << ab << "no braces" << false;
        QTest::newRow("reordered, repeated") << "{1}-{0}-{1}" << ab << "bc-a-bc" << false;
        // Doubled braces are read from the left: in "{{{0}}}" the first pair gives "{", then {0}
        // gives "a", then the last pair gives "}".
        QTest::newRow("escaped braces") << "{{0}} {{{0}}}" << ab << "{0} {a}" << false;
        QTest::newRow("right aligned") << "[{1,4}]" << ab << "[  bc]" << false;
        QTest::newRow("left aligned") << "[{1,-4}]" << ab << "[bc  ]" << false;
        // The width is a minimum, so a longer argument is not cut.
        QTest::newRow("width below length") << "[{1,1}]" << ab << "[bc]" << false;
        // In the failing rows the expected text is not looked at.
        QTest::newRow("index without argument") << "{2}" << ab << "" << true;
        QTest::newRow("no index") << "{}" << ab << "" << true;
        QTest::newRow("not a number") << "{a}" << ab << "" << true;
        QTest::newRow("unclosed") << "{0" << ab << "" << true;
        QTest::newRow("lone open") << "x{" << ab << "" << true;
        QTest::newRow("lone close") << "x}y" << ab << "" << true;
        // Specifiers after a colon are rejected, so a table text must not use one.
        // placeholderIndices() would accept it, but the Format call in placeholders() would throw.
        QTest::newRow("format specifier") << "{0:N2}" << ab << "" << true;
        // The index exceeds a 32-bit int and must be reported, not wrapped round to some valid
        // index.
        QTest::newRow("huge index") << "{99999999999}" << ab << "" << true;
    }

    void compositeFormat()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QFETCH(bool, fails);
        if (fails)
            QVERIFY_THROWS_EXCEPTION(FormatError, Format(format, args));
        else
            QCOMPARE(Format(format, args), expected);
    }

    // Line breaks are CR LF pairs, CO₂ carries the subscript, Japanese uses full-width punctuation.
    void writingConventions()
    {
        // Matches a CR with no LF after it or an LF with no CR before it, so "\r\n" passes and
        // "\n\r" does not.
        const QRegularExpression loneBreak(QStringLiteral("\r(?!\n)|(?<!\r)\n"));
        // The first four marks are refused anywhere in a Japanese text, even in "1,500". A full
        // stop is refused only next to a non-ASCII character, so "3.5" passes.
        const QRegularExpression halfWidthJapanesePunctuation(
            QStringLiteral("[!?,;]|\\.(?=[^\\x00-\\x7f])|(?<=[^\\x00-\\x7f])\\."));
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("ja")}) {
            const auto& t = table(language);
            for (auto it = t.cbegin(); it != t.cend(); ++it) {
                const QString where =
                    language + QLatin1Char(' ') + it.key() + QStringLiteral(": ") + it.value();
                QVERIFY2(!loneBreak.match(it.value()).hasMatch(), qPrintable(where));
                // Only the text is searched, as key names such as STR_CO2_BAD_MSG do contain the
                // plain digit.
                QVERIFY2(!it.value().contains(QStringLiteral("CO2")), qPrintable(where));
                if (language == QLatin1String("ja"))
                    QVERIFY2(!halfWidthJapanesePunctuation.match(it.value()).hasMatch(), qPrintable(where));
            }
        }
    }

    // Catches a getter that returns the text of another key, under both languages.
    void getterEqualsLookupByName()
    {
        const auto& rm = AppResources::ResourceManager();
        for (const QLocale& ui : {japanese, english}) {
            QLocale::setDefault(ui);
            for (const auto& g : getters)
                QCOMPARE(g.getter(), rm.GetString(QString::fromLatin1(g.name), AppResources::Culture));
        }
    }

    // Only Japanese selects the Japanese table; German, Chinese and the C locale fall back to the
    // neutral English one.
    void lookupFollowsUiLanguage_data()
    {
        QTest::addColumn<QLocale>("ui");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("ja-JP") << japanese << QStringLiteral("キャンセル");
        QTest::newRow("ja without territory") << QLocale(QLocale::Japanese) << QStringLiteral("キャンセル");
        QTest::newRow("en-US") << english << QStringLiteral("Cancel");
        QTest::newRow("de-DE") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("Cancel");
        QTest::newRow("zh-CN") << QLocale(QLocale::Chinese, QLocale::China) << QStringLiteral("Cancel");
        QTest::newRow("C") << QLocale::c() << QStringLiteral("Cancel");
    }

    void lookupFollowsUiLanguage()
    {
        QFETCH(QLocale, ui);
        QFETCH(QString, cancel);
        // A set Culture would take precedence over the default locale, and the rows would then
        // prove nothing.
        QVERIFY(!AppResources::Culture.has_value());
        QLocale::setDefault(ui);
        QCOMPARE(AppResources::STR_CANCEL(), cancel);
        QCOMPARE(AppResources::STR_OK(), QStringLiteral("OK"));
    }

    // The return to English at the end would expose a text remembered from an earlier lookup.
    void switchingBetweenTwoLookups()
    {
        QLocale::setDefault(english);
        QCOMPARE(AppResources::STR_YES(), QStringLiteral("Yes"));
        QLocale::setDefault(japanese);
        QCOMPARE(AppResources::STR_YES(), QStringLiteral("はい"));
        QCOMPARE(AppResources::ResourceManager().GetString(QStringLiteral("STR_NO"), AppResources::Culture),
                 QStringLiteral("いいえ"));
        QLocale::setDefault(english);
        QCOMPARE(AppResources::STR_YES(), QStringLiteral("Yes"));
    }

    // The default locale is set to the opposite language each time, so the expected text can come
    // only from the culture passed in.
    void explicitCultureWins()
    {
        QLocale::setDefault(english);
        QCOMPARE(AppResources::ResourceManager().GetString(QStringLiteral("STR_ERR"), japanese),
                 QStringLiteral("エラー"));
        QLocale::setDefault(japanese);
        QCOMPARE(AppResources::ResourceManager().GetString(QStringLiteral("STR_ERR"), english),
                 QStringLiteral("Error"));
    }

    // The layouts' table: one property per key, the getter's text, read again when the
    // user-interface culture changes.
    void layoutTableFollowsTheCulture()
    {
        AppResourcesTexts* texts = AppResourcesTexts::Instance();
        // Starting at propertyOffset() leaves out inherited properties such as objectName.
        const QMetaObject* meta = texts->metaObject();
        QStringList properties;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            properties << QString::fromLatin1(meta->property(i).name());
        // Keys() is compared as it comes, so it must also be in ascending order.
        QCOMPARE(sorted(properties), AppResources::ResourceManager().Keys());

        // Must exist before the first switch, since both switches are counted below.
        QSignalSpy changed(texts, &AppResourcesTexts::CultureChanged);
        Velmora::Kit::CultureInfo::SetCurrentUICulture(english);
        QCOMPARE(texts->property("STR_YES").toString(), QStringLiteral("Yes"));
        Velmora::Kit::CultureInfo::SetCurrentUICulture(japanese);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(texts->property("STR_YES").toString(), QStringLiteral("はい"));
        // Japanese is still current here, so properties and getters are read under the same
        // language.
        for (const auto& g : getters)
            QCOMPARE(texts->property(g.name).toString(), g.getter());
    }

    // isNull() is stricter than isEmpty(): an unknown key must be distinguishable from a key whose
    // text is empty.
    void unknownKeyIsNull()
    {
        QVERIFY(AppResources::ResourceManager().GetString(QStringLiteral("STR_NOT_A_KEY")).isNull());
        QVERIFY(AppResources::ResourceManager().GetString(QString()).isNull());
    }

    // Run by the system-language entries of CTest, in processes started under LANGUAGE/LC_ALL.
    void followsSystemLanguage()
    {
        const QByteArray expected = qgetenv("VELMORA_EXPECT_UI_LANGUAGE");
        if (expected.isEmpty())
            QSKIP("run under a chosen system language only");
        // Any value other than "ja" expects the English texts.
        const bool japaneseUi = expected == "ja";
        QCOMPARE(TextResourceManager::CurrentUiLanguageIsJapanese(), japaneseUi);
        QCOMPARE(AppResources::STR_WARNING(),
                 japaneseUi ? QStringLiteral("警告") : QStringLiteral("Warning"));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestAppResources)
#include "tst_AppResources.moc"
