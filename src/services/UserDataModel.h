#pragma once
// The in-memory model of the signed-in user's sensors: the sensor list as the cloud gives it, the
// latest reading of each sensor, the sampled readings of the last hour with their trend, the
// newest firmware of the sensor model and the selected sensor. One instance per process; it runs
// on the UI thread and fills itself only through AWSHelper::API.
#include "records/DataClass.h"
#include "records/SensorData.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

namespace Velmora::CS {

using SensorSettingsPtr = std::shared_ptr<ViewModel::DataClass::SensorSettings>;
// Sensors by sensor id, in the order of the cloud's reply.
using SensorDictionary = ViewModel::Json::OrderedMap<SensorSettingsPtr>;
using SensorSettingsList = QList<SensorSettingsPtr>;

class UserDataModel : public QObject {
    Q_OBJECT

public:
    // The firmware model whose newest version the sensors are compared with.
    static constexpr char FirmwareModel[] = "zefra";

    static UserDataModel& Instance();

    // ---- newest firmware of the sensor model (null / 0 until known) ----
    QString latestFirmwareVersion;
    qint32 latestFirmwareVersionTime = 0;
    QString latestFirmwareUpdateText;

    // ---- sensors ----
    // The records are shared with SensorList: a change through one is seen through the other.
    const SensorDictionary& Sensors() const { return _sensors; }
    // Replaces the dictionary and builds a new SensorList from it (stable by `registered`).
    void SetSensors(SensorDictionary sensors);
    // The records of Sensors ordered by `registered`, ties in reply order. Every assignment of
    // Sensors makes a new list; a copy taken before is never changed.
    const SensorSettingsList& SensorList() const { return sensorList_; }

    QHash<QString, ViewModel::DataClass::SensorDataPtr>& SensorDataNow() { return sensorDataNow_; }
    QHash<QString, ViewModel::DataClass::SensorDataCollectionPtr>& SensorDataDay() { return sensorDataDay_; }
    QHash<QString, QString>& Trends() { return trends_; }

    // Loads the sensor list. Only a reply that carries `sensors` replaces it (an empty object
    // empties it); a failed request keeps the list the model has.
    QCoro::Task<> GetSensors();

    // The selected sensor. Setting it writes "CurrentSensorId" to the settings store without
    // saving it; reading takes the stored id when there is one, else the first listed sensor.
    QString CurrentSensorId();
    void SetCurrentSensorId(const QString& sensorId);

    // ---- current readings ----
    // The latest reading of every listed sensor, one request after another. A reply without a
    // reading (also a failed or absent one) marks the sensor offline and keeps its last reading.
    QCoro::Task<> GetSelectedSensorDataNowAll();
    // The stored latest reading of the sensor; null when there is none. A null id fails with
    // std::invalid_argument, as every lookup by id does.
    ViewModel::DataClass::SensorDataPtr GetSelectedSensorDataNow(const QString& sensorId) const;

    // Operations no page calls.
    SensorSettingsPtr getSelectedSensor(const QString& sensorId) const;
    SensorSettingsPtr CurrentSensor() const;
    ViewModel::DataClass::SensorDataPtr CurrentSensorDataNow() const;
    // One step of the walk for the selected sensor, resp. the given one; only a reply with a
    // reading changes anything.
    QCoro::Task<> GetSensorDataNow();
    QCoro::Task<> GetSelectedSensorDataNowApi(QString sensorId);
    // Empties the readings, the day readings, the sensors (SensorList stays) and the trends.
    void AllSensorsClear();

    // ---- day readings and trends ----
    // Every listed sensor's last 60 minutes at once; fails after all have finished with the
    // error of the first failed sensor in list order.
    QCoro::Task<> GetSensorDataDaysLatest60min();
    QCoro::Task<> GetSelectedSensorDataDayLatest60min(QString sensorId);
    // The sensor's collection, created empty on first use; always the same object.
    ViewModel::DataClass::SensorDataCollectionPtr GetSelectedSensorDataDay(const QString& sensorId);
    // The sensor's trend text, stored as "" on first use.
    QString GetSelectedTrend(const QString& sensorId);
    // The start of the 60-minute window: local time now minus 60 minutes, ISO 8601 with seven
    // fractional digits and the local offset ("2026-01-01T08:00:00.0000000+09:00").
    static QString Latest60minStart();
    // Keeps every tenth reading of a day reply (the first, the 11th, ...) and gives the trend text
    // ("" for fewer than two kept readings). Exposed for tests and benchmarks.
    static QString SampleInto(ViewModel::DataClass::SensorDataCollection& collection,
                              const QList<ViewModel::DataClass::SensorDataPtr>& data);

    // Day paging of the selected sensor (no page calls these).
    ViewModel::DataClass::SensorDataCollectionPtr CurrentSensorDataDay();
    QCoro::Task<> GetSensorDataDayLatest();
    QCoro::Task<> GetSensorDataDayOlder();
    // The sensor's collection must exist already (std::out_of_range otherwise).
    QCoro::Task<> GetSelectedSensorDataDayOlder(QString sensorId);
    std::chrono::milliseconds CurrentSensorDataDaySpan();
    std::chrono::milliseconds GetSelectedSensorDataDaySpan(const QString& sensorId);

    // ---- firmware ----
    // The newest version, then every listed sensor's version side by side; fails after all have
    // finished with the error of the first failed sensor in list order.
    QCoro::Task<> GetFwVersion();
    // A reply without `version` keeps the newest version and time known before.
    QCoro::Task<> GetLatestFwVersion();
    // Compares the sensor's reported version with the newest by version time and sets the
    // sensor's firmware fields. Nothing changes for an offline sensor, a failed version request,
    // while no newest version is known, or for a sensor no longer in Sensors.
    QCoro::Task<> GetSelectedFwVersion(QString sensorId);
    void SetFwupPage(bool isFwupPage);

    // Tests and benchmarks: the state of a new model.
    void ResetForTests();

signals:
    // Sensors (and with it SensorList) was assigned.
    void SensorsChanged();

private:
    UserDataModel();
    QCoro::Task<> OlderInto(QString sensorId, ViewModel::DataClass::SensorDataCollectionPtr collection);
    static void RequireId(const QString& sensorId);

    QString _currentSensorId;
    SensorDictionary _sensors;
    SensorSettingsList sensorList_;
    QHash<QString, ViewModel::DataClass::SensorDataPtr> sensorDataNow_;
    QHash<QString, ViewModel::DataClass::SensorDataCollectionPtr> sensorDataDay_;
    QHash<QString, QString> trends_;
};

} // namespace Velmora::CS
