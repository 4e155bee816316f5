/*
 * Sorts a caught exception into the few kinds of failure that callers tell apart, and logs those
 * that carry no error code from the service.
 */
#include "IdentityFailure.h"

#include "cloudkit/CloudErrors.h"
#include "kit/DebugLog.h"

namespace Velmora {

IdentityFailure IdentityFailure::Of(std::exception_ptr error, const QString& operation)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const CloudKit::ServiceError& e) {
        return {Service, e.ErrorCode()};
    } catch (const CloudKit::HttpRequestError& e) {
        Kit::DebugLog(operation + QStringLiteral("/noConnection=") + QString::fromUtf8(e.what()));
        return {NoConnection, {}};
    } catch (const std::exception& e) {
        // Both general handlers only log, then fall through to the shared return of Other below.
        Kit::DebugLog(operation + QStringLiteral("/failed=") + QString::fromUtf8(e.what()));
    } catch (...) {
        Kit::DebugLog(operation + QStringLiteral("/failed=unknown"));
    }
    return {Other, {}};
}

} // namespace Velmora
