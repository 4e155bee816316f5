#include "Jwt.h"
#include "NotBuiltYet.h"

namespace Velmora::CloudKit {
std::optional<qint64> JsonWebToken::Exp() const
{
    VELMORA_NOT_BUILT_YET;
}
QString JsonWebToken::ClaimValue(const QString&) const
{
    VELMORA_NOT_BUILT_YET;
}
JsonWebToken JwtReader::ReadToken(const QString&) const
{
    VELMORA_NOT_BUILT_YET;
}
bool JwtReader::CanReadToken(const QString&) const
{
    VELMORA_NOT_BUILT_YET;
}
} // namespace Velmora::CloudKit
