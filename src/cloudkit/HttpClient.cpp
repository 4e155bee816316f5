#include "HttpClient.h"
#include "NotBuiltYet.h"

namespace Velmora::CloudKit {
struct HttpClient::State {};
QByteArray HttpResponse::Header(const QByteArray&) const
{
    VELMORA_NOT_BUILT_YET;
}
HttpClient::HttpClient(std::chrono::milliseconds) : state_(std::make_shared<State>()) {}
HttpClient::~HttpClient() = default;
QCoro::Task<HttpResponse> HttpClient::SendAsync(HttpRequest)
{
    VELMORA_NOT_BUILT_YET;
}
std::chrono::milliseconds HttpClient::Timeout() const
{
    VELMORA_NOT_BUILT_YET;
}
void HttpClient::SetTimeout(std::chrono::milliseconds)
{
    VELMORA_NOT_BUILT_YET;
}
QNetworkAccessManager& HttpClient::Manager()
{
    VELMORA_NOT_BUILT_YET;
}
HttpClient& HttpClient::Shared()
{
    VELMORA_NOT_BUILT_YET;
}
} // namespace Velmora::CloudKit
