#include "SaveCsvPage.h"
#include "App.h"
#include "PageFlow.h"
#include "PageHelpers.h"

#include "cloudkit/S3.h"
#include "kit/Config.h"
#include "kit/DependencyService.h"
#include "kit/Essentials.h"
#include "kit/PageTypes.h"
#include "kit/Timing.h"
#include "services/AWSHelper.h"
#include "services/ISaveFileService.h"
#include "services/UserDataModel.h"
#include "texts/AppResources.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <algorithm>
#include <cstring>
#include <deque>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace Velmora {

using CS::AWSHelper;
using CS::UserDataModel;
using Resources::AppResources;
using namespace ViewModel::DataClass;

std::shared_ptr<CloudKit::AmazonS3Client> SaveCsvPage::m_client;

namespace {

// A cloud reply or file that ends the export; its text is the diagnostic detail.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The date and time of a day file as the cloud writes it; fails for a text that is none.
QDateTime fileTime(const Text& datetime)
{
    QDateTime t = datetime ? QDateTime::fromString(*datetime, Qt::ISODateWithMs) : QDateTime();
    if (!t.isValid())
        throw ExportError("a day file without a readable datetime: " +
                          datetime.value_or(QString()).toStdString());
    return t;
}

// The export's text as UTF-8: the header line, then the day files' lines, CR LF between lines.
// The day files' UTF-8 goes straight into the one text (QByteArray grows it geometrically).
class ExportText {
public:
    ExportText() : text_(SaveCsvPage::HeaderLine), header_(text_.size()) {}
    void AppendLines(const QByteArray& lines)
    {
        if (lines.isEmpty())
            return;
        text_.append("\r\n");
        text_.append(SaveCsvPage::Utf8Text(lines));
    }
    bool HasLines() const { return text_.size() > header_; }
    QByteArray Take() { return std::exchange(text_, QByteArray()); }

private:
    QByteArray text_;
    qsizetype header_ = 0;
};

// Fetches the day files a few at a time, so that one file's round trips and disk flush overlap
// the next ones', and appends their lines in the list's order. A failure starts no further file;
// the ones under way are awaited (they write their own temporary files), then it is thrown.
QCoro::Task<> appendDayFiles(ExportText& text, QString bucket, QList<CsvData> files, QString name)
{
    std::deque<QCoro::Task<QByteArray>> running;
    qsizetype next = 0;
    const auto startNext = [&] {
        const int slot = int(next % SaveCsvPage::DownloadsAtOnce); // free: its file has been taken
        running.push_back(SaveCsvPage::ReadS3BucketAsync(bucket, files.at(next), name, slot));
        ++next;
    };
    while (next < files.size() && running.size() < size_t(SaveCsvPage::DownloadsAtOnce))
        startNext();
    std::exception_ptr failure;
    while (!running.empty()) {
        QCoro::Task<QByteArray> task = std::move(running.front());
        running.pop_front();
        try {
            const QByteArray lines = co_await std::move(task);
            if (failure)
                continue;
            text.AppendLines(lines); // a file with its header line only adds nothing
            if (next < files.size())
                startNext();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

QString SaveCsvPage::BUCKET_NAME()
{
    return Kit::Config::Require(QStringLiteral("BUCKET_NAME"));
}

SaveCsvPage::SaveCsvPage(QObject* parent) : Kit::ContentPage(parent)
{
    ShowBarTitle(this, PageTitle_, AppResources::STR_SAVE_CSV(), QMarginsF(-40, 0, 0, 0));
    SavePeriod_.SetText(AppResources::STR_CSV_PERIOD());
    SavePeriod_.SetIsBold(true);
    SavePeriod_.SetFontSize(QStringLiteral("Large"));
    SavePeriod_.SetTextColor(Qt::black);
    for (Kit::DatePicker* picker : {&startDatePicker_, &endDatePicker_}) {
        picker->SetFormat(QStringLiteral("d"));
        picker->SetTextColor(QColor(0, 0, 255));
    }
    CsvDaybutton_.SetText(AppResources::STR_CSV_BUTTON_DAY());
    CsvDaybutton_.SetBackgroundColor(QColor(70, 130, 180));
    CsvDaybutton_.SetTextColor(Qt::white);
    busyScreen_.SetBackgroundColor(QColor(128, 128, 128));
    busyScreen_.SetOpacity(0.8);
    busyStatusLabel_.SetText(AppResources::STR_CONNECTING());
    busyStatusLabel_.SetFontSize(QStringLiteral("Medium"));
    busyStatusLabel_.SetTextColor(Qt::white);
    StopIndicator();

    CloudKit::AmazonS3Config configuration;
    configuration.RegionEndpoint = AWSHelper::REGION();
    m_client = AWSHelper::GetS3Client(configuration);
    const QDate today = Kit::Clock::Now().date();
    startDatePicker_.SetDate(today.addDays(-4));
    endDatePicker_.SetDate(today.addDays(-1));
    resizeFont();

    connect(&CsvDaybutton_, &Kit::Button::Clicked, this,
            [this] { StartHandler(OnSaveCsvDayDataButtonClicked()); });
}

QUrl SaveCsvPage::Layout() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/pages/SaveCsvPage.qml"));
}

void SaveCsvPage::resizeFont()
{
    if (Kit::DeviceDisplay::MainDisplayInfo().Width <= 640)
        SavePeriod_.SetFontSize(QStringLiteral("Medium"));
}

void SaveCsvPage::startIndicator()
{
    busyScreen_.SetIsVisible(true);
    busyIndicator_.SetIsVisible(true);
}

void SaveCsvPage::StopIndicator()
{
    busyScreen_.SetIsVisible(false);
    busyIndicator_.SetIsVisible(false);
}

QCoro::Task<> SaveCsvPage::OnSaveCsvDayDataButtonClicked()
{
    // The overlay covers the button during an export; a click that still comes is not a second one.
    if (exporting_)
        co_return;
    const QDate yesterday = Kit::Clock::Now().date().addDays(-1);
    QString fault;
    if (startDatePicker_.Date() > yesterday)
        fault = AppResources::STR_START_DATE_FUTURE();
    else if (endDatePicker_.Date() > yesterday)
        fault = AppResources::STR_END_DATE_FUTURE();
    else if (endDatePicker_.Date() < startDatePicker_.Date())
        fault = AppResources::STR_END_AFTER_START();
    if (!fault.isEmpty()) {
        co_await ShowErrorAlert(this, fault);
        co_return;
    }
    startIndicator();
    co_await SaveCsvFile();
}

QString SaveCsvPage::QuotedField(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray SaveCsvPage::Utf8Text(const QByteArray& bytes)
{
    if (QByteArrayView(bytes).isValidUtf8())
        return bytes;
    // Each piece on its own, a byte order mark kept: pieces are whole lines.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return QString(utf8(bytes)).toUtf8();
}

QByteArray SaveCsvPage::PrefixedLines(const QByteArray& file, const QByteArray& prefix)
{
    const char* const end = file.constData() + file.size();
    // The first CR or LF from p on, or the end. The next LF is kept while it lies ahead, so a file
    // of CR breaks alone is not searched to its end for every line.
    const char* lf = nullptr;
    const auto lineEnd = [end, &lf](const char* p) {
        if (!lf || lf < p) {
            lf = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
            if (!lf)
                lf = end;
        }
        const auto* cr = static_cast<const char*>(memchr(p, '\r', size_t(lf - p)));
        return cr ? cr : lf;
    };
    const auto nextLine = [end](const char* p) { // p at a line break or at the end
        if (p == end)
            return p;
        return *p == '\r' && p + 1 != end && p[1] == '\n' ? p + 2 : p + 1;
    };
    // The lines after the header, found once; the result is then filled in one allocation.
    QVarLengthArray<std::pair<const char*, qsizetype>, 2048> lines;
    qsizetype bytes = 0;
    for (const char* p = nextLine(lineEnd(file.constData())); p != end;) {
        const char* const e = lineEnd(p);
        lines.append({p, e - p});
        bytes += e - p;
        p = nextLine(e);
    }
    if (lines.isEmpty())
        return {};
    QByteArray out(bytes + lines.size() * (prefix.size() + 2) - 2, Qt::Uninitialized);
    char* o = out.data();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            *o++ = '\r';
            *o++ = '\n';
        }
        memcpy(o, prefix.constData(), size_t(prefix.size()));
        o += prefix.size();
        memcpy(o, lines[i].first, size_t(lines[i].second));
        o += lines[i].second;
    }
    return out;
}

QString SaveCsvPage::FileName(const QDate& first, const QDate& last)
{
    const QString pattern = QStringLiteral("yyyy-MM-dd");
    return QStringLiteral("tovrin2w_") + first.toString(pattern) + QLatin1Char('_') + last.toString(pattern) +
           QStringLiteral("_day.csv");
}

QString SaveCsvPage::TemporaryFilePath(int slot)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(folder);
    QString name = QString::fromLatin1(TemporaryFileName);
    if (slot > 0)
        name.insert(name.lastIndexOf(QLatin1Char('.')), QLatin1Char('-') + QString::number(slot));
    return QDir(folder).filePath(name);
}

QCoro::Task<QByteArray> SaveCsvPage::ReadS3BucketAsync(QString bucketName, CsvData csvData, QString sensorId,
                                                       int slot)
{
    if (!m_client)
        throw ExportError("no storage client");
    const std::shared_ptr<CloudKit::AmazonS3Client> client = m_client;
    const QString path = TemporaryFilePath(slot);
    const bool exists = co_await CloudKit::AmazonS3Util::DoesS3BucketExistV2Async(*client, bucketName);
    if (!exists)
        throw ExportError("the bucket " + bucketName.toStdString() + " does not exist");
    // The key is only ever the object's name in the bucket, never a local path.
    const QString key = csvData.CsvDay.value_or(QString());
    if (key.isEmpty())
        throw ExportError("a day file without a key");
    co_await client->DownloadToFilePathAsync(bucketName, key, path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExportError("the downloaded file cannot be read: " + file.errorString().toStdString());
    const QByteArray prefix = (QuotedField(sensorId) + QLatin1Char(',')).toUtf8();
    const QByteArray lines = PrefixedLines(file.readAll(), prefix);
    co_return lines;
}

QCoro::Task<> SaveCsvPage::SaveCsvFile()
{
    PageFlow::BusyFlag running(exporting_);
    const QString pattern = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'");
    const QString start = startDatePicker_.Date().startOfDay(Qt::UTC).toString(pattern);
    const QString end = endDatePicker_.Date().startOfDay(Qt::UTC).toString(pattern);
    std::optional<QString> failure;
    try {
        // The file's text, the header first; the day files' lines are added as they come.
        ExportText text;
        std::optional<QDateTime> first;
        std::optional<QDateTime> last;
        bool found = false;
        const QString bucket = BUCKET_NAME();
        const QList<CS::SensorSettingsPtr> sensors = UserDataModel::Instance().Sensors().values();
        for (const CS::SensorSettingsPtr& sensor : sensors) {
            const QString sensorId = sensor->sensorId.value_or(QString());
            const QString name = sensor->name.value_or(QString());
            const std::optional<GetCsvDataDayResponse> reply =
                co_await AWSHelper::API::GetCsvDataDay(sensorId, start, end);
            if (!reply || !reply->IsSuccess())
                throw ExportError("GetCsvDataDay/errorCode=" + std::to_string(reply ? reply->errorCode : 0));
            // A reply without a list of files has no files.
            if (!reply->urlList || reply->urlList->isEmpty())
                continue;
            found = true;
            const QDateTime firstOfSensor = fileTime(reply->urlList->first().datetime);
            const QDateTime lastOfSensor = fileTime(reply->urlList->last().datetime);
            if (!first || *first > firstOfSensor)
                first = firstOfSensor;
            if (!last || *last < lastOfSensor)
                last = lastOfSensor;
            co_await appendDayFiles(text, bucket, *reply->urlList, name);
        }
        if (found && text.HasLines()) {
            // The days of the files found, as the cloud dates them.
            const QString title = FileName(first->date(), last->date());
            const QByteArray whole = text.Take();
            ISaveFileService* service = Kit::DependencyService::Get<ISaveFileService>();
            if (!service)
                throw ExportError("no save service");
            co_await service->SaveFileAsync(whole, title);
            StopIndicator();
            co_return;
        }
    } catch (...) {
        failure = PageFlow::DescribeError(std::current_exception());
    }
    StopIndicator();
    if (failure) {
        // Nothing is written: a part of the data would pass for all of it.
        App::DebugLog(QStringLiteral("SaveCsvFile/failed=") + *failure);
        const QString failed = AppResources::INVALID_NETWORK();
        co_await ShowErrorAlert(this, failed);
        co_return;
    }
    const QString nothing = AppResources::STR_CSV_NODATA();
    co_await ShowErrorAlert(this, nothing);
}

VELMORA_PAGE_TYPE(SaveCsvPage)

} // namespace Velmora
