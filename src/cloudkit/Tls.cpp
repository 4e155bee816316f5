#include "Tls.h"

#include "CloudErrors.h"
#include "kit/Config.h"

#include <QFile>
#include <QMutex>
#include <QSslCertificate>
#include <optional>

namespace Velmora::CloudKit {
namespace {

QMutex mutex;

// Made at first use, not at load time (the TLS backend needs the application object).
struct Cached {
    QString path;
    QSslConfiguration ssl;
};
std::optional<Cached>& cached()
{
    static std::optional<Cached> c;
    return c;
}

QSslConfiguration build(const QString& caFile)
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Without an extra CA the system roots stay where they are: the TLS library looks up the
    // issuer it needs. Any CA list set here turns that off, and reading the whole system list
    // into one takes a quarter of a second (at the first request, on the UI thread) and makes
    // every new connection load all of it again.
    if (caFile.isEmpty())
        return ssl;
    QFile f(caFile);
    if (!f.open(QIODevice::ReadOnly))
        throw CloudError(QStringLiteral("TLS_CA_FILE cannot be read: ") + caFile);
    const QList<QSslCertificate> extra = QSslCertificate::fromData(f.readAll(), QSsl::Pem);
    if (extra.isEmpty())
        throw CloudError(QStringLiteral("TLS_CA_FILE holds no PEM certificate: ") + caFile);
    ssl.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    return ssl;
}

} // namespace

QSslConfiguration Tls::Configuration()
{
    const QString caFile = Kit::Config::Get(QStringLiteral("TLS_CA_FILE"));
    QMutexLocker lock(&mutex);
    if (!cached() || cached()->path != caFile)
        cached() = Cached{caFile, build(caFile)};
    return cached()->ssl;
}

void Tls::Apply(QNetworkRequest& request)
{
    request.setSslConfiguration(Configuration());
}

} // namespace Velmora::CloudKit
