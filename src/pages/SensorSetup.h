#pragma once
#include "records/DataClass.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace Velmora {

namespace Kit {
class Page;
}

// What the two set-up flows (access point, WPS) share once the sensor's certificate is known:
// the certificate check, the cloud registration with its confirmation, the firmware version
// read and the end of a successful set-up.
class SensorSetup {
public:
    using GetCertResponse = ViewModel::DataClass::GetCertResponse;
    using PostSensorSettingsRequest = ViewModel::DataClass::PostSensorSettingsRequest;

    // The sensor's address on its own access point.
    static constexpr char SensorApAddress[] = "192.168.10.1";

    // The certificate of the sensor with this MAC, or none when the request failed outright.
    static QCoro::Task<std::optional<GetCertResponse>> GetCert(QString mac);
    // Whether provisioning can be built from the reply: certificateId, certificatePem, privateKey
    // and sensorId present and not empty, and the two certificate texts decoding as the frames
    // decode them.
    static bool IsUsable(const std::optional<GetCertResponse>& cert);

    // The registration request of a new sensor.
    static PostSensorSettingsRequest RegistrationRequest(const QString& name, const QString& mac,
                                                         const GetCertResponse& cert);
    // Registers the sensor. A reply other than success (or none) still counts when the cloud
    // lists the sensor afterwards: the registration may have been made before the reply was lost.
    static QCoro::Task<bool> Register(QString name, QString mac, GetCertResponse cert);
    // The firmware version the cloud holds for the sensor; "" when none or on any failure.
    static QCoro::Task<QString> GetSensorVersion(std::optional<GetCertResponse> cert);

    // After a registration: the sensor list again, the new sensor as the current one, the
    // remembered entries (LastMac, LastName) forgotten and the settings saved.
    static QCoro::Task<> KeepNewSensor(QString sensorId);
    // The completion alert on `page`, then the flyout rows rebuilt and the shell at its root.
    static QCoro::Task<> ShowCompleteAndReturn(Kit::Page* page);
    // Saves the settings; a failure is logged (the flow goes on with what it has in memory).
    static QCoro::Task<> SaveSettings();
};

} // namespace Velmora
