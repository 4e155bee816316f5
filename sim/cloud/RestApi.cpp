// The cloud REST API under /<stage>: sensors, readings, firmware versions, mailing lists.
#include "Cloud.h"

#include "Crypto.h"
#include "Json.h"
#include "Readings.h"

#include <QDateTime>
#include <QRegularExpression>

namespace LocalCloud {

namespace {

// Codes for the "errorCode" member of replies. The first three digits are the HTTP status the code
// normally goes with, so 40102 belongs to 401. The update endpoint is an exception: it sends
// kNoVersion with status 409.
constexpr int kOk = 20000;
constexpr int kBadRequest = 40000;
constexpr int kNoToken = 40100;
constexpr int kBadToken = 40101;
constexpr int kExpiredToken = 40102;
constexpr int kLimit = 40300;
constexpr int kNoSensor = 40400;
constexpr int kNoEndpoint = 40401;
constexpr int kUnknown = 40402;
constexpr int kNoVersion = 40403;
constexpr int kMethod = 40500;
constexpr int kMaxSensors = 10;
constexpr int kMaxMailAddresses = 10;
// The LL suffix matters: 31 days are 2678400000 ms, more than a 32-bit int can hold.
constexpr qint64 kMaxRangeMs = 31LL * 24 * 3600 * 1000;
constexpr qint64 kCurrentWindowMinutes = 10;

// Sent as the "approval" value of mailing-list rows. The stored flag chooses between the two; the
// value a client sends back is checked for its type only.
const QString kApproved = QStringLiteral("承認");
const QString kPending = QStringLiteral("未承認");

bool isMailAddress(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[^@\\s\"<>,;]+@[^@\\s\"<>,;]+\\.[^@\\s\"<>,;]+\\z"));
    return text.size() <= 254 && re.match(text).hasMatch();
}

} // namespace

