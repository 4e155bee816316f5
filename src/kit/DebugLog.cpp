/*
 * Sends diagnostics to Qt's logging: debug text only in builds without NDEBUG, error reports as
 * critical messages in every build.
 */
#include "DebugLog.h"

#include <QLoggingCategory>

namespace Velmora::Kit {

#ifndef NDEBUG
Q_LOGGING_CATEGORY(velmoraDebug, "velmora.debug")
void DebugLog(const QString& message)
{
    qCDebug(velmoraDebug).noquote() << message;
}
#else
void DebugLog(const QString&) {}
#endif

void ReportError(const char* where, const char* what)
{
    qCritical("%s failed: %s", where, what);
}

} // namespace Velmora::Kit
