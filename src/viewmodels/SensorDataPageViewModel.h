#pragma once
// The view model of the overview page and of the sensor management list: one display cell per
// sensor (SensorDataV2) and a summary line, computed afresh from UserDataModel and the threshold
// settings on every read, and the refresh that fills the model.
#include "WBGT.h"

#include "records/SensorData.h"
#include "services/UserDataModel.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <map>
#include <utility>

namespace Velmora::ViewModel {

class SensorDataPageViewModel : public QObject {
    Q_OBJECT
    // QObject* cells (SensorDataV2), for ListView models and the kit's ListView.ItemsSource.
    Q_PROPERTY(QVariantList SensorDataList READ SensorDataListItems NOTIFY SensorDataListChanged)
    Q_PROPERTY(QStringList EnvAdvisorStrs READ EnvAdvisorStrsForView WRITE setEnvAdvisorStrs NOTIFY
                   EnvAdvisorStrsChanged)
    Q_PROPERTY(
        QString EnvAdvisorStr READ EnvAdvisorStrForView WRITE setEnvAdvisorStr NOTIFY EnvAdvisorStrChanged)
    Q_PROPERTY(bool IsBusy READ IsBusy WRITE setIsBusy NOTIFY IsBusyChanged)

public:
    explicit SensorDataPageViewModel(QObject* parent = nullptr);
    ~SensorDataPageViewModel() override;

    // True: cells in registration order; false (the start): by CO2, highest first.
    bool isResidtered = false;

    static const std::map<std::pair<int, int>, int>& WBGTTable() { return ViewModel::WBGTTable(); }
    static std::pair<QString, QString> getWBGT(const DataClass::SensorData* sensorData)
    {
        return ViewModel::getWBGT(sensorData);
    }

    const CS::SensorDictionary& sensors() const { return CS::UserDataModel::Instance().Sensors(); }

    // New cells on every call. The cells belong to the view model: they stay valid until the
    // next AllReload has announced the new list and the event loop has turned once, so views must
    // read the list again on SensorDataListChanged. Fails with std::invalid_argument for a listed
    // sensor without an id.
    QList<DataClass::SensorDataV2*> SensorDataList();
    // The CO2 advice text of every listed sensor, in SensorList order.
    QStringList EnvAdvisorStrs();
    // The summary line: the message with the high threshold when a sensor is at danger, else
    // with the low threshold when one is at caution, else "".
    QString EnvAdvisorStr();
    // Setting these stores nothing; it only announces the property.
    void setEnvAdvisorStrs(const QStringList&);
    void setEnvAdvisorStr(const QString&);

    bool IsBusy() const { return _isBusy; }
    // Announces the value every time, also when it did not change.
    void setIsBusy(bool value);

    // The CO2 level text of one sensor (STR_UNKNOWN without a reading or usable thresholds).
    QString UpdateSelectedAdvisor(const QString& sensorID);

    // Latest readings, then the last hour of every sensor, then AllReload.
    QCoro::Task<> GetSensorDataNow();
    // Announces SensorDataList, EnvAdvisorStr and EnvAdvisorStrs, in this order.
    Q_INVOKABLE void AllReload();

    // The reading time as a cell shows it: "--/-- --:--:--" without a reading or for the zero
    // date, "HH:mm:ss" for today (local date), else "MM/dd HH:mm:ss", with the date and time
    // separators of the UI locale.
    static QString TimeText(const DataClass::SensorData* reading, const QDate& today);

signals:
    void PropertyChanged(const QString& propertyName);
    void SensorDataListChanged();
    void EnvAdvisorStrsChanged();
    void EnvAdvisorStrChanged();
    void IsBusyChanged();

private:
    // What the bindings read: errors are reported, never thrown into QML.
    QVariantList SensorDataListItems();
    QStringList EnvAdvisorStrsForView();
    QString EnvAdvisorStrForView();
    void Announce(const QString& name, void (SensorDataPageViewModel::*signal)());

    bool _isBusy = false;
    // Cells handed out since the last AllReload.
    QList<DataClass::SensorDataV2*> cells_;
};

} // namespace Velmora::ViewModel
