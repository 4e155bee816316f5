#include "Srp.h"
#include "NotBuiltYet.h"

namespace Velmora::CloudKit {
AuthenticationHelper::AuthenticationHelper(QString poolName) : poolName_(std::move(poolName)) {}
AuthenticationHelper::AuthenticationHelper(QString poolName, QString a)
    : poolName_(std::move(poolName)), smallAHex_(std::move(a))
{}
QString AuthenticationHelper::LargeAHex() const
{
    VELMORA_NOT_BUILT_YET;
}
QString AuthenticationHelper::UHex(const QString&) const
{
    VELMORA_NOT_BUILT_YET;
}
QString AuthenticationHelper::XHex(const QString&, const QString&, const QString&, const QString&)
{
    VELMORA_NOT_BUILT_YET;
}
QString AuthenticationHelper::SHex(const QString&, const QString&, const QString&, const QString&) const
{
    VELMORA_NOT_BUILT_YET;
}
QByteArray AuthenticationHelper::PasswordAuthenticationKey(const QString&, const QString&, const QString&,
                                                           const QString&) const
{
    VELMORA_NOT_BUILT_YET;
}
QString AuthenticationHelper::PasswordClaimSignature(const QByteArray&, const QString&, const QString&,
                                                     const QString&) const
{
    VELMORA_NOT_BUILT_YET;
}
QString AuthenticationHelper::Timestamp(const QDateTime&)
{
    VELMORA_NOT_BUILT_YET;
}
QDateTime AuthenticationHelper::Now()
{
    VELMORA_NOT_BUILT_YET;
}
QString AuthenticationHelper::PadHex(const QString&)
{
    VELMORA_NOT_BUILT_YET;
}
QString AuthenticationHelper::NHex()
{
    VELMORA_NOT_BUILT_YET;
}
QString AuthenticationHelper::KHex()
{
    VELMORA_NOT_BUILT_YET;
}
QString AuthenticationHelper::SecretHash(const QString&, const QString&, const QString&)
{
    VELMORA_NOT_BUILT_YET;
}
void AuthenticationHelper::SetTestSecret(const QString&)
{
    VELMORA_NOT_BUILT_YET;
}
void AuthenticationHelper::SetTestClock(std::function<QDateTime()>)
{
    VELMORA_NOT_BUILT_YET;
}
} // namespace Velmora::CloudKit
