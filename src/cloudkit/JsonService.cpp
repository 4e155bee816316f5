#include "JsonService.h"
#include "NotBuiltYet.h"

namespace Velmora::CloudKit::Detail {
QCoro::Task<JsonReply> CallJsonService(JsonCall)
{
    VELMORA_NOT_BUILT_YET;
}
ServiceError ErrorFromReply(const HttpResponse&)
{
    VELMORA_NOT_BUILT_YET;
}
} // namespace Velmora::CloudKit::Detail
