#pragma once
#include <QNetworkRequest>
#include <QSslConfiguration>

namespace Velmora::CloudKit {

// The one TLS set-up of every HTTPS request of the application: the system CAs plus the PEM
// file named by the configuration key TLS_CA_FILE (empty: the system CAs only, looked up by the
// TLS library as it needs them). Peer certificates and host names are always verified.
class Tls {
public:
    // Fails with CloudError when TLS_CA_FILE names a file that cannot be read or holds no
    // certificate.
    static QSslConfiguration Configuration();
    static void Apply(QNetworkRequest& request);
};

} // namespace Velmora::CloudKit
