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
    QList<QSslCertificate> cas = QSslConfiguration::systemCaCertificates();
    if (!caFile.isEmpty()) {
        QFile f(caFile);
        if (!f.open(QIODevice::ReadOnly))
            throw CloudError(QStringLiteral("TLS_CA_FILE cannot be read: ") + caFile);
        const QList<QSslCertificate> extra = QSslCertificate::fromData(f.readAll(), QSsl::Pem);
        if (extra.isEmpty())
            throw CloudError(QStringLiteral("TLS_CA_FILE holds no PEM certificate: ") + caFile);
        cas += extra;
    }
    ssl.setCaCertificates(cas);
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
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
