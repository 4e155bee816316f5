#include "SigV4.h"
#include "NotBuiltYet.h"

namespace Velmora::CloudKit {
void SigV4Signer::Sign(HttpRequest&, const ImmutableCredentials&, const QString&, const QString&)
{
    VELMORA_NOT_BUILT_YET;
}
void SigV4Signer::Sign(HttpRequest&, const ImmutableCredentials&, const QString&, const QString&,
                       const QDateTime&)
{
    VELMORA_NOT_BUILT_YET;
}
QByteArray SigV4Signer::CanonicalRequest(const HttpRequest&, const QString&, QByteArray*)
{
    VELMORA_NOT_BUILT_YET;
}
QByteArray SigV4Signer::StringToSign(const QDateTime&, const QString&, const QString&, const QByteArray&)
{
    VELMORA_NOT_BUILT_YET;
}
QByteArray SigV4Signer::Signature(const QString&, const QDateTime&, const QString&, const QString&,
                                  const QByteArray&)
{
    VELMORA_NOT_BUILT_YET;
}
QByteArray SigV4Signer::UriEncode(const QByteArray&, bool)
{
    VELMORA_NOT_BUILT_YET;
}
} // namespace Velmora::CloudKit
