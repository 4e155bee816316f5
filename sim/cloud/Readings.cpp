/*
 * Computes sensor readings from a seed and a minute number, works out which minutes have readings,
 * and converts times to and from text. Values come from hashing, with no stored state, so any
 * minute can be computed alone and in any order. Since past readings are recomputed on demand, a
 * change to a formula or constant here also changes the history that users see.
 */
#include "Readings.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace LocalCloud::Readings {

namespace {

// Unsigned overflow wraps by definition, and each step can be undone, so different inputs give
// different outputs.
quint64 mix(quint64 z)
{
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double unit(quint64 h)
{
    // Keeps the top 53 bits, as many as a double holds exactly, so the result lies in [0, 1) and
    // never rounds up to 1.
    return double(h >> 11) / double(1ULL << 53);
}

// Smooth noise: interpolated hashed values every `period` minutes.
double smooth(quint32 seed, quint64 salt, qint64 minute, int period)
{
    // Division rounded down, so that negative minutes work too: minute -1 with period 37 gives k =
    // -1 and t = 36/37. The salt separates the curves drawn from one seed, and the cosine weight
    // makes neighbouring pieces join without a kink. Results lie between -0.5 and 0.5.
    const qint64 k = minute >= 0 ? minute / period : (minute - period + 1) / period;
    const double t = double(minute - k * period) / period;
    const double a = unit(mix(quint64(seed) << 32 ^ salt ^ quint64(k) * 0x100000001b3ULL));
    const double b = unit(mix(quint64(seed) << 32 ^ salt ^ quint64(k + 1) * 0x100000001b3ULL));
    const double w = (1 - std::cos(t * M_PI)) / 2;
    return a + (b - a) * w - 0.5;
}

qint64 ceilDiv(qint64 a, qint64 b)
{
    // Needs b > 0. Integer division cuts towards zero, which already rounds a negative quotient
    // up: 60001 / 60000 gives 2, -60001 / 60000 gives -1.
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

double round1(double v)
{
    return std::round(v * 10) / 10;
}

} // namespace

Reading at(quint32 seed, qint64 minute)
{
    // Daily pattern on the sensors' local time (UTC+9): people in the room from about 9 to 18.
    const double hour = double(((minute + 9 * 60) % 1440 + 1440) % 1440) / 60.0;
    // Each sensor gets fixed traits from its seed; this one moves the CO2 peak to between 13:30
    // and 15:00 local time.
    const double phase = unit(mix(seed)) * 1.5;
    const double occupied = std::exp(-std::pow((hour - 13.5 - phase) / 3.2, 2));
    const double base = 430 + 40 * unit(mix(seed ^ 0x51));
    const double co2 = base + 650 * occupied * (0.7 + 0.6 * unit(mix(seed ^ 0x77))) +
                       120 * smooth(seed, 1, minute, 37) + 25 * smooth(seed, 2, minute, 7);
    const double temp = 21.5 + 3.5 * std::sin((hour - 9) / 24 * 2 * M_PI) +
                        1.5 * smooth(seed, 3, minute, 90) + 2 * (unit(mix(seed ^ 0x99)) - 0.5);
    const double hum = 48 - 8 * std::sin((hour - 9) / 24 * 2 * M_PI) + 6 * smooth(seed, 4, minute, 120);
    Reading r;
    r.minute = minute;
    r.co2 = int(std::lround(std::max(400.0, co2)));
    r.temperature = round1(temp);
    r.humidity = round1(std::clamp(hum, 15.0, 90.0));
    return r;
}

QList<Span> onlineSpans(qint64 first, qint64 last, QList<QPair<qint64, qint64>> offlineMs)
{
    // Minute m is offline when a period holds m * 60000: from <= m * 60000 < to.
    QList<Span> gaps;
    for (const auto& [from, to] : offlineMs) {
        // Turns a half-open period in milliseconds into whole minutes, both ends included: 90000
        // to 200000 covers minutes 2 and 3. A period that holds no full minute, such as 61000 to
        // 119000, gives first > last and is dropped.
        const Span g{ceilDiv(from, 60000), ceilDiv(to, 60000) - 1};
        if (g.first <= g.last)
            gaps.append(g);
    }
    std::sort(gaps.begin(), gaps.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    QList<Span> out;
    qint64 cursor = first;
    for (const Span& g : gaps) {
        if (cursor > last || g.first > last)
            break;
        // The cursor is the first minute not yet decided. A gap inside an earlier one must not
        // pull it back: range 0 to 10 with gaps 2-5 and 3-4 gives 0-1 and 6-10.
        if (g.last < cursor)
            continue;
        if (g.first > cursor)
            out.append({cursor, g.first - 1});
        cursor = g.last + 1;
    }
    if (cursor <= last)
        out.append({cursor, last});
    return out;
}

qint64 minuteCount(const QList<Span>& spans)
{
    qint64 n = 0;
    for (const Span& s : spans)
        n += s.minutes();
    return n;
}

QString isoMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QString isoMinute(qint64 minute)
{
    return isoMs(minute * 60000);
}

bool parseTime(const QString& text, qint64& ms)
{
    // Hours and minutes come together or not at all; seconds, a fraction of one to nine digits and
    // the zone are optional. Groups that did not match read as empty and so as 0.
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?)?"
        "(Z|[+-]\\d{2}(?::?\\d{2})?)?\\z"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
    if (!date.isValid() || h > 23 || mi > 59 || s > 59)
        return false;
    int msec = 0;
    // Pads or cuts the fraction to three digits: "5" becomes 500 ms, "1234567" becomes 123 ms.
    if (!m.captured(7).isEmpty())
        msec = m.captured(7).leftJustified(3, QLatin1Char('0')).left(3).toInt();
    qint64 offsetSeconds = 0;
    const QString zone = m.captured(8);
    if (!zone.isEmpty() && zone != QStringLiteral("Z")) {
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        const int oh = digits.mid(1, 2).toInt();
        const int om = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
        if (oh > 23 || om > 59)
            return false;
        offsetSeconds = (oh * 3600 + om * 60) * (digits[0] == QLatin1Char('-') ? -1 : 1);
    }
    const QDateTime utc(date, QTime(h, mi, s, msec), Qt::UTC);
    // Local time minus its offset is UTC: 09:00+09:00 becomes 00:00Z. ms is written only on
    // success.
    ms = utc.toMSecsSinceEpoch() - offsetSeconds * 1000;
    return true;
}

} // namespace LocalCloud::Readings
