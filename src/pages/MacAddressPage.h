#pragma once
#include "SensorSetup.h"

#include "kit/Elements.h"
#include "kit/Essentials.h"
#include "kit/Page.h"
#include "services/IChangeApService.h"
#include "services/QUELM.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace Velmora {

// The modal page on which the user enters the sensor's MAC address (and, in WPS mode, the name it
// will be registered under). In WPS mode it hands over to WpsInitializeSensor; in access-point
// mode it fetches the sensor's certificate, moves the PC's Wi-Fi to the sensor's own access point
// and hands over to ConnectRouterPage.
class MacAddressPage : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Entry* EntryMacAddress READ EntryMacAddress CONSTANT)
    Q_PROPERTY(Velmora::Kit::Label* SensorNameLabel READ SensorNameLabel CONSTANT)
    Q_PROPERTY(Velmora::Kit::Entry* EntrySensorName READ EntrySensorName CONSTANT)
    Q_PROPERTY(Velmora::Kit::Label* LabelMacAddress READ LabelMacAddress CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* BackButton READ BackButton CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* addButton READ addButton CONSTANT)
    Q_PROPERTY(Velmora::Kit::View* busyScreen READ busyScreen CONSTANT)
    Q_PROPERTY(Velmora::Kit::View* busyIndicator READ busyIndicator CONSTANT)
    Q_PROPERTY(Velmora::Kit::Label* busyStatusLabel READ busyStatusLabel CONSTANT)
public:
    using CONNECTION_MODE = CS::QUELM::CONNECTION_MODE;
    // Polls of the PC's network name after the switch, one a second.
    static constexpr int MAX_GET_SSID_RETRY_COUNT = 50;

    explicit MacAddressPage(CONNECTION_MODE _cMode, QObject* parent = nullptr);
    QUrl Layout() const override;

    Kit::Entry* EntryMacAddress() { return &EntryMacAddress_; }
    Kit::Label* SensorNameLabel() { return &SensorNameLabel_; }
    Kit::Entry* EntrySensorName() { return &EntrySensorName_; }
    Kit::Label* LabelMacAddress() { return &LabelMacAddress_; }
    Kit::Button* BackButton() { return &BackButton_; }
    Kit::Button* addButton() { return &addButton_; }
    Kit::View* busyScreen() { return &busyScreen_; }
    Kit::View* busyIndicator() { return &busyIndicator_; }
    Kit::Label* busyStatusLabel() { return &busyStatusLabel_; }
    CONNECTION_MODE Mode() const { return cMode; }

    void OnNetworkConnectivityChanged(Kit::NetworkAccess access);
    QCoro::Task<> OnAddButtonClicked();
    QCoro::Task<> ConnectToSensor();
    QCoro::Task<> DispErrorGoTop();
    QCoro::Task<> BackButton_Clicked();
    void StartIndicator();
    void StopIndicator();

protected:
    bool OnBackButtonPressed() override;

private:
    QCoro::Task<> ShowError(QString message);
    QCoro::Task<bool> Confirm(QString mac);
    // The access-point switch and the wait for the PC to report the sensor's network.
    QCoro::Task<> SwitchToSensor(QString originalSsid, QString apName);
    QCoro::Task<> ClosePage();

    CS::IChangeApService* ctrlWifiConnection = nullptr;
    QString macAddress = QStringLiteral("");
    std::optional<SensorSetup::GetCertResponse> certResponse;
    CONNECTION_MODE cMode;

    Kit::Entry EntryMacAddress_{QStringLiteral("EntryMacAddress")};
    Kit::Label SensorNameLabel_{QStringLiteral("SensorNameLabel")};
    Kit::Entry EntrySensorName_{QStringLiteral("EntrySensorName")};
    Kit::Label LabelMacAddress_{QStringLiteral("LabelMacAddress")};
    Kit::Button BackButton_{QStringLiteral("BackButton")};
    Kit::Button addButton_{QStringLiteral("addButton")};
    Kit::View busyScreen_{QStringLiteral("busyScreen")};
    Kit::View busyIndicator_{QStringLiteral("busyIndicator")};
    Kit::Label busyStatusLabel_{QStringLiteral("busyStatusLabel")};
};

} // namespace Velmora
