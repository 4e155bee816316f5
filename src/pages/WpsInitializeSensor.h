#pragma once
#include "SensorSetup.h"

#include "kit/Elements.h"
#include "kit/Page.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace Velmora {

// The end of the WPS set-up, the application's main page: on its first appearance it fetches the
// sensor's certificate, finds the sensor on the home network, provisions it, registers it, waits
// for its firmware version and returns to the shell with the new sensor selected.
class WpsInitializeSensor : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Label* PageTitle READ PageTitle CONSTANT)
    Q_PROPERTY(Velmora::Kit::Label* message READ message CONSTANT)
    Q_PROPERTY(Velmora::Kit::BusyIndicator* Indicator READ Indicator CONSTANT)
public:
    using GetCertResponse = SensorSetup::GetCertResponse;

    WpsInitializeSensor(QString _macaddress, QString _sensorName, QObject* parent = nullptr);
    QUrl Layout() const override;

    Kit::Label* PageTitle() { return &PageTitle_; }
    Kit::Label* message() { return &message_; }
    Kit::BusyIndicator* Indicator() { return &Indicator_; }
    bool IsFirstAppearance() const { return IsFirst; }

    QCoro::Task<> initSensor(QString macAddress, QString sensorName);
    QCoro::Task<bool> registerSensor(QString macaddress, GetCertResponse certResponse, QString sensorName);
    QCoro::Task<QString> GetSensorVersion(std::optional<GetCertResponse> certResponse);
    void StartIndicator();
    void StopIndicator();

protected:
    void OnAppearing() override;
    bool OnBackButtonPressed() override;

private:
    // The steps of initSensor; the text of the alert that ends a failed set-up, none on success.
    QCoro::Task<std::optional<QString>> Run(QString macAddress, QString sensorName);
    // How the flow returns to the shell after a failure.
    enum class Back { Root, KeepDetail };
    QCoro::Task<> Fail(QString text, Back back);

    QString macAddress;
    QString sensorName;
    bool IsFirst = true;
    Back back_ = Back::Root;
    Kit::Label PageTitle_{QStringLiteral("PageTitle")};
    Kit::Label message_{QStringLiteral("message")};
    Kit::BusyIndicator Indicator_{QStringLiteral("Indicator")};
};

} // namespace Velmora
