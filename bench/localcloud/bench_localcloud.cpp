// Benchmark of the local cloud: start-up time, and one overview refresh of 10 sensors
// (10 current readings one after another, then 10 last-hour day queries at once) over HTTPS.
#include "Harness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <algorithm>
#include <cstdio>

namespace {

struct Stats {
    QList<double> ms;
    void add(double v) { ms.append(v); }
    QString text() const
    {
        QList<double> s = ms;
        std::sort(s.begin(), s.end());
        return QStringLiteral("median %1 ms, min %2 ms, max %3 ms (n=%4)")
            .arg(s[s.size() / 2], 0, 'f', 2)
            .arg(s.first(), 0, 'f', 2)
            .arg(s.last(), 0, 'f', 2)
            .arg(s.size());
    }
    double median() const
    {
        QList<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;

    Stats cold, warm;
    for (int i = 0; i < 5; ++i) {
        LocalCloudProcess p;
        if (!p.start())
            return 1;
        cold.add(p.startMs());
        const QString dir = p.dataDir();
        p.stop();
        LocalCloudProcess again;
        if (!again.start(dir))
            return 1;
        warm.add(again.startMs());
    }
    std::printf("start, new data folder:      %s\n", qPrintable(cold.text()));
    std::printf("start, existing data folder: %s\n", qPrintable(warm.text()));

    LocalCloudProcess cloud;
    if (!cloud.start())
        return 1;
    const Reply seed = cloud.control("POST", QStringLiteral("/seed"),
                                     {{QStringLiteral("email"), QStringLiteral("bench@example.com")},
                                      {QStringLiteral("password"), QStringLiteral("Bench1234")},
                                      {QStringLiteral("sensors"), 10}});
    QStringList ids;
    for (const QJsonValue& v : seed.json().value(QStringLiteral("sensors")).toArray())
        ids.append(v.toString());
    const Tokens t = cloud.signIn(QStringLiteral("benchexample.com"), QStringLiteral("Bench1234"));
    if (ids.size() != 10 || t.id.isEmpty())
        return 1;

    QNetworkAccessManager nam;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(QSslCertificate::fromPath(cloud.address(QStringLiteral("ca"))));
    const QString api = cloud.address(QStringLiteral("api"));
    auto make = [&](const QString& path) {
        QNetworkRequest r(QUrl(api + path));
        r.setSslConfiguration(ssl);
        r.setRawHeader("Authorization", t.id.toLatin1());
        return r;
    };
    auto wait = [](QNetworkReply* reply) {
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const bool ok =
            reply->error() == QNetworkReply::NoError && reply->readAll().contains("\"errorCode\":20000");
        reply->deleteLater();
        return ok;
    };
    Stats now, day, refresh;
    bool first = true;
    double firstMs = 0;
    for (int round = 0; round < rounds + 1; ++round) {
        QElapsedTimer all;
        all.start();
        for (const QString& id : ids)
            if (!wait(nam.get(make(QStringLiteral("/data/%1/now?mode=").arg(id)))))
                return 2;
        const double nowMs = all.nsecsElapsed() / 1e6;
        const QString start = QString::fromLatin1(QUrl::toPercentEncoding(
            QDateTime::currentDateTimeUtc().addSecs(-3600).toOffsetFromUtc(9 * 3600).toString(
                QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'0000+09:00'"))));
        QList<QNetworkReply*> pending;
        for (const QString& id : ids)
            pending.append(nam.get(make(QStringLiteral("/data/%1/day?start=%2&end=").arg(id, start))));
        for (QNetworkReply* r : pending)
            if (!wait(r))
                return 2;
        const double total = all.nsecsElapsed() / 1e6;
        if (first) {
            firstMs = total; // includes the TLS handshakes of new connections
            first = false;
            continue;
        }
        now.add(nowMs);
        day.add(total - nowMs);
        refresh.add(total);
    }
    std::printf("first refresh (new TLS connections): %.2f ms\n", firstMs);
    std::printf("10 x /now, one after another:  %s\n", qPrintable(now.text()));
    std::printf("10 x /day (last hour), at once: %s\n", qPrintable(day.text()));
    std::printf("refresh of 10 sensors:          %s\n", qPrintable(refresh.text()));
    std::printf("targets: start < 1000 ms: %s; refresh < 50 ms: %s\n",
                cold.median() < 1000 ? "met" : "MISSED", refresh.median() < 50 ? "met" : "MISSED");
    return 0;
}
