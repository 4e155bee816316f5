#pragma once
#include <QString>

namespace Velmora::Kit {

// The diagnostic sink ("Operation/detail=value" lines). Debug builds write them to the
// "velmora.debug" logging category; release builds discard them. Never pass secrets.
void DebugLog(const QString& message);

} // namespace Velmora::Kit
