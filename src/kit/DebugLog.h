#pragma once
#include <QString>
#include <exception>

namespace Velmora::Kit {

// The diagnostic sink ("Operation/detail=value" lines). Debug builds write them to the
// "velmora.debug" logging category; release builds discard them. Never pass secrets.
void DebugLog(const QString& message);

void ReportError(const char* where, const char* what);

// Runs `action` for a call that comes from the window (QML or the event loop), where an error
// must not escape into Qt: it is reported as a critical message instead. Gives false on error.
template <class F>
bool ReportErrors(const char* where, F&& action)
{
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        ReportError(where, e.what());
    } catch (...) {
        ReportError(where, "unknown error");
    }
    return false;
}

} // namespace Velmora::Kit
