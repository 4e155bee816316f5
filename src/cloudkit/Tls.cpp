#include "Tls.h"

#include "CloudErrors.h"
#include "kit/Config.h"

#include <QFile>
#include <QMutex>
#include <QSslCertificate>

namespace Velmora::CloudKit {
namespace {

QMutex mutex;
QString cachedPath;
QSslConfiguration cached;
bool haveCached = false;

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
    if (!haveCached || cachedPath != caFile) {
        cached = build(caFile);
        cachedPath = caFile;
        haveCached = true;
    }
    return cached;
}

void Tls::Apply(QNetworkRequest& request)
{
    request.setSslConfiguration(Configuration());
}

} // namespace Velmora::CloudKit
