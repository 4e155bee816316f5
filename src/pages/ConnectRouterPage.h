#pragma once
#include "SensorSetup.h"

#include "kit/Elements.h"
#include "kit/Essentials.h"
#include "kit/Page.h"
#include "services/IChangeApService.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace Velmora {

// The end of the access-point set-up, the application's main page while the PC is on the
// sensor's own network: the sensor's view of the Wi-Fi networks, the router's name and passphrase
// and the sensor's name, then provisioning, the hand-over to the router, the PC's way back, the
// wait for the sensor's firmware version and its registration.
class ConnectRouterPage : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Label* ssidText READ ssidText CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* reScanButton READ reScanButton CONSTANT)
    Q_PROPERTY(Velmora::Kit::ComboBox* SsidComboBox READ SsidComboBox CONSTANT)
    Q_PROPERTY(Velmora::Kit::View* StealthSsidLayout READ StealthSsidLayout CONSTANT)
    Q_PROPERTY(Velmora::Kit::Entry* StealthSsidText READ StealthSsidText CONSTANT)
    Q_PROPERTY(Velmora::Kit::CheckBox* SwitchStealthSsid READ SwitchStealthSsid CONSTANT)
    Q_PROPERTY(Velmora::Kit::Label* PasswordLabel READ PasswordLabel CONSTANT)
    Q_PROPERTY(Velmora::Kit::View* PasswordLayout READ PasswordLayout CONSTANT)
    Q_PROPERTY(Velmora::Kit::Entry* InputPasswordText READ InputPasswordText CONSTANT)
    Q_PROPERTY(Velmora::Kit::CheckBox* SwitchPasswordStore READ SwitchPasswordStore CONSTANT)
    Q_PROPERTY(Velmora::Kit::Label* SensorNameLabel READ SensorNameLabel CONSTANT)
    Q_PROPERTY(Velmora::Kit::Entry* EntrySensorName READ EntrySensorName CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* BackButton READ BackButton CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* ConnectButton READ ConnectButton CONSTANT)
    Q_PROPERTY(Velmora::Kit::View* busyScreen READ busyScreen CONSTANT)
    Q_PROPERTY(Velmora::Kit::View* busyIndicator READ busyIndicator CONSTANT)
    Q_PROPERTY(Velmora::Kit::Label* busyStatusLabel READ busyStatusLabel CONSTANT)
public:
    using GetCertResponse = SensorSetup::GetCertResponse;

    // `_sensorIpaddress` null and `_certResponse` none are the missing address and certificate.
    ConnectRouterPage(QString _macaddress, QHostAddress _sensorIpaddress,
                      std::optional<GetCertResponse> _certResponse, QString _originalSsid,
                      QObject* parent = nullptr);
    QUrl Layout() const override;

    Kit::Label* ssidText() { return &ssidText_; }
    Kit::Button* reScanButton() { return &reScanButton_; }
    Kit::ComboBox* SsidComboBox() { return &SsidComboBox_; }
    Kit::View* StealthSsidLayout() { return &StealthSsidLayout_; }
    Kit::Entry* StealthSsidText() { return &StealthSsidText_; }
    Kit::CheckBox* SwitchStealthSsid() { return &SwitchStealthSsid_; }
    Kit::Label* PasswordLabel() { return &PasswordLabel_; }
    Kit::View* PasswordLayout() { return &PasswordLayout_; }
    Kit::Entry* InputPasswordText() { return &InputPasswordText_; }
    Kit::CheckBox* SwitchPasswordStore() { return &SwitchPasswordStore_; }
    Kit::Label* SensorNameLabel() { return &SensorNameLabel_; }
    Kit::Entry* EntrySensorName() { return &EntrySensorName_; }
    Kit::Button* BackButton() { return &BackButton_; }
    Kit::Button* ConnectButton() { return &ConnectButton_; }
    Kit::View* busyScreen() { return &busyScreen_; }
    Kit::View* busyIndicator() { return &busyIndicator_; }
    Kit::Label* busyStatusLabel() { return &busyStatusLabel_; }
    QString OriginalSsid() const { return originalSsid; }
    QStringList SsidList() const { return ssidList; }

    QCoro::Task<> GetSsidListFromSensor();
    QCoro::Task<bool> GetSsidList();
    QCoro::Task<> OnStartConnectButtonClicked();
    QCoro::Task<QString> RegisteringSensor(QString macaddress, GetCertResponse certResponse);
    QCoro::Task<QString> GetSensorVersion();
    void ReScanButton_Clicked();
    void SwitchStealthSsid_CheckedChanged(bool checked);
    void StealthSsidText_TextChanged(const QString& newText);
    void OnComboBoxSelectedSsidChanged();
    QCoro::Task<> OnNetworkConnectivityChanged();
    void NetworkChange_NetworkAddressChanged();
    QCoro::Task<> ShowAlertMessage(QString title, QString msg);
    void BackButton_Clicked();
    void StartIndicator();
    void StopIndicator();

    // A name of a sensor's own network: never offered, never the network to return to.
    static bool IsSensorNetwork(const QString& ssid);
    // Whether every character is 7-bit ASCII (the sensor takes names and passphrases as ASCII).
    static bool IsAscii(const QString& text);

protected:
    void OnAppearing() override;
    bool OnBackButtonPressed() override;

private:
    // The connection's steps after the checks; false when one of them failed outright.
    QCoro::Task<bool> Connect(QString ssid, QString pw);
    QCoro::Task<> ShowError(QString message);
    // The frame that takes the router settings back from the sensor, on a connection of its own;
    // its outcome does not matter.
    QCoro::Task<> ClearRouterSettings();
    void FillPassword(const QString& ssid);
    // The network name in effect: the stealth text as typed, else the selected name trimmed.
    QString ChosenSsid() const;
    void SetControlsEnabled(bool combo, bool connect, bool back, bool rescan);

    QHostAddress sensorIpAddress;
    CS::IChangeApService* ctrlWifiConnection = nullptr;
    std::optional<GetCertResponse> certResponse;
    QString originalSsid = QStringLiteral("");
    QString macaddress;
    QStringList ssidList;
    bool started_ = false;

    Kit::Label ssidText_{QStringLiteral("ssidText")};
    Kit::Button reScanButton_{QStringLiteral("reScanButton")};
    Kit::ComboBox SsidComboBox_{QStringLiteral("SsidComboBox")};
    Kit::View StealthSsidLayout_{QStringLiteral("StealthSsidLayout")};
    Kit::Entry StealthSsidText_{QStringLiteral("StealthSsidText")};
    Kit::CheckBox SwitchStealthSsid_{QStringLiteral("SwitchStealthSsid")};
    Kit::Label PasswordLabel_{QStringLiteral("PasswordLabel")};
    Kit::View PasswordLayout_{QStringLiteral("PasswordLayout")};
    Kit::Entry InputPasswordText_{QStringLiteral("InputPasswordText")};
    Kit::CheckBox SwitchPasswordStore_{QStringLiteral("SwitchPasswordStore")};
    Kit::Label SensorNameLabel_{QStringLiteral("SensorNameLabel")};
    Kit::Entry EntrySensorName_{QStringLiteral("EntrySensorName")};
    Kit::Button BackButton_{QStringLiteral("BackButton")};
    Kit::Button ConnectButton_{QStringLiteral("ConnectButton")};
    Kit::View busyScreen_{QStringLiteral("busyScreen")};
    Kit::View busyIndicator_{QStringLiteral("busyIndicator")};
    Kit::Label busyStatusLabel_{QStringLiteral("busyStatusLabel")};
};

} // namespace Velmora
