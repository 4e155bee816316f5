#pragma once
// The readings that pages bind to: one reading of a sensor (SensorData, also the JSON object of a
// reading) and one overview cell (SensorDataV2). Texts here are QStrings whose null value is
// "none", so that QML can bind them.
#include "Json.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>

namespace Velmora::ViewModel::DataClass {

class SensorData;
class SensorDataCollection;
using SensorDataPtr = std::shared_ptr<SensorData>;
using SensorDataCollectionPtr = std::shared_ptr<SensorDataCollection>;

class SensorData : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString datetime READ datetime WRITE setDatetime NOTIFY datetimeChanged)
    // Time follows datetime; it has no change notice of its own.
    Q_PROPERTY(QDateTime Time READ Time WRITE setTime NOTIFY datetimeChanged)
    Q_PROPERTY(double Temperature READ Temperature WRITE setTemperature NOTIFY TemperatureChanged)
    Q_PROPERTY(double Humidity READ Humidity WRITE setHumidity NOTIFY HumidityChanged)
    Q_PROPERTY(int CO2 READ CO2 WRITE setCO2 NOTIFY CO2Changed)
    Q_PROPERTY(bool IsOffline READ IsOffline WRITE setIsOffline NOTIFY IsOfflineChanged)
    Q_PROPERTY(Velmora::ViewModel::DataClass::SensorDataCollection* DataD READ dataDModel NOTIFY DataDChanged)
    Q_PROPERTY(QString trend READ trend WRITE setTrend NOTIFY trendChanged)

public:
    explicit SensorData(QObject* parent = nullptr);
    ~SensorData() override;

    QString datetime() const { return _datetime; }
    // Stores the text, then parses it into Time; throws std::invalid_argument (after storing)
    // when it is no date and time.
    void setDatetime(const QString& value);
    QDateTime Time() const { return _time; }
    void setTime(const QDateTime& value) { _time = value; }
    double Temperature() const { return _temperature; }
    void setTemperature(double value);
    double Humidity() const { return _humidity; }
    void setHumidity(double value);
    int CO2() const { return _co2; }
    void setCO2(int value);
    bool IsOffline() const { return _isOffline; }
    void setIsOffline(bool value);
    SensorDataCollectionPtr DataD() const { return _dataD; }
    void setDataD(SensorDataCollectionPtr value);
    SensorDataCollection* dataDModel() const { return _dataD.get(); }
    QString trend() const { return _trend; }
    void setTrend(const QString& value);

    // Raises PropertyChanged with the name, and the property's own notify signal when it has one.
    void NotifyPropertyChanged(const QString& propertyName);

    static constexpr auto Members()
    {
        using S = SensorData;
        return std::tuple{
            Json::Property("datetime", &S::datetime, &S::setDatetime),
            Json::Property("Time", &S::Time, &S::setTime),
            Json::Property("Temperature", &S::Temperature, &S::setTemperature),
            Json::Property("Humidity", &S::Humidity, &S::setHumidity),
            Json::Property("CO2", &S::CO2, &S::setCO2),
            Json::Property("IsOffline", &S::IsOffline, &S::setIsOffline),
            Json::Property("DataD", &S::DataD, &S::setDataD),
            Json::Property("trend", &S::trend, &S::setTrend),
        };
    }

signals:
    void PropertyChanged(const QString& propertyName);
    void datetimeChanged();
    void TemperatureChanged();
    void HumidityChanged();
    void CO2Changed();
    void IsOfflineChanged();
    void DataDChanged();
    void trendChanged();

protected:
    // Stores the value and announces it, also when it did not change.
    template <class O, class T, class V>
    void Set(T& field, V&& value, const QString& name, void (O::*signal)())
    {
        field = std::forward<V>(value);
        Changed(name, signal);
    }
    template <class O>
    void Changed(const QString& name, void (O::*signal)())
    {
        emit PropertyChanged(name);
        (static_cast<O*>(this)->*signal)();
    }

private:
    QString _datetime;
    QDateTime _time;
    double _temperature = 0;
    double _humidity = 0;
    int _co2 = 0;
    bool _isOffline = true;
    SensorDataCollectionPtr _dataD;
    QString _trend;
};

