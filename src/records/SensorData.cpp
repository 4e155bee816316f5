#include "SensorData.h"

#include <QMetaProperty>
#include <stdexcept>

namespace Velmora::ViewModel::DataClass {

SensorData::SensorData(QObject* parent) : QObject(parent) {}

SensorData::~SensorData() = default;

void SensorData::NotifyPropertyChanged(const QString& propertyName)
{
    emit PropertyChanged(propertyName);
    const QMetaObject* meta = metaObject();
    const int index = meta->indexOfProperty(propertyName.toLatin1().constData());
    if (index < 0)
        return;
    const QMetaProperty property = meta->property(index);
    if (property.hasNotifySignal() && isSignalConnected(property.notifySignal()))
        property.notifySignal().invoke(this, Qt::DirectConnection);
}

void SensorData::setDatetime(const QString& value)
{
    _datetime = value;
    auto parsed = Json::ParseDateTime(value);
    if (!parsed) {
        throw std::invalid_argument(value.isNull() ? std::string("no date and time given")
                                                   : "'" + value.toStdString() + "' is not a date and time");
    }
    _time = std::move(*parsed);
    Changed(QStringLiteral("datetime"), &SensorData::datetimeChanged);
}

void SensorData::setTemperature(double value)
{
    Set(_temperature, value, QStringLiteral("Temperature"), &SensorData::TemperatureChanged);
}

void SensorData::setHumidity(double value)
{
    Set(_humidity, value, QStringLiteral("Humidity"), &SensorData::HumidityChanged);
}

void SensorData::setCO2(int value)
{
    Set(_co2, value, QStringLiteral("CO2"), &SensorData::CO2Changed);
}

void SensorData::setIsOffline(bool value)
{
    Set(_isOffline, value, QStringLiteral("IsOffline"), &SensorData::IsOfflineChanged);
}

void SensorData::setDataD(SensorDataCollectionPtr value)
{
    Set(_dataD, std::move(value), QStringLiteral("DataD"), &SensorData::DataDChanged);
}

void SensorData::setTrend(const QString& value)
{
    Set(_trend, value, QStringLiteral("trend"), &SensorData::trendChanged);
}

// ---------------------------------------------------------------------------------------------

SensorDataV2::SensorDataV2(QObject* parent) : SensorData(parent) {}

QColor SensorDataV2::BackColor() const
{
    return IsOffline() ? QColor(0xD3, 0xD3, 0xD3) : QColor(0xFF, 0xFF, 0xFF);
}

void SensorDataV2::setSensorId(const QString& value)
{
    Set(sensorId_, value, QStringLiteral("SensorId"), &SensorDataV2::SensorIdChanged);
}

void SensorDataV2::setDatetimeStr(const QString& value)
{
    Set(_datetimeStr, value, QStringLiteral("datetimeStr"), &SensorDataV2::datetimeStrChanged);
}

void SensorDataV2::setEnvAdvisorStr(const QString& value)
{
    Set(_envAdvisorStr, value, QStringLiteral("EnvAdvisorStr"), &SensorDataV2::EnvAdvisorStrChanged);
}

void SensorDataV2::setCo2ImageSource(const QString& value)
{
    Set(_co2ImageSource, value, QStringLiteral("Co2ImageSource"), &SensorDataV2::Co2ImageSourceChanged);
}

void SensorDataV2::setCo2TextColor(const QColor& value)
{
    Set(_co2TextColor, value, QStringLiteral("Co2TextColor"), &SensorDataV2::Co2TextColorChanged);
}

void SensorDataV2::setSensorName(const QString& value)
{
    Set(_sensorName, value, QStringLiteral("SensorName"), &SensorDataV2::SensorNameChanged);
}

void SensorDataV2::setFirmwareVersion(const QString& value)
{
    Set(_firmwareVersion, value, QStringLiteral("FirmwareVersion"), &SensorDataV2::FirmwareVersionChanged);
}

void SensorDataV2::setFirmwareVersionTime(int value)
{
    Set(_firmwareVersionTime, value, QStringLiteral("FirmwareVersionTime"),
        &SensorDataV2::FirmwareVersionTimeChanged);
}

void SensorDataV2::setDoesNeedfirmwareUpdate(bool value)
{
    Set(_doesNeedfirmwareUpdate, value, QStringLiteral("DoesNeedfirmwareUpdate"),
        &SensorDataV2::DoesNeedfirmwareUpdateChanged);
}

void SensorDataV2::setIsFirmUp(bool value)
{
    Set(_isFirmUp, value, QStringLiteral("IsFirmUp"), &SensorDataV2::IsFirmUpChanged);
}

void SensorDataV2::setWBGT(const QString& value)
{
    Set(_wbgt, value, QStringLiteral("WBGT"), &SensorDataV2::WBGTChanged);
}

void SensorDataV2::setWbgtImageSource(const QString& value)
{
    Set(_wbgtImageSource, value, QStringLiteral("WbgtImageSource"), &SensorDataV2::WbgtImageSourceChanged);
}

// ---------------------------------------------------------------------------------------------

SensorDataCollection::SensorDataCollection(QObject* parent) : QAbstractTableModel(parent) {}

void SensorDataCollection::Append(SensorDataPtr reading)
{
    Insert(_items.size(), std::move(reading));
}

void SensorDataCollection::Insert(qsizetype index, SensorDataPtr reading)
{
    beginInsertRows({}, int(index), int(index));
    _items.insert(index, std::move(reading));
    endInsertRows();
    emit CountChanged();
}

void SensorDataCollection::RemoveAt(qsizetype index)
{
    beginRemoveRows({}, int(index), int(index));
    _items.removeAt(index);
    endRemoveRows();
    emit CountChanged();
}

void SensorDataCollection::Clear()
{
    beginResetModel();
    _items.clear();
    endResetModel();
    emit CountChanged();
}

int SensorDataCollection::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_items.size());
}

int SensorDataCollection::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SensorDataCollection::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _items.size())
        return {};
    const SensorData* reading = _items.at(index.row()).get();
    if (!reading)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case TimeColumn:
            return reading->Time();
        case CO2Column:
            return reading->CO2();
        case TemperatureColumn:
            return reading->Temperature();
        case HumidityColumn:
            return reading->Humidity();
        default:
            return {};
        }
    }
    switch (role) {
    case ReadingRole:
        return QVariant::fromValue(const_cast<SensorData*>(reading));
    case DatetimeRole:
        return reading->datetime();
    case TimeRole:
        return reading->Time();
    case TemperatureRole:
        return reading->Temperature();
    case HumidityRole:
        return reading->Humidity();
    case CO2Role:
        return reading->CO2();
    case IsOfflineRole:
        return reading->IsOffline();
    case TrendRole:
        return reading->trend();
    default:
        return {};
    }
}

QVariant SensorDataCollection::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TimeColumn:
        return QStringLiteral("Time");
    case CO2Column:
        return QStringLiteral("CO2");
    case TemperatureColumn:
        return QStringLiteral("Temperature");
    case HumidityColumn:
        return QStringLiteral("Humidity");
    default:
        return {};
    }
}

QHash<int, QByteArray> SensorDataCollection::roleNames() const
{
    return {
        {ReadingRole, "reading"},         {DatetimeRole, "datetime"}, {TimeRole, "Time"},
        {TemperatureRole, "Temperature"}, {HumidityRole, "Humidity"}, {CO2Role, "CO2"},
        {IsOfflineRole, "IsOffline"},     {TrendRole, "trend"},
    };
}

} // namespace Velmora::ViewModel::DataClass
