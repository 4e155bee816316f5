/*
 * Keeps the shared credentials and the region by moving them in; constructing sends no request.
 */
#include "Sns.h"

namespace Velmora::CloudKit {

AmazonSimpleNotificationServiceClient::AmazonSimpleNotificationServiceClient(
    std::shared_ptr<AWSCredentials> credentials, QString region)
    : credentials_(std::move(credentials)), region_(std::move(region))
{}

} // namespace Velmora::CloudKit
