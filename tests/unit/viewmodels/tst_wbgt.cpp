/*
 * Checks the heat-stress lookup in two stages: first the stored table cell by cell, then the text
 * and image path that getWBGT returns for a reading. The expected values come from a second table,
 * and expectedWbgt and expectedLevel turn a key into the wanted result without calling the code
 * under test. The tests reach getWBGT through levelOf, or directly with a null reading. Texts
 * depend on the process-wide default QLocale, which is set to English before each test function,
 * so the tests do not depend on the order they run in.
 */
#include "viewmodels/WBGT.h"

#include <QLocale>
#include <QTest>
#include <cmath>
#include <limits>
#include <optional>

using namespace Velmora::ViewModel;
using DataClass::SensorData;
using Level = std::pair<QString, QString>;

namespace {

// The heat-stress table as it must be, typed in on its own: row = °C, then the WBGT at 20, 25,
// ... 100 % relative humidity.
struct Row {
    int temperature;
    // Column i stands for a humidity of 20 + 5 * i, so index 0 is 20 %, index 8 is 60 % and index
    // 16 is 100 %.
    int wbgt[17];
};
const Row expectedTable[] = {
    {21, {14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 19, 20, 20, 21, 21}},
    {22, {15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 20, 20, 21, 21, 22, 22}},
    {23, {15, 16, 16, 17, 18, 18, 19, 19, 20, 20, 20, 21, 21, 22, 22, 23, 23}},
    {24, {16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21, 22, 22, 23, 23, 24, 24}},
    {25, {17, 17, 18, 19, 19, 20, 20, 21, 21, 22, 22, 23, 23, 24, 24, 25, 25}},
    {26, {18, 18, 19, 20, 20, 21, 21, 22, 22, 23, 23, 24, 24, 25, 25, 26, 26}},
    {27, {18, 19, 20, 20, 21, 22, 22, 23, 23, 24, 24, 25, 25, 26, 26, 27, 27}},
    {28, {19, 20, 21, 21, 22, 22, 23, 24, 24, 25, 25, 26, 26, 27, 27, 28, 28}},
    {29, {20, 21, 21, 22, 23, 23, 24, 24, 25, 26, 26, 27, 27, 28, 28, 29, 29}},
    {30, {21, 21, 22, 23, 23, 24, 25, 25, 26, 26, 27, 28, 28, 29, 29, 30, 30}},
    {31, {21, 22, 23, 24, 24, 25, 26, 26, 27, 27, 28, 29, 29, 30, 30, 31, 31}},
    {32, {22, 23, 24, 24, 25, 26, 26, 27, 28, 28, 29, 29, 30, 31, 31, 32, 32}},
    {33, {23, 24, 25, 25, 26, 27, 27, 28, 29, 29, 30, 30, 31, 31, 32, 33, 33}},
    {34, {24, 25, 25, 26, 27, 28, 28, 29, 30, 30, 31, 31, 32, 32, 33, 34, 34}},
    {35, {24, 25, 26, 27, 28, 28, 29, 30, 30, 31, 32, 32, 33, 33, 34, 34, 35}},
    {36, {25, 26, 27, 28, 29, 29, 30, 31, 31, 32, 33, 33, 34, 34, 35, 35, 36}},
    {37, {26, 27, 28, 29, 29, 30, 31, 32, 32, 33, 34, 34, 35, 35, 36, 36, 37}},
    {38, {27, 28, 29, 29, 30, 31, 32, 33, 33, 34, 35, 35, 36, 36, 37, 37, 38}},
    {39, {27, 28, 29, 30, 31, 32, 33, 33, 34, 35, 35, 36, 37, 37, 38, 38, 39}},
    {40, {28, 29, 30, 31, 32, 33, 34, 34, 35, 36, 36, 37, 38, 38, 39, 39, 40}},
};

// Looks up a key that is already rounded; it does no rounding itself, so a test has to state the
// key it expects. For 30 °C and 60 % the column is (60 - 20) / 5 = 8, which gives 26. Keys off the
// grid give nullopt.
std::optional<int> expectedWbgt(int temperature, int humidity)
{
    // This must come before the division below. A humidity of 105 would give index 17, one past
    // the end of the row, and 62 would be cut down to column 8 and pass as 60 %.
    if (humidity < 20 || humidity > 100 || humidity % 5 != 0)
        return std::nullopt;
    for (const Row& row : expectedTable) {
        if (row.temperature == temperature)
            return row.wbgt[(humidity - 20) / 5];
    }
    return std::nullopt;
}

const Level outOfRange{QStringLiteral("Outside of estimated range"), QString()};

// English texts; the process runs with an English user-interface language unless a test says
// otherwise.
Level expectedLevel(std::optional<int> wbgt)
{
    if (!wbgt || *wbgt <= 0)
        return outOfRange;
    if (*wbgt >= 31)
        return {QStringLiteral("Danger"), QStringLiteral("Assets/wbgt_kiken.png")};
    if (*wbgt >= 28)
        return {QStringLiteral("High Alert"), QStringLiteral("Assets/wbgt_genju.png")};
    if (*wbgt >= 25)
        return {QStringLiteral("Vigilance"), QStringLiteral("Assets/wbgt_keikai.png")};
    return {QStringLiteral("Caution"), QStringLiteral("Assets/wbgt_tyui.png")};
}

// Runs one reading through the real lookup. The reading is a local that lives only for the call,
// and its values go in unrounded, so all rounding seen by the tests is done behind getWBGT.
Level levelOf(double temperature, double humidity)
{
    SensorData reading;
    reading.setTemperature(temperature);
    reading.setHumidity(humidity);
    return getWBGT(&reading);
}

QString show(const Level& level)
{
    // Both texts go into one arg call, which fills the markers in a single pass, so a percent sign
    // inside the first text cannot be taken for a marker.
    return QStringLiteral("(%1, %2)").arg(level.first, level.second);
}

const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale japanese(QLocale::Japanese, QLocale::Japan);
constexpr double infinite = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

class TestWbgt : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. It also repairs the locale
    // when followsTheUiLanguage stops at a failed check while Japanese is still set.
    void init() { QLocale::setDefault(english); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void tableHoldsEveryCell()
    {
        const auto& table = WBGTTable();
        // Mismatches are collected instead of checked one at a time, because a failed check leaves
        // the function and would hide the remaining wrong cells.
        QStringList wrong;
        for (const Row& row : expectedTable) {
            for (int column = 0; column < 17; ++column) {
                const std::pair key{row.temperature, 20 + 5 * column};
                const auto it = table.find(key);
                if (it == table.end())
                    wrong << QStringLiteral("(%1, %2) missing").arg(key.first).arg(key.second);
                else if (it->second != row.wbgt[column])
                    wrong << QStringLiteral("(%1, %2) = %3, not %4")
                                 .arg(key.first)
                                 .arg(key.second)
                                 .arg(it->second)
                                 .arg(row.wbgt[column]);
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        // 20 temperatures times 17 humidities make 340. The loop only looks up expected keys, so
        // this count is what reveals extra entries.
        QCOMPARE(table.size(), std::size_t(340));
    }

    // Every cell read at its own key, so that every value and band of the table reaches the screen.
    void everyCellGivesItsBand()
    {
        QStringList wrong;
        for (const Row& row : expectedTable) {
            for (int column = 0; column < 17; ++column) {
                const int humidity = 20 + 5 * column;
                const Level want = expectedLevel(row.wbgt[column]);
                const Level got = levelOf(row.temperature, humidity);
                if (got != want)
                    wrong << QStringLiteral("(%1, %2): %3, not %4")
                                 .arg(row.temperature)
                                 .arg(humidity)
                                 .arg(show(got), show(want));
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    // The rows sit where the rounding decides the band or whether the key is in the table, so a
    // rounding away from zero, a truncation or a rounding of the humidity itself shows.
    void rounding_data()
    {
        QTest::addColumn<double>("temperature");
        QTest::addColumn<double>("humidity");
        QTest::addColumn<int>("temperatureKey");
        QTest::addColumn<int>("humidityKey");
        QTest::addColumn<QString>("level");

        // The two keys after the readings are the expected rounded ones, and the last column is
        // the band they lead to.
        QTest::newRow("30.0, 60") << 30.0 << 60.0 << 30 << 60 << "Vigilance";
        QTest::newRow("40.4, 100") << 40.4 << 100.0 << 40 << 100 << "Danger";
        // Temperature: a tie goes to the even degree, down and up.
        QTest::newRow("24.5 -> 24") << 24.5 << 95.0 << 24 << 95 << "Caution";
        // Truncation would give key 27 and a WBGT of 27, which is Vigilance; key 28 gives 28,
        // which is High Alert.
        QTest::newRow("27.5 -> 28") << 27.5 << 100.0 << 28 << 100 << "High Alert";
        QTest::newRow("24.6 -> 25") << 24.6 << 95.0 << 25 << 95 << "Vigilance";
        QTest::newRow("27.4 -> 27") << 27.4 << 100.0 << 27 << 100 << "Vigilance";
        // At 100 % the row for 30 gives 30, still High Alert, while rounding away from zero would
        // reach 31 and Danger.
        QTest::newRow("30.5 -> 30") << 30.5 << 100.0 << 30 << 100 << "High Alert";
        QTest::newRow("20.5 -> 20, outside") << 20.5 << 50.0 << 20 << 50 << "Outside of estimated range";
        QTest::newRow("20.6 -> 21") << 20.6 << 50.0 << 21 << 50 << "Caution";
        QTest::newRow("21.5 -> 22") << 21.5 << 50.0 << 22 << 50 << "Caution";
        QTest::newRow("40.5 -> 40") << 40.5 << 20.0 << 40 << 20 << "High Alert";
        QTest::newRow("40.6 -> 41, outside") << 40.6 << 20.0 << 41 << 20 << "Outside of estimated range";
        // Humidity: divided by 5, then a tie goes to the even step.
        QTest::newRow("62.5 -> 60") << 28.0 << 62.5 << 28 << 60 << "Caution";
        // 57.5 / 5 = 11.5 goes to the even step 12, so the key is 60 and the WBGT 25. Step 11
        // would read 24 at 55 %, which is Caution.
        QTest::newRow("57.5 -> 60") << 29.0 << 57.5 << 29 << 60 << "Vigilance";
        QTest::newRow("67.5 -> 70") << 31.0 << 67.5 << 31 << 70 << "High Alert";
        QTest::newRow("72.4 -> 70") << 30.0 << 72.4 << 30 << 70 << "Vigilance";
        QTest::newRow("72.6 -> 75") << 30.0 << 72.6 << 30 << 75 << "High Alert";
        QTest::newRow("102.4 -> 100") << 40.0 << 102.4 << 40 << 100 << "Danger";
        // 102.5 / 5 = 20.5 goes down to step 20, so a reading above 100 % can still land on the
        // last column. At 103 the quotient is 20.6, the step 21 and the key 105, which has no
        // cell.
        QTest::newRow("102.5 -> 100") << 40.0 << 102.5 << 40 << 100 << "Danger";
        QTest::newRow("103 -> 105, outside") << 40.0 << 103.0 << 40 << 105 << "Outside of estimated range";
        QTest::newRow("17.5 -> 20") << 39.0 << 17.5 << 39 << 20 << "Vigilance";
        QTest::newRow("12.5 -> 10, outside") << 39.0 << 12.5 << 39 << 10 << "Outside of estimated range";
    }
    void rounding()
    {
        QFETCH(double, temperature);
        QFETCH(double, humidity);
        QFETCH(int, temperatureKey);
        QFETCH(int, humidityKey);
        QFETCH(QString, level);
        const Level want = expectedLevel(expectedWbgt(temperatureKey, humidityKey));
        QCOMPARE(want.first, level); // the row itself is consistent with the table
        QCOMPARE(levelOf(temperature, humidity), want);
    }

    // Pairs of neighbouring cells on each side of a band's edge.
    void bandEdges_data()
    {
        QTest::addColumn<int>("temperature");
        QTest::addColumn<int>("humidity");
        QTest::addColumn<int>("wbgt");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("image");

        QTest::newRow("24") << 24 << 95 << 24 << "Caution"
                            << "Assets/wbgt_tyui.png";
        QTest::newRow("25") << 25 << 95 << 25 << "Vigilance"
                            << "Assets/wbgt_keikai.png";
        QTest::newRow("27") << 27 << 95 << 27 << "Vigilance"
                            << "Assets/wbgt_keikai.png";
        QTest::newRow("28") << 28 << 95 << 28 << "High Alert"
                            << "Assets/wbgt_genju.png";
        QTest::newRow("30") << 30 << 95 << 30 << "High Alert"
                            << "Assets/wbgt_genju.png";
        QTest::newRow("31") << 31 << 95 << 31 << "Danger"
                            << "Assets/wbgt_kiken.png";
        QTest::newRow("lowest, 14") << 21 << 20 << 14 << "Caution"
                                    << "Assets/wbgt_tyui.png";
        QTest::newRow("highest, 40") << 40 << 100 << 40 << "Danger"
                                     << "Assets/wbgt_kiken.png";
    }
    void bandEdges()
    {
        QFETCH(int, temperature);
        QFETCH(int, humidity);
        QFETCH(int, wbgt);
        QFETCH(QString, level);
        QFETCH(QString, image);
        // Checks the data row against the expected table first. A key without a cell becomes -1,
        // which no row expects, so it shows up as a plain mismatch.
        QCOMPARE(expectedWbgt(temperature, humidity).value_or(-1), wbgt);
        QCOMPARE(levelOf(temperature, humidity), Level(level, image));
    }

    void outsideTheTable_data()
    {
        QTest::addColumn<double>("temperature");
        QTest::addColumn<double>("humidity");

        QTest::newRow("too cold") << 20.4 << 50.0;
        QTest::newRow("too hot") << 41.0 << 50.0;
        // 17.4 / 5 = 3.48 rounds to step 3, a key of 15, just below the first column.
        QTest::newRow("too dry") << 30.0 << 17.4;
        QTest::newRow("too humid") << 30.0 << 105.0;
        QTest::newRow("cold and dry") << 20.0 << 15.0;
        QTest::newRow("hot and dry") << 41.0 << 15.0;
        QTest::newRow("cold and humid") << 20.0 << 105.0;
        QTest::newRow("hot and humid") << 41.0 << 105.0;
        QTest::newRow("zero reading") << 0.0 << 0.0;
        QTest::newRow("below zero") << -30.0 << 50.0;
        QTest::newRow("negative humidity") << 30.0 << -50.0;
        QTest::newRow("huge") << 1e300 << 1e300;
        // 3e9 does not fit a 32-bit int, and converting such a double to int is undefined in C++,
        // so the reading has to be ruled out while it is still a double.
        QTest::newRow("beyond int") << 3e9 << 60.0;
        QTest::newRow("infinite") << infinite << -infinite;
        // Comparisons such as less-than and greater-than are false for NaN, so a range check that
        // only rejects values below or above the limits would let it through.
        QTest::newRow("not a number") << notANumber << notANumber;
        QTest::newRow("humidity not a number") << 30.0 << notANumber;
    }
    void outsideTheTable()
    {
        QFETCH(double, temperature);
        QFETCH(double, humidity);
        QCOMPARE(levelOf(temperature, humidity), outOfRange);
    }

    void noReading() { QCOMPARE(getWBGT(nullptr), outOfRange); }

    // The texts follow the user-interface language at the moment of the call.
    void followsTheUiLanguage()
    {
        QLocale::setDefault(japanese);
        QCOMPARE(levelOf(40, 100), Level(QStringLiteral("危険"), QStringLiteral("Assets/wbgt_kiken.png")));
        QCOMPARE(getWBGT(nullptr), Level(QStringLiteral("推定範囲外"), QString()));
        // Switching back within the same test shows that a text from the first calls is not kept
        // and returned again.
        QLocale::setDefault(english);
        QCOMPARE(levelOf(40, 100), Level(QStringLiteral("Danger"), QStringLiteral("Assets/wbgt_kiken.png")));
        QCOMPARE(getWBGT(nullptr), outOfRange);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestWbgt)
#include "tst_wbgt.moc"