// One cell of the overview and of the sensor management list. SensorId is for the views only (a
// tapped row finds its sensor by it); cells are never JSON.
class SensorDataV2 : public SensorData {
    Q_OBJECT
    Q_PROPERTY(QString SensorId READ SensorId WRITE setSensorId NOTIFY SensorIdChanged)
    Q_PROPERTY(QString datetimeStr READ datetimeStr WRITE setDatetimeStr NOTIFY datetimeStrChanged)
    Q_PROPERTY(QString EnvAdvisorStr READ EnvAdvisorStr WRITE setEnvAdvisorStr NOTIFY EnvAdvisorStrChanged)
    Q_PROPERTY(
        QString Co2ImageSource READ Co2ImageSource WRITE setCo2ImageSource NOTIFY Co2ImageSourceChanged)
    Q_PROPERTY(QColor Co2TextColor READ Co2TextColor WRITE setCo2TextColor NOTIFY Co2TextColorChanged)
    Q_PROPERTY(QString SensorName READ SensorName WRITE setSensorName NOTIFY SensorNameChanged)
    // Computed from IsOffline on every read; bindings re-read it when IsOffline changes.
    Q_PROPERTY(QColor BackColor READ BackColor NOTIFY IsOfflineChanged)
    Q_PROPERTY(
        QString FirmwareVersion READ FirmwareVersion WRITE setFirmwareVersion NOTIFY FirmwareVersionChanged)
    Q_PROPERTY(int FirmwareVersionTime READ FirmwareVersionTime WRITE setFirmwareVersionTime NOTIFY
                   FirmwareVersionTimeChanged)
    Q_PROPERTY(bool DoesNeedfirmwareUpdate READ DoesNeedfirmwareUpdate WRITE setDoesNeedfirmwareUpdate NOTIFY
                   DoesNeedfirmwareUpdateChanged)
    Q_PROPERTY(bool IsFirmUp READ IsFirmUp WRITE setIsFirmUp NOTIFY IsFirmUpChanged)
    Q_PROPERTY(QString WBGT READ WBGT WRITE setWBGT NOTIFY WBGTChanged)
    Q_PROPERTY(
        QString WbgtImageSource READ WbgtImageSource WRITE setWbgtImageSource NOTIFY WbgtImageSourceChanged)

public:
    explicit SensorDataV2(QObject* parent = nullptr);

    QString SensorId() const { return sensorId_; }
    void setSensorId(const QString& value);
    QString datetimeStr() const { return _datetimeStr; }
    void setDatetimeStr(const QString& value);
    QString EnvAdvisorStr() const { return _envAdvisorStr; }
    void setEnvAdvisorStr(const QString& value);
    QString Co2ImageSource() const { return _co2ImageSource; }
    void setCo2ImageSource(const QString& value);
    QColor Co2TextColor() const { return _co2TextColor; }
    void setCo2TextColor(const QColor& value);
    QString SensorName() const { return _sensorName; }
    void setSensorName(const QString& value);
    QColor BackColor() const;
    QString FirmwareVersion() const { return _firmwareVersion; }
    void setFirmwareVersion(const QString& value);
    int FirmwareVersionTime() const { return _firmwareVersionTime; }
    void setFirmwareVersionTime(int value);
    bool DoesNeedfirmwareUpdate() const { return _doesNeedfirmwareUpdate; }
    void setDoesNeedfirmwareUpdate(bool value);
    bool IsFirmUp() const { return _isFirmUp; }
    void setIsFirmUp(bool value);
    QString WBGT() const { return _wbgt; }
    void setWBGT(const QString& value);
    QString WbgtImageSource() const { return _wbgtImageSource; }
    void setWbgtImageSource(const QString& value);

signals:
    void SensorIdChanged();
    void datetimeStrChanged();
    void EnvAdvisorStrChanged();
    void Co2ImageSourceChanged();
    void Co2TextColorChanged();
    void SensorNameChanged();
    void FirmwareVersionChanged();
    void FirmwareVersionTimeChanged();
    void DoesNeedfirmwareUpdateChanged();
    void IsFirmUpChanged();
    void WBGTChanged();
    void WbgtImageSourceChanged();

private:
    QString sensorId_;
    QString _datetimeStr;
    QString _envAdvisorStr;
    QString _co2ImageSource;
    QColor _co2TextColor = QColor::fromRgba(0);
    QString _sensorName;
    QString _firmwareVersion;
    int _firmwareVersionTime = 0;
    bool _doesNeedfirmwareUpdate = false;
    bool _isFirmUp = false;
    QString _wbgt;
    QString _wbgtImageSource;
};

// An observable list of readings, filled in place so that a chart bound to it follows. As a table
// model it has one row per reading and the columns Time, CO2, Temperature and Humidity (for the
// chart's model mappers); the roles carry every field of a reading (for views).
class SensorDataCollection : public QAbstractTableModel {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count NOTIFY CountChanged)

public:
    using Element = SensorDataPtr;
    enum Column { TimeColumn, CO2Column, TemperatureColumn, HumidityColumn, ColumnCount };
    enum Role {
        ReadingRole = Qt::UserRole + 1,
        DatetimeRole,
        TimeRole,
        TemperatureRole,
        HumidityRole,
        CO2Role,
        IsOfflineRole,
        TrendRole,
    };

    explicit SensorDataCollection(QObject* parent = nullptr);

    int Count() const { return int(_items.size()); }
    const QList<SensorDataPtr>& Items() const { return _items; }
    SensorDataPtr at(qsizetype index) const { return _items.at(index); }
    SensorDataPtr operator[](qsizetype index) const { return _items.at(index); }
    bool isEmpty() const { return _items.isEmpty(); }
    SensorDataPtr First() const { return _items.first(); }
    SensorDataPtr Last() const { return _items.last(); }
    auto begin() const { return _items.cbegin(); }
    auto end() const { return _items.cend(); }

    void Append(SensorDataPtr reading);
    void Insert(qsizetype index, SensorDataPtr reading);
    void RemoveAt(qsizetype index);
    void Clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void CountChanged();

private:
    QList<SensorDataPtr> _items;
};

} // namespace Velmora::ViewModel::DataClass