// Adds "message": "OK" unless the caller set its own. "errorCode" is not added, so each caller has
// to put it in the body.
HttpResponse Cloud::apiReply(int status, QJsonObject body)
{
    if (!body.contains(QStringLiteral("message")))
        body.insert(QStringLiteral("message"), QStringLiteral("OK"));
    return HttpResponse::json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

HttpResponse Cloud::apiError(int status, int code, const QString& message)
{
    return apiReply(status, {{QStringLiteral("errorCode"), code}, {QStringLiteral("message"), message}});
}

// On true, in holds the parsed object. On false, refusal holds a finished 400 reply that the
// caller must return at once.
bool Cloud::apiBody(const HttpRequest& req, QJsonObject& in, HttpResponse& refusal)
{
    QString error;
    if (Fields::parse(req.body, in, error))
        return true;
    refusal = apiError(400, kBadRequest, error);
    return false;
}

// Looks a sensor up within one account; callers take an empty map to mean that the account does
// not hold it. The same sensor may be registered in several accounts, each with its own settings
// row.
QVariantMap Cloud::registration(const QString& username, const QString& sensorId)
{
    return row(QStringLiteral("SELECT * FROM sensors WHERE username=? AND sensor_id=?"),
               {username, sensorId});
}

// Reads a device after closing any update whose time has come. Code that needs the firmware
// columns should go through here, since a direct SELECT could still show the state before the
// update.
QVariantMap Cloud::device(const QString& sensorId)
{
    completeUpdates(sensorId);
    return row(QStringLiteral("SELECT * FROM devices WHERE sensor_id=?"), {sensorId});
}

void Cloud::completeUpdates(const QString& sensorId)
{
    // No timer finishes an update here: it takes effect when the device is next read after
    // update_done_ms. In SQL the right-hand sides see the old row, so fw_version receives
    // update_version even though the same statement clears it.
    exec(QStringLiteral("UPDATE devices SET fw_version=update_version, fw_version_time=update_version_time,"
                        " update_version=NULL, update_version_time=NULL, update_done_ms=NULL"
                        " WHERE sensor_id=? AND update_done_ms IS NOT NULL AND update_done_ms<=?"),
         {sensorId, nowMs()});
}

QJsonObject Cloud::sensorSettings(const QVariantMap& r)
{
    // The two helpers treat SQL NULL differently: i() turns it into 0, s() into a JSON null, so
    // clients can tell an unset text from an empty one.
    auto i = [&r](const char* k) { return r.value(QString::fromLatin1(k)).toInt(); };
    auto s = [&r](const char* k) {
        const QVariant v = r.value(QString::fromLatin1(k));
        return v.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(v.toString());
    };
    return {
        {QStringLiteral("name"), s("name")},
        {QStringLiteral("sensorId"), s("sensor_id")},
        {QStringLiteral("snsEndpointArn"), s("sns_endpoint_arn")},
        {QStringLiteral("certificateId"), s("certificate_id")},
        {QStringLiteral("interval"), i("interval")},
        {QStringLiteral("times"), i("times")},
        {QStringLiteral("state"), i("state")},
        {QStringLiteral("registered"), r.value(QStringLiteral("registered_ms")).toLongLong()},
        {QStringLiteral("notify_temp"), i("notify_temp")},
        {QStringLiteral("notify_temp_time"), i("notify_temp_time")},
        {QStringLiteral("notify_temp_on"), i("notify_temp_on") != 0},
        {QStringLiteral("notify_co2"), i("notify_co2")},
        {QStringLiteral("notify_co2_time"), i("notify_co2_time")},
        {QStringLiteral("notify_co2_on"), i("notify_co2_on") != 0},
    };
}

// Builds the JSON form of one reading. The "now" and "day" replies share it, so both use the same
// member names and the same capital letters.
QJsonObject Cloud::readingJson(quint32 seed, qint64 minute)
{
    const Readings::Reading r = Readings::at(seed, minute);
    return {{QStringLiteral("datetime"), Readings::isoMinute(minute)},
            {QStringLiteral("Temperature"), r.temperature},
            {QStringLiteral("Humidity"), r.humidity},
            {QStringLiteral("CO2"), r.co2}};
}

// Narrows the wanted minutes to those the sensor can have reported: not before its start, not
// after now, and not while offline. It never lists single minutes, so callers can ask about long
// ranges cheaply.
QList<Readings::Span> Cloud::readingSpans(const QString& sensorId, qint64 fromMinute, qint64 toMinute)
{
    const QVariantMap d =
        row(QStringLiteral("SELECT readings_from_ms FROM devices WHERE sensor_id=?"), {sensorId});
    // readings_from_ms is set when the sensor is first registered, so a device that only has a
    // certificate has no readings.
    const QVariant fromMs = d.value(QStringLiteral("readings_from_ms"));
    if (fromMs.isNull() || !fromMs.isValid())
        return {};
    const qint64 now = nowMs();
    // A sensor reports from the minute it started in.
    const qint64 first = qMax(fromMinute, fromMs.toLongLong() / 60000);
    // Readings can be computed for any minute, future ones included, so this limit is what keeps
    // them out of replies.
    const qint64 last = qMin(toMinute, now / 60000);
    if (first > last)
        return {};
    QList<QPair<qint64, qint64>> gaps;
    for (const QVariantMap& g :
         rows(QStringLiteral("SELECT from_ms, to_ms FROM offline WHERE sensor_id=?"), {sensorId})) {
        // A row without an end means the sensor is still offline. The extra minute matters when
        // now falls exactly on a full minute: at 120000 ms an end of now would cover only up to
        // minute 1 and leave minute 2 online.
        const qint64 to = g.value(QStringLiteral("to_ms")).isNull()
                              ? now + 60000
                              : g.value(QStringLiteral("to_ms")).toLongLong();
        gaps.append({g.value(QStringLiteral("from_ms")).toLongLong(), to});
    }
    return Readings::onlineSpans(first, last, gaps);
}

// Lists every single minute, so memory grows with the range. Callers keep it bounded: the longest
// request is 31 days, at most 44641 minutes.
QList<qint64> Cloud::readingMinutes(const QString& sensorId, qint64 fromMinute, qint64 toMinute)
{
    const QList<Readings::Span> spans = readingSpans(sensorId, fromMinute, toMinute);
    QList<qint64> out;
    out.reserve(int(Readings::minuteCount(spans)));
    for (const Readings::Span& s : spans)
        for (qint64 m = s.first; m <= s.last; ++m)
            out.append(m);
    return out;
}

// Routes a request by the path segments after the stage. Only version/app is answered without a
// token; the rest pass the token check first, so an unknown path without a token gives 401, not
// 404. A path that matches no branch falls through to the 404 at the end.
HttpResponse Cloud::api(const HttpRequest& req)
{
    const QByteArray stagePrefix = '/' + opt_.apiStage.toUtf8();
    // The slash in the second test keeps a longer name that merely starts with the stage from
    // matching: with stage "dev", "/dev/sensors" passes and "/device" does not.
    if (req.path != stagePrefix && !req.path.startsWith(stagePrefix + '/'))
        return apiError(404, kNoEndpoint, QStringLiteral("no such stage"));
    QStringList parts;
    // Splitting comes before percent-decoding, so an encoded slash stays inside its segment and
    // cannot change the route. Empty segments are dropped, which makes doubled and trailing
    // slashes harmless.
    for (const QByteArray& seg : req.path.mid(stagePrefix.size()).split('/'))
        if (!seg.isEmpty())
            parts.append(QString::fromUtf8(QByteArray::fromPercentEncoding(seg)));

    if (parts == QStringList{QStringLiteral("version"), QStringLiteral("app")}) {
        if (req.method != "GET")
            return apiError(405, kMethod, QStringLiteral("method not allowed"));
        return apiReply(200, {{QStringLiteral("errorCode"), kOk},
                              {QStringLiteral("os"), req.queryValue(QStringLiteral("os")).isEmpty()
                                                         ? QStringLiteral("linux")
                                                         : req.queryValue(QStringLiteral("os"))},
                              {QStringLiteral("version"), QStringLiteral("1.0.0")},
                              {QStringLiteral("required"), QStringLiteral("0")}});
    }

    // Every other endpoint needs the bare id token in "Authorization".
    const QByteArray token = req.header("authorization");
    if (token.isEmpty())
        return apiError(401, kNoToken, QStringLiteral("Unauthorized: no token"));
    QString reason;
    bool expired = false;
    const User user = checkIdToken(token, &reason, &expired);
    // An expired token has its own code, so a client can tell that it should renew the token from
    // a token that is wrong.
    if (!user.valid())
        return apiError(401, expired ? kExpiredToken : kBadToken, QStringLiteral("Unauthorized: ") + reason);

    // value() gives an empty string when there is no such segment, so a request for the bare stage
    // reaches the 404 below instead of reading past the list.
    const QString first = parts.value(0);
    if (first == QStringLiteral("sensors")) {
        if (parts.size() == 1)
            return apiSensors(req, user);
        // Tested before the sensor route, which would otherwise take "cert" for a sensor id.
        if (parts.size() == 2 && parts[1] == QStringLiteral("cert")) {
            if (req.method != "GET")
                return apiError(405, kMethod, QStringLiteral("method not allowed"));
            return apiCert(req, user);
        }
        // The third segment is optional; when it is missing, apiSensor() gets an empty rest and
        // treats the request as being about the sensor itself. Longer paths fall through to the
        // 404.
        if (parts.size() <= 3)
            return apiSensor(req, user, parts[1], parts.value(2));
    } else if (first == QStringLiteral("data") && parts.size() >= 3) {
        // The remaining segments are joined again, so apiData() sees "now", "day" or "day/csv" as
        // one text.
        return apiData(req, user, parts[1], parts.mid(2).join(QLatin1Char('/')));
    } else if (first == QStringLiteral("version")) {
        return apiVersion(req, user, parts.mid(1));
    } else if (first == QStringLiteral("user") && parts.size() >= 2) {
        if (parts.size() == 2 && parts[1] == QStringLiteral("mailingList"))
            return apiMailingList(req, user, QStringLiteral(""));
        if (parts.size() == 3 && parts[1] == QStringLiteral("mailingList") &&
            parts[2] == QStringLiteral("confirmation"))
            return apiConfirmMail(req, user);
        // Moving and copying sensors share one handler; the flag says whether the old account
        // keeps its rows.
        if (parts.size() == 2 && (parts[1] == QStringLiteral("change") || parts[1] == QStringLiteral("copy")))
            return apiMoveUser(req, user, parts[1] == QStringLiteral("copy"));
    }
    return apiError(404, kNoEndpoint, QStringLiteral("no such endpoint"));
}

// GET lists the account's sensors as an object keyed by sensor id. POST registers a sensor, or
// writes the settings of one that is already registered, after checking that device, MAC address
// and certificate belong together.
HttpResponse Cloud::apiSensors(const HttpRequest& req, const User& user)
{
    if (req.method == "GET") {
        QJsonObject sensors;
        for (const QVariantMap& r :
             rows(QStringLiteral("SELECT * FROM sensors WHERE username=? ORDER BY registered_ms"),
                  {user.username}))
            sensors.insert(r.value(QStringLiteral("sensor_id")).toString(), sensorSettings(r));
        return apiReply(200, {{QStringLiteral("errorCode"), kOk}, {QStringLiteral("sensors"), sensors}});
    }
    if (req.method != "POST")
        return apiError(405, kMethod, QStringLiteral("method not allowed"));
    QJsonObject in;
    HttpResponse refusal;
    if (!apiBody(req, in, refusal))
        return refusal;
    Fields f(in);
    f.require(QStringLiteral("sensorId"));
    // The getters note type errors as they go, so all members are read first and a single ok()
    // covers them. sensorId is required, so it can be dereferenced after that test.
    const auto sensorId = f.text(QStringLiteral("sensorId"));
    const auto name = f.text(QStringLiteral("name"));
    const auto mac = f.text(QStringLiteral("mac"));
    const auto arn = f.text(QStringLiteral("snsEndpointArn"));
    const auto certId = f.text(QStringLiteral("certificateId"));
    const auto interval = f.integer(QStringLiteral("interval"));
    const auto times = f.integer(QStringLiteral("times"));
    const auto state = f.integer(QStringLiteral("state"));
    if (!f.ok())
        return apiError(400, kBadRequest, f.error());
    // Device rows are created by apiCert(), so a certificate must have been requested for a sensor
    // before it can be registered.
    const QVariantMap dev = device(*sensorId);
    if (dev.isEmpty())
        return apiError(404, kUnknown, QStringLiteral("no device with this sensor id has a certificate"));
    // The stored address is in lower case, so the sent one is lowered before comparing. An absent
    // or empty address skips the test.
    if (mac && !mac->isEmpty() && mac->toLower() != dev.value(QStringLiteral("mac")).toString())
        return apiError(400, kBadRequest, QStringLiteral("the MAC address does not belong to this sensor"));
    if (certId &&
        row(QStringLiteral("SELECT 1 AS x FROM certificates WHERE certificate_id=? AND sensor_id=?"),
            {*certId, *sensorId})
            .isEmpty())
        return apiError(400, kBadRequest, QStringLiteral("the certificate does not belong to this sensor"));
    // Registering a known sensor again adds no row, so the limit applies to new ones only: an
    // account with 10 sensors can still send any of them again.
    const bool known = !registration(user.username, *sensorId).isEmpty();
    if (!known) {
        const int count =
            row(QStringLiteral("SELECT COUNT(*) AS n FROM sensors WHERE username=?"), {user.username})
                .value(QStringLiteral("n"))
                .toInt();
        if (count >= kMaxSensors)
            return apiError(403, kLimit, QStringLiteral("an account holds at most 10 sensors"));
        exec(QStringLiteral("INSERT INTO sensors(username, sensor_id, registered_ms) VALUES(?, ?, ?)"),
             {user.username, *sensorId, nowMs()});
    }
    // Runs for new and known sensors alike and replaces all six columns: a member left out becomes
    // NULL or 0, unlike in PATCH, which leaves it alone. The notify columns are not touched. A
    // QVariant made from the type alone is null, so it binds SQL NULL instead of an empty text.
    exec(QStringLiteral("UPDATE sensors SET name=?, sns_endpoint_arn=?, certificate_id=?, interval=?,"
                        " times=?, state=? WHERE username=? AND sensor_id=?"),
         {name ? QVariant(*name) : QVariant(QMetaType::fromType<QString>()),
          arn ? QVariant(*arn) : QVariant(QMetaType::fromType<QString>()),
          certId ? QVariant(*certId) : QVariant(QMetaType::fromType<QString>()), interval.value_or(0),
          times.value_or(0), state.value_or(0), user.username, *sensorId});
    // Only the first registration by any account starts the readings. Deleting the sensor and
    // registering it again, or adding it to a second account, keeps the earlier history.
    exec(QStringLiteral(
             "UPDATE devices SET readings_from_ms=? WHERE sensor_id=? AND readings_from_ms IS NULL"),
         {nowMs(), *sensorId});
    return apiReply(200, {{QStringLiteral("errorCode"), kOk}, {QStringLiteral("sensorId"), *sensorId}});
}

// Issues a device certificate for a MAC address and creates the device on first use. Although it
// is a GET, every call changes the database: it records the caller in cert_username and adds
// another certificate row. Earlier certificate rows stay.
HttpResponse Cloud::apiCert(const HttpRequest& req, const User& user)
{
    static const QRegularExpression macRe(QStringLiteral("^[0-9a-fA-F]{12}\\z"));
    // Lower case makes every spelling of an address lead to the same device row, sensor id and
    // seed.
    const QString mac = req.queryValue(QStringLiteral("mac")).toLower();
    if (!macRe.match(mac).hasMatch())
        return apiError(400, kBadRequest, QStringLiteral("mac must be 12 hexadecimal digits"));
    QVariantMap dev = row(QStringLiteral("SELECT * FROM devices WHERE mac=?"), {mac});
    if (dev.isEmpty()) {
        const QString sensorId = QStringLiteral("zefra-") + mac;
        const QByteArray h = Crypto::sha256(mac.toLatin1());
        // The first four hash bytes form the seed, highest byte first: 12 34 56 78 gives
        // 0x12345678. The quint8 casts are needed because char may be signed, and a byte from 0x80
        // up would then spread ones over the higher bits. The same address gives the same seed,
        // and so the same readings, even in a new database.
        const quint32 seed = quint32(quint8(h[0])) << 24 | quint32(quint8(h[1])) << 16 |
                             quint32(quint8(h[2])) << 8 | quint8(h[3]);
        exec(QStringLiteral("INSERT INTO devices(sensor_id, mac, seed, created_ms) VALUES(?, ?, ?, ?)"),
             {sensorId, mac, seed, nowMs()});
        dev = row(QStringLiteral("SELECT * FROM devices WHERE mac=?"), {mac});
    }
    const QString sensorId = dev.value(QStringLiteral("sensor_id")).toString();
    // The account that set the sensor up may ask for its version before registering it.
    exec(QStringLiteral("UPDATE devices SET cert_username=? WHERE sensor_id=?"), {user.username, sensorId});
    const Pki::DeviceCert cert = Pki::issueDevice(ca_, sensorId);
    // The table gets the certificate but not the private key, which leaves only in the reply
    // below. A client that loses it has to ask for a new certificate.
    exec(QStringLiteral(
             "INSERT INTO certificates(certificate_id, sensor_id, pem, created_ms) VALUES(?, ?, ?, ?)"),
         {cert.certificateId, sensorId, QString::fromLatin1(cert.certPem), nowMs()});
    // Both values are base64 over the whole PEM text, header lines included, so the client decodes
    // once to get a usable PEM file.
    return apiReply(200, {{QStringLiteral("errorCode"), kOk},
                          {QStringLiteral("sensorId"), sensorId},
                          {QStringLiteral("certificateId"), cert.certificateId},
                          {QStringLiteral("certificatePem"), QString::fromLatin1(cert.certPem.toBase64())},
                          {QStringLiteral("privateKey"), QString::fromLatin1(cert.keyPem.toBase64())}});
}

HttpResponse Cloud::apiSensor(const HttpRequest& req, const User& user, const QString& sensorId,
                              const QString& rest)
{
    // Comes before any other work, so all branches below can rely on the sensor being in the
    // caller's account. A sensor of another account gets the same answer as one that does not
    // exist.
    if (registration(user.username, sensorId).isEmpty())
        return apiError(404, kNoSensor, QStringLiteral("no such sensor in this account"));
    if (rest == QStringLiteral("mailingList"))
        return apiMailingList(req, user, sensorId);
    if (rest == QStringLiteral("update")) {
        if (req.method != "POST")
            return apiError(405, kMethod, QStringLiteral("method not allowed"));
        QJsonObject in;
        HttpResponse refusal;
        if (!apiBody(req, in, refusal))
            return refusal;
        Fields f(in);
        f.require(QStringLiteral("mode"));
        // The results are dropped on purpose: the calls are there to note a member of a wrong type
        // before ok() is asked.
        f.text(QStringLiteral("mode"));
        f.text(QStringLiteral("fwName"));
        if (!f.ok())
            return apiError(400, kBadRequest, f.error());
        const QVariantMap dev = device(sensorId);
        // There is nothing to update from until the device has reported a version. During a
        // running update the old version is still in this column, so a second request passes and
        // starts the waiting time anew.
        if (dev.value(QStringLiteral("fw_version")).isNull())
            return apiError(409, kNoVersion,
                            QStringLiteral("the sensor has not reported a firmware version"));
        const QVariantMap latest =
            row(QStringLiteral("SELECT * FROM firmware WHERE model=? ORDER BY version_time DESC LIMIT 1"),
                {opt_.model});
        // Stores the target version and the moment it takes effect; completeUpdates() does the
        // rest on a later read. updateDelay is in seconds: with 30, reads from 30000 ms after this
        // request show the new version. The cast widens before multiplying.
        exec(QStringLiteral("UPDATE devices SET update_version=?, update_version_time=?, update_done_ms=? "
                            "WHERE sensor_id=?"),
             {latest.value(QStringLiteral("version")), latest.value(QStringLiteral("version_time")),
              nowMs() + qint64(opt_.updateDelay) * 1000, sensorId});
        return apiReply(200, {{QStringLiteral("errorCode"), kOk}, {QStringLiteral("sensorId"), sensorId}});
    }
    if (!rest.isEmpty())
        return apiError(404, kNoEndpoint, QStringLiteral("no such endpoint"));
    if (req.method == "DELETE") {
        // Removes only this account's registration and mailing list for the sensor. The device,
        // its certificates and the start of its readings stay, as do registrations in other
        // accounts.
        exec(QStringLiteral("DELETE FROM sensors WHERE username=? AND sensor_id=?"),
             {user.username, sensorId});
        exec(QStringLiteral("DELETE FROM mailing WHERE username=? AND sensor_id=?"),
             {user.username, sensorId});
        return apiReply(200, {{QStringLiteral("errorCode"), kOk}, {QStringLiteral("sensorId"), sensorId}});
    }
    if (req.method != "PATCH")
        return apiError(405, kMethod, QStringLiteral("method not allowed"));
    // What remains is PATCH, which changes just the members that were sent. A null text counts as
    // not sent and leaves the column alone, while a null number or flag is refused as a wrong
    // type.
    QJsonObject in;
    HttpResponse refusal;
    if (!apiBody(req, in, refusal))
        return refusal;
    Fields f(in);
    const auto bodyId = f.text(QStringLiteral("sensorId"));
    QList<QPair<QString, QVariant>> set;
    // The lists of names here and in the next two loops decide what can be changed; unknown
    // members of the body are ignored. A name added to a loop also needs an entry in the column
    // map below, or the statement gets an assignment without a column.
    for (const char* k : {"name", "snsEndpointArn", "certificateId"}) {
        const auto v = f.text(QString::fromLatin1(k));
        if (v)
            set.append({QString::fromLatin1(k), *v});
    }
    for (const char* k :
         {"interval", "times", "state", "notify_temp", "notify_temp_time", "notify_co2", "notify_co2_time"}) {
        const auto v = f.integer(QString::fromLatin1(k));
        if (v)
            set.append({QString::fromLatin1(k), *v});
    }
    for (const char* k : {"notify_temp_on", "notify_co2_on"}) {
        const auto v = f.boolean(QString::fromLatin1(k));
        if (v)
            set.append({QString::fromLatin1(k), *v ? 1 : 0});
    }
    if (!f.ok())
        return apiError(400, kBadRequest, f.error());
    if (bodyId && *bodyId != sensorId)
        return apiError(400, kBadRequest, QStringLiteral("sensorId of the body differs from the path"));
    // Maps JSON names to column names. These end up in the SQL text itself, so they must come from
    // this fixed table and never from the request; the values are bound.
    static const QMap<QString, QString> column = {
        {QStringLiteral("name"), QStringLiteral("name")},
        {QStringLiteral("snsEndpointArn"), QStringLiteral("sns_endpoint_arn")},
        {QStringLiteral("certificateId"), QStringLiteral("certificate_id")},
        {QStringLiteral("interval"), QStringLiteral("interval")},
        {QStringLiteral("times"), QStringLiteral("times")},
        {QStringLiteral("state"), QStringLiteral("state")},
        {QStringLiteral("notify_temp"), QStringLiteral("notify_temp")},
        {QStringLiteral("notify_temp_time"), QStringLiteral("notify_temp_time")},
        {QStringLiteral("notify_temp_on"), QStringLiteral("notify_temp_on")},
        {QStringLiteral("notify_co2"), QStringLiteral("notify_co2")},
        {QStringLiteral("notify_co2_time"), QStringLiteral("notify_co2_time")},
        {QStringLiteral("notify_co2_on"), QStringLiteral("notify_co2_on")},
    };
    // With nothing to change the statement would have an empty SET list, so it is skipped and the
    // reply is still OK.
    if (!set.isEmpty()) {
        QStringList assignments;
        QVariantList binds;
        for (const auto& s : set) {
            assignments.append(column.value(s.first) + QStringLiteral("=?"));
            binds.append(s.second);
        }
        // The account and sensor id are bound last because their placeholders stand in the WHERE
        // clause, after all assignments.
        binds.append(user.username);
        binds.append(sensorId);
        exec(QStringLiteral("UPDATE sensors SET %1 WHERE username=? AND sensor_id=?")
                 .arg(assignments.join(QStringLiteral(", "))),
             binds);
    }
    return apiReply(200, {{QStringLiteral("errorCode"), kOk}, {QStringLiteral("sensorId"), sensorId}});
}

// Serves three kinds of request: the latest reading, the readings of a time range, and a list of
// the days for which a CSV file exists.
HttpResponse Cloud::apiData(const HttpRequest& req, const User& user, const QString& sensorId,
                            const QString& rest)
{
    if (req.method != "GET")
        return apiError(405, kMethod, QStringLiteral("method not allowed"));
    if (registration(user.username, sensorId).isEmpty())
        return apiError(404, kNoSensor, QStringLiteral("no such sensor in this account"));
    const QVariantMap dev = device(sensorId);
    // SQLite integers are signed 64-bit, so the seed is read as such and then narrowed; reading it
    // as an int would fail for seeds above 2147483647.
    const quint32 seed = quint32(dev.value(QStringLiteral("seed")).toLongLong());
    const qint64 now = nowMs();
    if (rest == QStringLiteral("now")) {
        // The window counts both ends, so it holds up to 11 minutes. The newest one online is
        // sent; a sensor offline for longer than that gives a null "sensor" and still status 200.
        const QList<qint64> minutes =
            readingMinutes(sensorId, now / 60000 - kCurrentWindowMinutes, now / 60000);
        QJsonObject body{{QStringLiteral("errorCode"), kOk},
                         {QStringLiteral("finishCode"), 0},
                         {QStringLiteral("time"), Readings::isoMs(now)},
                         {QStringLiteral("sensor"), QJsonValue(QJsonValue::Null)}};
        if (!minutes.isEmpty())
            body.insert(QStringLiteral("sensor"), readingJson(seed, minutes.last()));
        return apiReply(200, body);
    }
    if (rest != QStringLiteral("day") && rest != QStringLiteral("day/csv"))
        return apiError(404, kNoEndpoint, QStringLiteral("no such endpoint"));
    const bool csv = rest == QStringLiteral("day/csv");
    qint64 start = 0, end = now;
    const QString startText = req.queryValue(QStringLiteral("start"));
    const QString endText = req.queryValue(QStringLiteral("end"));
    if (!endText.isEmpty() && !Readings::parseTime(endText, end))
        return apiError(400, kBadRequest, QStringLiteral("end is not a date and time"));
    // The default start depends on the end, so the end has to be parsed first. Without a start,
    // the CSV list reaches back 7 days and the readings 1 day.
    start = end - (csv ? 7LL : 1LL) * 24 * 3600 * 1000;
    if (!startText.isEmpty() && !Readings::parseTime(startText, start))
        return apiError(400, kBadRequest, QStringLiteral("start is not a date and time"));
    if (end < start)
        return apiError(400, kBadRequest, QStringLiteral("end lies before start"));
    if (!csv) {
        if (end - start > kMaxRangeMs)
            return apiError(400, kBadRequest, QStringLiteral("the range is longer than 31 days"));
        QJsonArray data;
        // The start is rounded up and the end down, so only readings inside the range are sent: a
        // start at 30000 ms begins with minute 1, not minute 0.
        for (qint64 m : readingMinutes(sensorId, (start + 59999) / 60000, end / 60000))
            data.append(readingJson(seed, m));
        return apiReply(200, {{QStringLiteral("errorCode"), kOk},
                              {QStringLiteral("sensorId"), sensorId},
                              {QStringLiteral("datetime"), Readings::isoMs(now)},
                              {QStringLiteral("data"), data}});
    }
    const QDate firstDay = QDateTime::fromMSecsSinceEpoch(start, Qt::UTC).date();
    const QDate lastDay = QDateTime::fromMSecsSinceEpoch(end, Qt::UTC).date();
    // The limit is on the difference of the dates, so a list can cover up to 367 days with both
    // ends counted.
    if (firstDay.daysTo(lastDay) > 366)
        return apiError(400, kBadRequest, QStringLiteral("the range is longer than a year"));
    // A day is listed when it holds a reading; the spans say so without building its file.
    const qint64 firstMinute = QDateTime(firstDay, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() / 60000;
    // Covers whole UTC days, from midnight of the first to 23:59 of the last, even when the range
    // starts or ends within a day. For three days that is 4320 minutes, hence the - 1 for the last
    // one.
    const QList<Readings::Span> spans =
        readingSpans(sensorId, firstMinute, firstMinute + (firstDay.daysTo(lastDay) + 1) * 1440 - 1);
    QJsonArray list;
    int next = 0;
    for (QDate d = firstDay; d <= lastDay; d = d.addDays(1)) {
        const qint64 dayFirst = firstMinute + firstDay.daysTo(d) * 1440;
        // Spans and days both run forward, so next never has to go back. It is not advanced after
        // a day is listed, because one span may reach over many days.
        while (next < spans.size() && spans[next].last < dayFirst)
            ++next;
        // The span found ends on or after this day's first minute, so it touches the day unless it
        // begins after 23:59. If it does not, the day has no readings and is left out.
        if (next == spans.size() || spans[next].first > dayFirst + 1439)
            continue;
        // "CsvDay" is the name under which the client asks for the file; its date is the UTC day
        // that csvDay() takes.
        list.append(QJsonObject{
            {QStringLiteral("CsvDay"), sensorId + '/' + d.toString(Qt::ISODate) + QStringLiteral(" day.csv")},
            {QStringLiteral("datetime"), d.toString(Qt::ISODate) + QStringLiteral("T00:00:00Z")}});
    }
    return apiReply(200, {{QStringLiteral("errorCode"), kOk},
                          {QStringLiteral("sensorId"), sensorId},
                          {QStringLiteral("bucket"), opt_.bucket},
                          {QStringLiteral("urlList"), list}});
}

// Builds the CSV text of one UTC day. A day without readings gives an empty string rather than a
// lone header line and leaves lastMinute unset; otherwise lastMinute receives the newest minute in
// the file, which for the current day moves on as time passes.
QString Cloud::csvDay(const QString& sensorId, const QDate& day, qint64* lastMinute)
{
    const qint64 from = QDateTime(day, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() / 60000;
    const QList<qint64> minutes = readingMinutes(sensorId, from, from + 1439);
    if (minutes.isEmpty())
        return {};
    if (lastMinute)
        *lastMinute = minutes.last();
    const quint32 seed = quint32(row(QStringLiteral("SELECT seed FROM devices WHERE sensor_id=?"), {sensorId})
                                     .value(QStringLiteral("seed"))
                                     .toLongLong());
    QString out = QStringLiteral("\"datetime\",\"Temperature\",\"Humidity\",\"CO2\"\r\n");
    for (qint64 m : minutes) {
        const Readings::Reading r = Readings::at(seed, m);
        // Fixed formatting keeps one decimal even for whole values, 21.0 and not 21, and arg()
        // without the L flag writes a point in every locale.
        out += QStringLiteral("\"%1\",%2,%3,%4\r\n")
                   .arg(Readings::isoMinute(m))
                   .arg(r.temperature, 0, 'f', 1)
                   .arg(r.humidity, 0, 'f', 1)
                   .arg(r.co2);
    }
    return out;
}

// Gets the segments after "version": "sensors" alone asks for the newest firmware of a model,
// "sensors/text" for the notes of one version, and "sensors/<id>" for the version a sensor runs.
// The word "text" is therefore tested before a sensor id.
HttpResponse Cloud::apiVersion(const HttpRequest& req, const User& user, const QStringList& parts)
{
    if (req.method != "GET")
        return apiError(405, kMethod, QStringLiteral("method not allowed"));
    if (parts.value(0) != QStringLiteral("sensors") || parts.size() > 2)
        return apiError(404, kNoEndpoint, QStringLiteral("no such endpoint"));
    if (parts.size() == 1) {
        const QString model = req.queryValue(QStringLiteral("model"));
        const QVariantMap latest =
            row(QStringLiteral("SELECT * FROM firmware WHERE model=? ORDER BY version_time DESC LIMIT 1"),
                {model});
        if (latest.isEmpty())
            return apiError(404, kNoVersion, QStringLiteral("no firmware for this model"));
        return apiReply(
            200, {{QStringLiteral("errorCode"), kOk},
                  {QStringLiteral("version"), latest.value(QStringLiteral("version")).toString()},
                  {QStringLiteral("versionTime"), latest.value(QStringLiteral("version_time")).toInt()},
                  {QStringLiteral("required"), latest.value(QStringLiteral("required")).toInt()}});
    }
    if (parts[1] == QStringLiteral("text")) {
        const QVariantMap fw = row(QStringLiteral("SELECT * FROM firmware WHERE model=? AND version=?"),
                                   {opt_.model, req.queryValue(QStringLiteral("ver"))});
        if (fw.isEmpty())
            return apiError(404, kNoVersion, QStringLiteral("no such firmware version"));
        return apiReply(200,
                        {{QStringLiteral("errorCode"), kOk},
                         {QStringLiteral("updateText"), fw.value(QStringLiteral("update_text")).toString()}});
    }
    const QString sensorId = parts[1];
    const QVariantMap dev = device(sensorId);
    // The account that last requested a certificate for the device may ask as well, since setup
    // needs the version before the sensor is registered.
    const bool mine = !registration(user.username, sensorId).isEmpty() ||
                      dev.value(QStringLiteral("cert_username")).toString() == user.username;
    if (dev.isEmpty() || !mine)
        return apiError(404, kNoSensor, QStringLiteral("no such sensor"));
    // A sensor that is installing firmware reports no version until it runs the new one.
    const bool updating = !dev.value(QStringLiteral("update_done_ms")).isNull();
    const QVariant version = updating ? QVariant() : dev.value(QStringLiteral("fw_version"));
    // Three cases share this reply: an update running, no version reported, and a known version.
    // In the first two "version" is null, and "message" tells them apart.
    return apiReply(200, {{QStringLiteral("version"),
                           version.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(version.toString())},
                          {QStringLiteral("errorCode"), kOk},
                          {QStringLiteral("message"), updating           ? QStringLiteral("updating")
                                                      : version.isNull() ? QStringLiteral("not reported yet")
                                                                         : QStringLiteral("OK")},
                          {QStringLiteral("versionTime"),
                           updating ? 0 : dev.value(QStringLiteral("fw_version_time")).toInt()}});
}

QJsonArray Cloud::mailingList(const User& user, const QString& sensorId)
{
    QJsonArray list;
    // Approval is stored per account and address, not per list, so one confirmation counts in
    // every list of the account. The LEFT JOIN keeps rows that have no entry in mail_addresses,
    // such as those without an address; they read as not approved.
    for (const QVariantMap& r :
         rows(QStringLiteral("SELECT m.address AS address, a.approved AS approved FROM mailing m LEFT JOIN"
                             " mail_addresses a ON a.username=m.username AND a.address=m.address"
                             " WHERE m.username=? AND m.sensor_id=? ORDER BY m.position"),
              {user.username, sensorId})) {
        const QString address = r.value(QStringLiteral("address")).toString();
        list.append(QJsonObject{
            {QStringLiteral("mailAddress"), address},
            {QStringLiteral("approval"), r.value(QStringLiteral("approved")).toInt() ? kApproved : kPending},
            {QStringLiteral("admin"), address.compare(user.email, Qt::CaseInsensitive) == 0}});
    }
    return list;
}

// Reads, clears or replaces one list. POST always sends the full list: an address left out of the
// body is dropped from it.
HttpResponse Cloud::apiMailingList(const HttpRequest& req, const User& user, const QString& sensorId)
{
    if (req.method == "GET") {
        const QJsonObject entry{{QStringLiteral("sensorId"),
                                 sensorId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(sensorId)},
                                {QStringLiteral("mailingList"), mailingList(user, sensorId)}};
        return apiReply(
            200, {{QStringLiteral("errorCode"), kOk}, {QStringLiteral("listSensor"), QJsonArray{entry}}});
    }
    if (req.method == "DELETE") {
        // Only the list entries go. The rows in mail_addresses stay, so an address that was
        // approved is still approved when it is listed again.
        exec(QStringLiteral("DELETE FROM mailing WHERE username=? AND sensor_id=?"),
             {user.username, sensorId});
        return apiReply(200, {{QStringLiteral("errorCode"), kOk}});
    }
    if (req.method != "POST")
        return apiError(405, kMethod, QStringLiteral("method not allowed"));
    QJsonObject in;
    HttpResponse refusal;
    if (!apiBody(req, in, refusal))
        return refusal;
    Fields f(in);
    f.require(QStringLiteral("mailingList"));
    const auto list = f.array(QStringLiteral("mailingList"));
    if (!f.ok())
        return apiError(400, kBadRequest, f.error());
    // The addresses are collected and checked in full before the database is touched, so a refused
    // request leaves the old list as it was.
    QStringList addresses;
    for (const QJsonValue& v : *list) {
        if (!v.isObject())
            return apiError(400, kBadRequest,
                            QStringLiteral("mailingList holds a member that is not a mailInfo"));
        Fields e(v.toObject());
        e.require(QStringLiteral("mailAddress"));
        const auto address = e.text(QStringLiteral("mailAddress"));
        // Read for their types only: whether an address is approved or belongs to the account is
        // worked out on the server.
        e.text(QStringLiteral("approval"));
        e.boolean(QStringLiteral("admin"));
        if (!e.ok())
            return apiError(400, kBadRequest, e.error());
        // The page may send a row without an address (the user's own row before the account has
        // one): it is kept as sent.
        if (!address->isEmpty() && !isMailAddress(*address))
            return apiError(400, kBadRequest, QStringLiteral("not a mail address: ") + *address);
        // The comparison is case-sensitive, so two spellings that differ in case count as two
        // addresses. Rows without an address may repeat, but they count towards the limit of 10
        // below.
        if (!address->isEmpty() && addresses.contains(*address))
            return apiError(400, kBadRequest, QStringLiteral("address listed twice: ") + *address);
        addresses.append(*address);
    }
    if (addresses.size() > kMaxMailAddresses)
        return apiError(400, kBadRequest, QStringLiteral("at most 10 addresses"));
    // Old rows go first, then the new ones are numbered from 0 in the order sent; mailingList()
    // sorts by that position.
    exec(QStringLiteral("DELETE FROM mailing WHERE username=? AND sensor_id=?"), {user.username, sensorId});
    for (int i = 0; i < addresses.size(); ++i) {
        exec(QStringLiteral("INSERT INTO mailing(username, sensor_id, position, address) VALUES(?, ?, ?, ?)"),
             {user.username, sensorId, i, addresses[i]});
        // OR IGNORE leaves a conflicting row as it stands, with its approval and token, so saving
        // a list again does not undo a confirmation.
        if (!addresses[i].isEmpty())
            exec(QStringLiteral(
                     "INSERT OR IGNORE INTO mail_addresses(username, address, approved) VALUES(?, ?, 0)"),
                 {user.username, addresses[i]});
    }
    return apiReply(200, {{QStringLiteral("errorCode"), kOk}});
}

// Sends a confirmation mail to each given address that is not approved yet. Here "mailAddress" is
// a list of texts, while in a mailing list it is a single text.
HttpResponse Cloud::apiConfirmMail(const HttpRequest& req, const User& user)
{
    if (req.method != "POST")
        return apiError(405, kMethod, QStringLiteral("method not allowed"));
    QJsonObject in;
    HttpResponse refusal;
    if (!apiBody(req, in, refusal))
        return refusal;
    Fields f(in);
    f.require(QStringLiteral("mailAddress"));
    const auto list = f.array(QStringLiteral("mailAddress"));
    if (!f.ok())
        return apiError(400, kBadRequest, f.error());
    QStringList addresses;
    // All addresses are checked before the first mail goes out, so one unknown address refuses the
    // request without any mail having been sent. An address qualifies when it is on any list of
    // this account.
    for (const QJsonValue& v : *list) {
        if (!v.isString())
            return apiError(400, kBadRequest, QStringLiteral("mailAddress must be a list of texts"));
        if (row(QStringLiteral("SELECT 1 AS x FROM mailing WHERE username=? AND address=?"),
                {user.username, v.toString()})
                .isEmpty())
            return apiError(404, kUnknown, QStringLiteral("address not on a mailing list: ") + v.toString());
        addresses.append(v.toString());
    }
    for (const QString& address : addresses) {
        if (address.isEmpty()) // listed, but nothing to send a mail to
            continue;
        const QVariantMap a =
            row(QStringLiteral("SELECT * FROM mail_addresses WHERE username=? AND address=?"),
                {user.username, address});
        if (a.value(QStringLiteral("approved")).toInt())
            continue;
        // Each request replaces the stored token, so a link from an earlier mail carries a token
        // that is no longer on record. It is stored before sending, so the link can be looked up
        // as soon as the mail arrives.
        const QString token = Crypto::randomText(32, QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"));
        exec(QStringLiteral("UPDATE mail_addresses SET token=? WHERE username=? AND address=?"),
             {token, user.username, address});
        const QString link =
            base(QStringLiteral("web"), false) + QStringLiteral("/mail/confirm?token=") + token;
        sendMail(address, QStringLiteral("Confirm your address for ZEFRA notifications"),
                 QStringLiteral("%1 asked to send ZEFRA sensor notifications to this address.\n"
                                "Follow this link to agree:\n%2\n")
                     .arg(user.email, link),
                 QStringLiteral("mailing-list-confirmation"), QString(), link);
    }
    return apiReply(200, {{QStringLiteral("errorCode"), kOk}});
}

// Gives all sensors of the signed-in account to another one. With copy both accounts hold them
// afterwards; otherwise the old registrations are removed at the end.
HttpResponse Cloud::apiMoveUser(const HttpRequest& req, const User& user, bool copy)
{
    if (req.method != "POST")
        return apiError(405, kMethod, QStringLiteral("method not allowed"));
    QJsonObject in;
    HttpResponse refusal;
    if (!apiBody(req, in, refusal))
        return refusal;
    Fields f(in);
    f.require(QStringLiteral("oldUser"));
    f.require(QStringLiteral("newUser"));
    const auto oldUser = f.text(QStringLiteral("oldUser"));
    const auto newUser = f.text(QStringLiteral("newUser"));
    if (!f.ok())
        return apiError(400, kBadRequest, f.error());
    // The body names the old user, but only the account that the token belongs to is accepted.
    const User from = userByName(*oldUser);
    if (from.username != user.username)
        return apiError(403, kLimit, QStringLiteral("only the signed-in user's sensors can be moved"));
    const User to = userByName(*newUser);
    if (!to.valid())
        return apiError(404, kUnknown, QStringLiteral("no such user: ") + *newUser);
    const auto mine = rows(QStringLiteral("SELECT * FROM sensors WHERE username=?"), {from.username});
    int count = row(QStringLiteral("SELECT COUNT(*) AS n FROM sensors WHERE username=?"), {to.username})
                    .value(QStringLiteral("n"))
                    .toInt();
    // Only sensors the target lacks add to its count: with 7 of its own and 5 coming, 2 of them
    // already there, the result is 10 and passes. The sum is checked before the first insert, so a
    // refusal leaves no part of the sensors moved.
    for (const QVariantMap& r : mine)
        if (registration(to.username, r.value(QStringLiteral("sensor_id")).toString()).isEmpty())
            ++count;
    if (count > kMaxSensors)
        return apiError(403, kLimit, QStringLiteral("the new user would hold more than 10 sensors"));
    for (const QVariantMap& r : mine) {
        const QString id = r.value(QStringLiteral("sensor_id")).toString();
        // A sensor the target already holds keeps the target's own settings; the old account's
        // settings for it are not merged in.
        if (registration(to.username, id).isEmpty())
            exec(QStringLiteral(
                     "INSERT INTO sensors SELECT ?, sensor_id, name, sns_endpoint_arn, certificate_id,"
                     " interval, times, state, registered_ms, notify_temp, notify_temp_time,"
                     " notify_temp_on, notify_co2, notify_co2_time, notify_co2_on FROM sensors"
                     " WHERE username=? AND sensor_id=?"),
                 {to.username, from.username, id});
    }
    if (!copy)
        exec(QStringLiteral("DELETE FROM sensors WHERE username=?"), {from.username});
    return apiReply(200, {{QStringLiteral("errorCode"), kOk}});
}

} // namespace LocalCloud
