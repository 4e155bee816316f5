#include "S3.h"
#include "NotBuiltYet.h"

namespace Velmora::CloudKit {
struct AmazonS3Client::State {
    AmazonS3Config config;
};
AmazonS3Client::AmazonS3Client(std::shared_ptr<AWSCredentials>, AmazonS3Config c)
    : state_(std::make_shared<State>(State{c}))
{}
AmazonS3Client::~AmazonS3Client() = default;
const AmazonS3Config& AmazonS3Client::Config() const
{
    return state_->config;
}
QCoro::Task<bool> AmazonS3Client::DoesS3BucketExistV2Async(QString)
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<> AmazonS3Client::DownloadToFilePathAsync(QString, QString, QString)
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<bool> AmazonS3Util::DoesS3BucketExistV2Async(AmazonS3Client& c, QString b)
{
    return c.DoesS3BucketExistV2Async(b);
}
} // namespace Velmora::CloudKit
