// The connectivity probe: one GET of the connectivity-test address.
#include "AWSHelper.h"
#include "AWSHelperState.h"

#include "kit/DebugLog.h"

namespace Velmora::CS {

QCoro::Task<bool> AWSHelper::IsInternetAccess()
{
    try {
        CloudKit::HttpRequest request;
        request.Method = QByteArrayLiteral("GET");
        request.Url = QUrl(Detail::State().CONNECTIVITY_TEST_URL, QUrl::StrictMode);
        const CloudKit::HttpResponse reply = co_await Send(std::move(request), true);
        if (reply.StatusCode >= 200 && reply.StatusCode <= 299)
            co_return true;
        Kit::DebugLog(QStringLiteral("Exception/IsInternetAccess =") +
                      QStringLiteral("the connectivity test answered HTTP %1").arg(reply.StatusCode));
    } catch (const std::exception& e) {
        Kit::DebugLog(QStringLiteral("Exception/IsInternetAccess =") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

} // namespace Velmora::CS
