#pragma once
// Simulated readings: one a minute per sensor, a believable daily pattern from the sensor's seed.
// A reading is a pure function of (seed, minute), so nothing but the seed needs storing.
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

namespace LocalCloud::Readings {

struct Reading {
    qint64 minute = 0;      // minutes since 1970-01-01 00:00 UTC
    double temperature = 0; // °C, one decimal
    double humidity = 0;    // %, one decimal
    int co2 = 0;            // ppm
};

Reading at(quint32 seed, qint64 minute);

// "yyyy-MM-ddTHH:mm:00Z"
QString isoMinute(qint64 minute);
// "yyyy-MM-ddTHH:mm:ssZ" from milliseconds
QString isoMs(qint64 ms);

// A run of minutes with readings, first and last minute included.
struct Span {
    qint64 first = 0;
    qint64 last = 0;
    qint64 minutes() const { return last - first + 1; }
    bool operator==(const Span& o) const { return first == o.first && last == o.last; }
};

// The minutes of [first, last] outside every offline period (milliseconds, start included, end
// excluded; periods may overlap or reach outside the range), as sorted disjoint spans. The work
// grows with the number of periods, never with the length of the range.
QList<Span> onlineSpans(qint64 first, qint64 last, QList<QPair<qint64, qint64>> offlineMs);
qint64 minuteCount(const QList<Span>& spans);

// ISO 8601 date or date-time, with any number of fraction digits and an optional "Z" or
// offset; a text without zone is read as UTC. False for anything else.
bool parseTime(const QString& text, qint64& msSinceEpoch);

} // namespace LocalCloud::Readings
