/*
 * Turns the shared UserDataModel and the stored thresholds into cells, advice texts and a summary
 * line. GetSensorDataNow fills the model and then calls AllReload, whose notices make the bindings
 * read again through the ForView methods and SensorDataListItems; these run the computing methods
 * under Kit::ReportErrors. The values are not cached, but cells_ records the cells handed out, so
 * repeated reads between two reloads add up there until AllReload retires them.
 */
#include "SensorDataPageViewModel.h"

#include "kit/DebugLog.h"
#include "kit/Timing.h"
#include "services/Thresholds.h"
#include "services/Uty.h"
#include "texts/AppResources.h"

#include <QColor>
#include <QPointer>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace Velmora::ViewModel {

using namespace DataClass;
using CS::UserDataModel;
using Resources::AppResources;

namespace {

struct Thresholds {
    std::optional<int> low;
    std::optional<int> high;
};

// Keeps an unusable setting apart from a real number: " 1000 " gives 1000, while an empty text,
// "1000.5" or a number beyond the int range gives nullopt rather than 0.
std::optional<int> ParseThreshold(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

// Returns the setting as text, not as a number, because EnvAdvisorStr puts it into its message
// unparsed.
QString ThresholdText(const char* key, int fallback)
{
    return CS::Uty::LoadParam(QString::fromLatin1(key), QString::number(fallback));
}

Thresholds ReadThresholds()
{
    return {ParseThreshold(ThresholdText(CS::SettingsKey::ThresholdLow, CS::DEFAULT_THRESHOLD_LOW)),
            ParseThreshold(ThresholdText(CS::SettingsKey::ThresholdHigh, CS::DEFAULT_THRESHOLD_HIGH))};
}

struct Level {
    QColor color;
    const char* face;
};

// The lower bound of a band belongs to it and the upper one to the next. With low 1000 and high
// 2000, 999 is green, 1000 and 1999 are orange and 2000 is red. The test for 0 has to come first,
// since a cell without a reading carries CO2 0 and would otherwise show the green face.
Level LevelOf(int co2, int low, int high)
{
    if (co2 <= 0)
        return {QColor(0x00, 0x00, 0x00), "Assets/face_unknown.png"};
    if (co2 < low)
        return {QColor(0x00, 0x80, 0x00), "Assets/face_great.png"};
    if (co2 < high)
        return {QColor(0xFF, 0xA5, 0x00), "Assets/face_not_good.png"};
    return {QColor(0xFF, 0x00, 0x00), "Assets/face_bad.png"};
}

// Midnight of 1 January of year 1 is a valid QDateTime but stands for "no time" here, so it is
// tested besides isValid.
bool IsZeroDateTime(const QDateTime& time)
{
    return !time.isValid() || (time.date() == QDate(1, 1, 1) && time.time() == QTime(0, 0));
}

} // namespace

SensorDataPageViewModel::SensorDataPageViewModel(QObject* parent) : QObject(parent) {}

SensorDataPageViewModel::~SensorDataPageViewModel() = default; // the cells are children

// Sends the general notice with the property name first, then the property's own signal. Directly
// connected listeners run before this returns, so callers must have stored their new state
// beforehand.
void SensorDataPageViewModel::Announce(const QString& name, void (SensorDataPageViewModel::*signal)())
{
    emit PropertyChanged(name);
    (this->*signal)();
}

void SensorDataPageViewModel::setIsBusy(bool value)
{
    _isBusy = value;
    Announce(QStringLiteral("IsBusy"), &SensorDataPageViewModel::IsBusyChanged);
}

void SensorDataPageViewModel::setEnvAdvisorStrs(const QStringList&)
{
    Announce(QStringLiteral("EnvAdvisorStrs"), &SensorDataPageViewModel::EnvAdvisorStrsChanged);
}

void SensorDataPageViewModel::setEnvAdvisorStr(const QString&)
{
    Announce(QStringLiteral("EnvAdvisorStr"), &SensorDataPageViewModel::EnvAdvisorStrChanged);
}

QString SensorDataPageViewModel::UpdateSelectedAdvisor(const QString& sensorID)
{
    const Thresholds thresholds = ReadThresholds();
    // Both settings must parse; a single unusable one makes the advice unknown, even if the other
    // alone would settle the level.
    if (!thresholds.low || !thresholds.high)
        return AppResources::STR_UNKNOWN();
    const SensorDataPtr now = UserDataModel::Instance().GetSelectedSensorDataNow(sensorID);
    if (!now || now->CO2() == 0)
        return AppResources::STR_UNKNOWN();
    const int co2 = now->CO2();
    const int low = *thresholds.low;
    const int high = *thresholds.high;
    // With positive thresholds a negative reading fails this test and the two below and ends at
    // the last return as unknown.
    if (0 < co2 && co2 < low)
        return AppResources::STR_CO2_GREAT();
    if (low <= co2 && co2 < high)
        return AppResources::STR_CO2_NOT_GOOD();
    if (co2 >= high)
        return AppResources::STR_CO2_BAD();
    return AppResources::STR_UNKNOWN();
}

QStringList SensorDataPageViewModel::EnvAdvisorStrs()
{
    QStringList advice;
    // The loop holds a settings list object of its own while UpdateSelectedAdvisor goes back to
    // the model for each sensor.
    for (const CS::SensorSettingsPtr& sensor : CS::SensorSettingsList(UserDataModel::Instance().SensorList()))
        advice.append(UpdateSelectedAdvisor(sensor->sensorId.value_or(QString())));
    return advice;
}

QString SensorDataPageViewModel::EnvAdvisorStr()
{
    const QString low = ThresholdText(CS::SettingsKey::ThresholdLow, CS::DEFAULT_THRESHOLD_LOW);
    const QString high = ThresholdText(CS::SettingsKey::ThresholdHigh, CS::DEFAULT_THRESHOLD_HIGH);
    const QString danger = AppResources::STR_CO2_BAD();
    const QString caution = AppResources::STR_CO2_NOT_GOOD();
    QString result = QStringLiteral("");
    // Levels are recognised by comparing their display texts, so the danger and caution texts must
    // differ in each table and come from the same language as the advice. Caution is only
    // remembered, because a later sensor may still be at danger: for caution followed by danger
    // the line names the high threshold.
    for (const QString& advice : EnvAdvisorStrs()) {
        if (advice == danger)
            return Resources::Format(AppResources::STR_CO2_BAD_MSG(), {high});
        if (advice == caution)
            result = Resources::Format(AppResources::STR_CO2_BAD_MSG(), {low});
    }
    return result;
}

QString SensorDataPageViewModel::TimeText(const SensorData* reading, const QDate& today)
{
    if (!reading || IsZeroDateTime(reading->Time()))
        return QStringLiteral("--/-- --:--:--");
    const QDateTime time = reading->Time();
    const QString format =
        time.date() == today ? QStringLiteral("HH:mm:ss") : QStringLiteral("MM/dd HH:mm:ss");
    return CS::Uty::FormatDateTime(time, format);
}

QList<SensorDataV2*> SensorDataPageViewModel::SensorDataList()
{
    const Thresholds thresholds = ReadThresholds();
    int low = CS::DEFAULT_THRESHOLD_LOW;
    int high = CS::DEFAULT_THRESHOLD_HIGH;
    // The pair is replaced as a whole: if one setting does not parse, both defaults apply, so that
    // a stored low is not combined with a default high. Colour and face therefore still follow the
    // CO2 value when the advice text is unknown.
    if (thresholds.low && thresholds.high) {
        low = *thresholds.low;
        high = *thresholds.high;
    }
    // Taken once, so that a midnight passing during the loop cannot make cells of one list differ
    // in what counts as today.
    const QDate today = Kit::Clock::Now().date();

    UserDataModel& model = UserDataModel::Instance();
    const CS::SensorSettingsList sensors = model.SensorList();
    QList<SensorDataV2*> cells;
    cells.reserve(sensors.size());
    for (const CS::SensorSettingsPtr& s : sensors) {
        const QString sensorId = s->sensorId.value_or(QString());
        const SensorDataCollectionPtr day = model.GetSelectedSensorDataDay(sensorId);
        const QString trend = model.GetSelectedTrend(sensorId);
        // This pointer keeps the reading alive for the whole pass; getWBGT and TimeText only
        // borrow it and accept null.
        const SensorDataPtr now = model.GetSelectedSensorDataNow(sensorId);
        const auto [wbgtText, wbgtImage] = getWBGT(now.get());

        auto* cell = new SensorDataV2(this);
        // Recorded right after creation: if a later step throws, the cell is still in cells_ and
        // the next AllReload disposes of it.
        cells_.append(cell);
        cell->setSensorId(sensorId);
        cell->setCO2(now ? now->CO2() : 0);
        cell->setTemperature(now ? now->Temperature() : 0.0);
        cell->setHumidity(now ? now->Humidity() : 0.0);
        cell->setDatetimeStr(TimeText(now.get(), today));
        cell->setEnvAdvisorStr(UpdateSelectedAdvisor(sensorId));
        cell->setSensorName(s->name.value_or(QString()));
        cell->setIsOffline(now ? now->IsOffline() : true);
        cell->setDataD(day);
        cell->setTrend(trend);
        cell->setFirmwareVersion(s->firmwareVersion.value_or(QString()));
        cell->setFirmwareVersionTime(s->firmwareVersionTime);
        cell->setDoesNeedfirmwareUpdate(s->doesNeedfirmwareUpdate);
        cell->setIsFirmUp(s->isFirmUp);
        cell->setWBGT(wbgtText);
        cell->setWbgtImageSource(wbgtImage);
        // Uses the value already set on the cell, so setCO2 must come before this; without a
        // reading it is 0 and gives the unknown face.
        const Level level = LevelOf(cell->CO2(), low, high);
        cell->setCo2TextColor(level.color);
        cell->setCo2ImageSource(QString::fromLatin1(level.face));
        cells.append(cell);
    }
    if (!isResidtered) {
        // Stable, so sensors with equal CO2 keep their registration order: 800 (A), 0 (B), 1200
        // (C), 800 (D) becomes C, A, D, B. Sensors without a reading count as 0 and sink below the
        // positive ones.
        std::stable_sort(cells.begin(), cells.end(),
                         [](const SensorDataV2* a, const SensorDataV2* b) { return a->CO2() > b->CO2(); });
    }
    return cells;
}

QVariantList SensorDataPageViewModel::SensorDataListItems()
{
    QVariantList items;
    Kit::ReportErrors("SensorDataPageViewModel.SensorDataList", [&] {
        // The items are filled only after the complete list has come back, so a failure for one
        // sensor gives the view an empty list, not a shortened one.
        const QList<SensorDataV2*> cells = SensorDataList();
        items.reserve(cells.size());
        for (SensorDataV2* cell : cells)
            items.append(QVariant::fromValue<QObject*>(cell));
    });
    return items;
}

QStringList SensorDataPageViewModel::EnvAdvisorStrsForView()
{
    QStringList advice;
    Kit::ReportErrors("SensorDataPageViewModel.EnvAdvisorStrs", [&] { advice = EnvAdvisorStrs(); });
    return advice;
}

QString SensorDataPageViewModel::EnvAdvisorStrForView()
{
    QString summary = QStringLiteral("");
    Kit::ReportErrors("SensorDataPageViewModel.EnvAdvisorStr", [&] { summary = EnvAdvisorStr(); });
    return summary;
}

// Emptying cells_ before the first notice matters: cells created by views that read in reply
// collect in the emptied list and survive. Taken after the notices, the list would hold those new
// cells too, and they would be deleted while on display.
void SensorDataPageViewModel::AllReload()
{
    // Views read the list again while the notice is delivered; the cells they held before go
    // once the event loop has turned (a view may still touch them while it swaps its model).
    const QList<SensorDataV2*> retired = std::exchange(cells_, {});
    Announce(QStringLiteral("SensorDataList"), &SensorDataPageViewModel::SensorDataListChanged);
    Announce(QStringLiteral("EnvAdvisorStr"), &SensorDataPageViewModel::EnvAdvisorStrChanged);
    Announce(QStringLiteral("EnvAdvisorStrs"), &SensorDataPageViewModel::EnvAdvisorStrsChanged);
    for (SensorDataV2* cell : retired)
        cell->deleteLater();
}

QCoro::Task<> SensorDataPageViewModel::GetSensorDataNow()
{
    // Lives in the coroutine's own frame and turns null when the view model is destroyed during a
    // wait, so no member may be touched after a co_await without testing it.
    const QPointer<SensorDataPageViewModel> self(this);
    UserDataModel& model = UserDataModel::Instance();
    // If either request throws, the reload is skipped and the exception reaches whoever awaits
    // this task.
    co_await model.GetSelectedSensorDataNowAll();
    co_await model.GetSensorDataDaysLatest60min();
    if (self) // the page may have gone while the requests ran
        AllReload();
}

} // namespace Velmora::ViewModel
