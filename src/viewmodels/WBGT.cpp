/*
 * Rates a reading by looking it up in a fixed table. getWBGT rounds temperature and humidity to a
 * table key, finds the value in the map that WBGTTable builds from the array, and picks the band
 * from the highest limit down. Whatever yields no key or no entry ends in the same out-of-range
 * answer.
 */
#include "WBGT.h"

#include "texts/AppResources.h"

#include <cmath>

namespace Velmora::ViewModel {
namespace {

using Velmora::Resources::AppResources;

// These constants tie array positions to map keys and must change together with the table: row 7,
// column 6 is 28 °C and 50 %, with the value 23.
constexpr int firstTemperature = 21;
constexpr int firstHumidity = 20;
constexpr int humidityStep = 5;
constexpr int temperatureCount = 20;
constexpr int humidityCount = 17;

// Rows 21 to 40 °C; columns 20, 25, ... 100 % RH.
constexpr int table[temperatureCount][humidityCount] = {
    {14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 19, 20, 20, 21, 21}, // 21
    {15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 20, 20, 21, 21, 22, 22}, // 22
    {15, 16, 16, 17, 18, 18, 19, 19, 20, 20, 20, 21, 21, 22, 22, 23, 23}, // 23
    {16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21, 22, 22, 23, 23, 24, 24}, // 24
    {17, 17, 18, 19, 19, 20, 20, 21, 21, 22, 22, 23, 23, 24, 24, 25, 25}, // 25
    {18, 18, 19, 20, 20, 21, 21, 22, 22, 23, 23, 24, 24, 25, 25, 26, 26}, // 26
    {18, 19, 20, 20, 21, 22, 22, 23, 23, 24, 24, 25, 25, 26, 26, 27, 27}, // 27
    {19, 20, 21, 21, 22, 22, 23, 24, 24, 25, 25, 26, 26, 27, 27, 28, 28}, // 28
    {20, 21, 21, 22, 23, 23, 24, 24, 25, 26, 26, 27, 27, 28, 28, 29, 29}, // 29
    {21, 21, 22, 23, 23, 24, 25, 25, 26, 26, 27, 28, 28, 29, 29, 30, 30}, // 30
    {21, 22, 23, 24, 24, 25, 26, 26, 27, 27, 28, 29, 29, 30, 30, 31, 31}, // 31
    {22, 23, 24, 24, 25, 26, 26, 27, 28, 28, 29, 29, 30, 31, 31, 32, 32}, // 32
    {23, 24, 25, 25, 26, 27, 27, 28, 29, 29, 30, 30, 31, 31, 32, 33, 33}, // 33
    {24, 25, 25, 26, 27, 28, 28, 29, 30, 30, 31, 31, 32, 32, 33, 34, 34}, // 34
    {24, 25, 26, 27, 28, 28, 29, 30, 30, 31, 32, 32, 33, 33, 34, 34, 35}, // 35
    {25, 26, 27, 28, 29, 29, 30, 31, 31, 32, 33, 33, 34, 34, 35, 35, 36}, // 36
    {26, 27, 28, 29, 29, 30, 31, 32, 32, 33, 34, 34, 35, 35, 36, 36, 37}, // 37
    {27, 28, 29, 29, 30, 31, 32, 33, 33, 34, 35, 35, 36, 36, 37, 37, 38}, // 38
    {27, 28, 29, 30, 31, 32, 33, 33, 34, 35, 35, 36, 37, 37, 38, 38, 39}, // 39
    {28, 29, 30, 31, 32, 33, 34, 34, 35, 36, 36, 37, 38, 38, 39, 39, 40}, // 40
};

std::map<std::pair<int, int>, int> buildTable()
{
    std::map<std::pair<int, int>, int> result;
    for (int row = 0; row < temperatureCount; ++row) {
        for (int column = 0; column < humidityCount; ++column)
            result.emplace(std::pair{firstTemperature + row, firstHumidity + humidityStep * column},
                           table[row][column]);
    }
    return result;
}

// Nearest whole number, ties to the even neighbour, whatever the floating-point rounding mode.
double roundHalfToEven(double value)
{
    const double below = std::floor(value);
    const double fraction = value - below; // exact
    if (fraction < 0.5)
        return below;
    if (fraction > 0.5)
        return below + 1;
    // An exact half goes to the even side: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. NaN fails
    // the comparisons above and comes out as NaN, which fitsKey then rejects.
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

// Far outside the table; keeps the conversion to int defined for any reading (NaN included).
bool fitsKey(double rounded)
{
    return std::isfinite(rounded) && std::fabs(rounded) < 1e6;
}

} // namespace

const std::map<std::pair<int, int>, int>& WBGTTable()
{
    // Initialised once by the first caller, also when several threads arrive together; later calls
    // share the same map.
    static const std::map<std::pair<int, int>, int> instance = buildTable();
    return instance;
}

std::pair<QString, QString> getWBGT(const DataClass::SensorData* sensorData)
{
    // The answer for a null reading, an unusable number and a key without an entry alike.
    std::pair<QString, QString> result{AppResources::STR_WBGT_OUT_OF_RANGE(), QString()};
    if (!sensorData)
        return result;

    const double temperature = roundHalfToEven(sensorData->Temperature());
    // Rounding happens in steps of 5 %, and the key multiplies back: 52.5 % is 10.5 steps, the tie
    // goes to 10, and the key holds 50. Readings just outside can thus still match, as 102.5 %
    // becomes 100 and 40.5 °C becomes 40.
    const double humiditySteps = roundHalfToEven(sensorData->Humidity() / 5.0);
    if (!fitsKey(temperature) || !fitsKey(humiditySteps))
        return result;
    const std::pair key{int(temperature), int(humiditySteps) * humidityStep};

    const auto& wbgtTable = WBGTTable();
    const auto entry = wbgtTable.find(key);
    if (entry == wbgtTable.end())
        return result;

    const int wbgt = entry->second;
    // Highest limit first, since each test checks only a lower bound. At 31 °C and 60 % the table
    // gives 27, which passes 25 but not 28. The smallest entry is 14, so an entry found always
    // lands in a band. The top and bottom bands share their texts with the CO2 levels, so
    // rewording those changes this display too.
    if (wbgt >= 31)
        return {AppResources::STR_CO2_BAD(), QStringLiteral("Assets/wbgt_kiken.png")};
    if (wbgt >= 28)
        return {AppResources::STR_HIGH_ALERT(), QStringLiteral("Assets/wbgt_genju.png")};
    if (wbgt >= 25)
        return {AppResources::STR_VIGILANCE(), QStringLiteral("Assets/wbgt_keikai.png")};
    if (wbgt >= 1)
        return {AppResources::STR_CO2_NOT_GOOD(), QStringLiteral("Assets/wbgt_tyui.png")};
    return result;
}

} // namespace Velmora::ViewModel
