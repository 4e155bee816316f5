#pragma once
#include "Credentials.h"

#include <QString>
#include <memory>

namespace Velmora::CloudKit {

// The notification client. The application creates it and sends nothing through it, so it
// has no operations: it only holds its credentials and region.
class AmazonSimpleNotificationServiceClient {
public:
    AmazonSimpleNotificationServiceClient(std::shared_ptr<AWSCredentials> credentials, QString region);

    const std::shared_ptr<AWSCredentials>& Credentials() const { return credentials_; }
    const QString& Region() const { return region_; }

private:
    std::shared_ptr<AWSCredentials> credentials_;
    QString region_;
};

} // namespace Velmora::CloudKit
