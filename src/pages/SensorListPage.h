#pragma once
#include "kit/Elements.h"
#include "kit/Page.h"
#include "services/QUELM.h"
#include "services/UserDataModel.h"
#include "viewmodels/SensorDataPageViewModel.h"

#include <QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// The sensor management list: the user picks one of the sensors to delete (reset), rename or
// update. The settings menu makes it for one action and pushes it on the shell's detail stack. A
// tapped row is tied to its sensor by the row's sensor id, so that two sensors of one name are
// told apart; taps that come while an action runs are ignored.
class SensorListPage : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Label* PageTitle READ PageTitle CONSTANT)
    Q_PROPERTY(Velmora::Kit::Label* ExplanationLabel READ ExplanationLabel CONSTANT)
    Q_PROPERTY(Velmora::Kit::ListView* sensorList READ sensorList CONSTANT)
    Q_PROPERTY(Velmora::Kit::View* busyScreen READ busyScreen CONSTANT)
    Q_PROPERTY(Velmora::Kit::BusyIndicator* busyIndicator READ busyIndicator CONSTANT)
public:
    // Polls of the firmware state after an update request, and the wait between two.
    static constexpr int FirmwarePolls = 30;
    static constexpr std::chrono::milliseconds FirmwarePollInterval{2000};

    explicit SensorListPage(CS::SELECT_ACTION _action, QObject* parent = nullptr);
    QUrl Layout() const override;

    Kit::Label* PageTitle() { return &PageTitle_; }
    Kit::Label* ExplanationLabel() { return &ExplanationLabel_; }
    Kit::ListView* sensorList() { return &sensorList_; }
    Kit::View* busyScreen() { return &busyScreen_; }
    Kit::BusyIndicator* busyIndicator() { return &busyIndicator_; }
    ViewModel::SensorDataPageViewModel* ViewModel() { return &vm; }
    CS::SELECT_ACTION Action() const { return action; }
    // Whether a tapped row's action is still running.
    bool IsActionRunning() const { return actionRunning_; }

    // The row handler (started by the list's ItemTapped) and the three actions.
    QCoro::Task<> Handle_ItemTapped(QObject* item);
    QCoro::Task<> DeleteSensor(QString sensorId);
    QCoro::Task<> ChangeDeviceName(CS::SensorSettingsPtr sensor);
    QCoro::Task<> UpdateFirmware(QString sensorId);
    QCoro::Task<> confirmUpdate(QString sensorId);

private:
    void showBusy(bool busy);
    // The row's cell in a fresh read of the list, by sensor id; null when there is none.
    ViewModel::DataClass::SensorDataV2* freshRow(const QString& sensorId);
    // The failure of one action: overlay hidden, a diagnostic line, the action's alert, the
    // page left.
    QCoro::Task<> failAndLeave(QString operation, QString detail, QString message);
    // Reloads the sensor list; a failure is only logged (the list the model has stays).
    QCoro::Task<> reloadSensors(QString operation);
    // The alert text of the action's own failure.
    static QString failureText(CS::SELECT_ACTION action);

    ViewModel::SensorDataPageViewModel vm;
    CS::SELECT_ACTION action = CS::SELECT_ACTION::ACTION_UNKNOWN;
    bool actionRunning_ = false;
    Kit::Label PageTitle_{QStringLiteral("PageTitle")};
    Kit::Label ExplanationLabel_{QStringLiteral("ExplanationLabel")};
    Kit::ListView sensorList_{QStringLiteral("sensorList")};
    Kit::View busyScreen_{QStringLiteral("busyScreen")};
    Kit::BusyIndicator busyIndicator_{QStringLiteral("busyIndicator")};
};

} // namespace Velmora
