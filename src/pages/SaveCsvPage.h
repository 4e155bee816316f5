#pragma once
#include "kit/Elements.h"
#include "kit/Page.h"
#include "kit/Pickers.h"
#include "records/DataClass.h"

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace Velmora::CloudKit {
class AmazonS3Client;
}

namespace Velmora {

// The CSV export: the day files of every sensor for the picked days, found through the REST API
// and downloaded from cloud storage, joined under one header with each line prefixed by its
// sensor's name, and handed to the platform's save service. A reply, bucket check or download
// that fails ends the export with an error and no file.
class SaveCsvPage : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Label* PageTitle READ PageTitle CONSTANT)
    Q_PROPERTY(Velmora::Kit::Label* SavePeriod READ SavePeriod CONSTANT)
    Q_PROPERTY(Velmora::Kit::DatePicker* startDatePicker READ startDatePicker CONSTANT)
    Q_PROPERTY(Velmora::Kit::DatePicker* endDatePicker READ endDatePicker CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* CsvDaybutton READ CsvDaybutton CONSTANT)
    Q_PROPERTY(Velmora::Kit::View* busyScreen READ busyScreen CONSTANT)
    Q_PROPERTY(Velmora::Kit::View* busyIndicator READ busyIndicator CONSTANT)
    Q_PROPERTY(Velmora::Kit::Label* busyStatusLabel READ busyStatusLabel CONSTANT)
public:
    // The header line of the file, and the name of the one temporary file of the downloads.
    static constexpr char HeaderLine[] = "\"sensorName\",\"datetime\",\"Temperature\",\"Humidity\",\"CO2\"";
    static constexpr char TemporaryFileName[] = "tempFile.csv";
    // The storage bucket of the day files (configuration).
    static QString BUCKET_NAME();

    explicit SaveCsvPage(QObject* parent = nullptr);
    QUrl Layout() const override;

    Kit::Label* PageTitle() { return &PageTitle_; }
    Kit::Label* SavePeriod() { return &SavePeriod_; }
    Kit::DatePicker* startDatePicker() { return &startDatePicker_; }
    Kit::DatePicker* endDatePicker() { return &endDatePicker_; }
    Kit::Button* CsvDaybutton() { return &CsvDaybutton_; }
    Kit::View* busyScreen() { return &busyScreen_; }
    Kit::View* busyIndicator() { return &busyIndicator_; }
    Kit::Label* busyStatusLabel() { return &busyStatusLabel_; }
    // Whether an export runs (tests wait for its end).
    bool IsExporting() const { return exporting_; }

    void resizeFont();
    QCoro::Task<> OnSaveCsvDayDataButtonClicked();
    QCoro::Task<> SaveCsvFile();
    // Downloads one day file (through the temporary file of `slot`) and gives its lines after the
    // file's own header line, each with the quoted sensor name and a comma in front, joined by
    // CR LF, as UTF-8. The bucket is checked before each download. Fails when the bucket is
    // missing, its check fails or the download fails.
    static QCoro::Task<QByteArray> ReadS3BucketAsync(QString bucketName,
                                                     ViewModel::DataClass::CsvData csvData, QString sensorId,
                                                     int slot = 0);
    // The day files of one sensor are fetched this many at a time; their lines still go into the
    // text in the list's order.
    static constexpr int DownloadsAtOnce = 4;
    void startIndicator();
    void StopIndicator();

    // The name between double quotes as a field, a quote inside it doubled.
    static QString QuotedField(const QString& text);
    // The lines of a day file after its first, each after `prefix`, joined by CR LF. CR LF, LF or
    // CR end a line; a final line break adds no line; a file of one line gives nothing.
    static QByteArray PrefixedLines(const QByteArray& file, const QByteArray& prefix);
    // `bytes` as UTF-8 text: unchanged when they are UTF-8, otherwise every sequence that is not
    // replaced by U+FFFD, so the export never writes a file that is not UTF-8.
    static QByteArray Utf8Text(const QByteArray& bytes);
    // "tovrin2w_" + first day + "_" + last day + "_day.csv".
    static QString FileName(const QDate& first, const QDate& last);
    // The temporary file's path in the application's local data folder: slot 0 is
    // TemporaryFileName, slot n "tempFile-n.csv".
    static QString TemporaryFilePath(int slot = 0);

private:
    static std::shared_ptr<CloudKit::AmazonS3Client> m_client;
    bool exporting_ = false;
    Kit::Label PageTitle_{QStringLiteral("PageTitle")};
    Kit::Label SavePeriod_{QStringLiteral("SavePeriod")};
    Kit::DatePicker startDatePicker_{QStringLiteral("startDatePicker")};
    Kit::DatePicker endDatePicker_{QStringLiteral("endDatePicker")};
    Kit::Button CsvDaybutton_{QStringLiteral("CsvDaybutton")};
    Kit::View busyScreen_{QStringLiteral("busyScreen")};
    Kit::View busyIndicator_{QStringLiteral("busyIndicator")};
    Kit::Label busyStatusLabel_{QStringLiteral("busyStatusLabel")};
};

} // namespace Velmora
