#pragma once
// The local cloud's certificate authority: its own CA, the TLS server certificate for
// 127.0.0.1/localhost, and device certificates for sensors.
#include <QByteArray>
#include <QString>

namespace LocalCloud::Pki {

struct KeyAndCert {
    QByteArray keyPem;
    QByteArray certPem;
};

struct DeviceCert {
    QByteArray certPem;
    QByteArray keyPem;     // the device's private key; handed out once, never stored
    QString certificateId; // SHA-256 of the certificate's DER, lower-case hex
};

// Loads ca.key/ca.pem/server.key/server.pem from dir, creating what is missing or no longer
// valid. Files holding keys are written with owner-only permissions.
bool loadOrCreate(const QString& dir, KeyAndCert& ca, KeyAndCert& server, QString* error);

DeviceCert issueDevice(const KeyAndCert& ca, const QString& commonName);

} // namespace LocalCloud::Pki
