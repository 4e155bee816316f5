// Reading a day reply of 1,440 readings into GetSensorDataDayResponse, beside a bare
// QJsonDocument::fromJson of the same text. Target: the typed reading costs at most twice the bare
// parse. Prints both figures; exits 1 when the target is missed.
#include "records/DataClass.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Velmora::ViewModel;

namespace {

QString DayReply(int readings)
{
    QRandomGenerator random(1440);
    const QDateTime start(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC);
    QString text = QStringLiteral(R"({"errorCode":20000,"message":"success","sensorId":"ZF-00A1B2C3D4E5",)"
                                  R"("datetime":"2024-05-01T00:00:00Z","data":[)");
    for (int i = 0; i < readings; ++i) {
        if (i)
            text += QLatin1Char(',');
        text += QStringLiteral(R"({"datetime":"%1","Temperature":%2,"Humidity":%3,"CO2":%4})")
                    .arg(start.addSecs(60 * i).toString(Qt::ISODate))
                    .arg(20.0 + random.bounded(100) / 10.0)
                    .arg(35.0 + random.bounded(300) / 10.0)
                    .arg(400 + random.bounded(1100));
    }
    text += QLatin1StringView("]}");
    return text;
}

template <class F>
double MedianMs(int rounds, F work)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString text = DayReply(1440);
    const QByteArray utf8 = text.toUtf8();
    const int rounds = 41;

    // Warm up both paths once; check that the typed reading holds every reading.
    const auto check = Json::Read<DataClass::GetSensorDataDayResponse>(text);
    if (!check || !check->data || check->data->size() != 1440 || QJsonDocument::fromJson(utf8).isNull()) {
        std::fprintf(stderr, "bench_json: the day reply did not read back\n");
        return 2;
    }

    const double bare = MedianMs(rounds, [&] {
        const QJsonDocument document = QJsonDocument::fromJson(utf8);
        if (document.isNull())
            std::abort();
    });
    // Both start from the bytes of the reply body, so the typed side pays for the decoding too.
    const double typed = MedianMs(rounds, [&] {
        const auto reply = Json::Read<DataClass::GetSensorDataDayResponse>(QString::fromUtf8(utf8));
        if (!reply)
            std::abort();
    });
    const double ratio = typed / bare;
    std::printf("day reply: 1440 readings, %lld bytes UTF-8\n", static_cast<long long>(utf8.size()));
    std::printf("bare QJsonDocument::fromJson:         %8.3f ms (median of %d)\n", bare, rounds);
    std::printf("typed GetSensorDataDayResponse read:  %8.3f ms (median of %d)\n", typed, rounds);
    const bool optimised = QByteArrayView(VELMORA_BUILD_TYPE) != QByteArrayView("Debug");
    std::printf("ratio typed/bare: %.2f (target <= 2.00): %s\n", ratio,
                !optimised     ? "no verdict in a Debug build"
                : ratio <= 2.0 ? "met"
                               : "MISSED");
    return !optimised || ratio <= 2.0 ? 0 : 1;
}
