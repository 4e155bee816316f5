// Plain-HTTP side: connectivity test, the links of mails, and the control endpoints that tests
// and the demo use to inspect and steer the local cloud.
#include "Cloud.h"

#include "Crypto.h"
#include "Json.h"
#include "Readings.h"
#include "Srp.h"

#include <QDateTime>
#include <QUrl>

namespace LocalCloud {

namespace {

// Every successful JSON answer of the control endpoints goes through here. body is copied so that
// the flag can be added; a key named ok in body would be replaced by true.
HttpResponse ok(const QJsonObject& body = {})
{
    QJsonObject o = body;
    o.insert(QStringLiteral("ok"), true);
    return HttpResponse::json(200, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Counterpart of ok(): the same flag, now false, lets a client test one field whatever the
// endpoint. The caller picks the HTTP status.
HttpResponse refuse(int status, const QString& message)
{
    return HttpResponse::json(
        status, QJsonDocument(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), message}})
                    .toJson(QJsonDocument::Compact));
}

// Both texts are escaped because they can hold stored or computed values, such as the mail address
// shown by web(). The two-argument arg() fills both places of %1 and the one of %2 in a single
// pass, so a percent sign followed by a digit inside title or text is not taken for a placeholder.
HttpResponse htmlPage(int status, const QString& title, const QString& text)
{
    return HttpResponse::text(
        status,
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                       "</head><body><h1>%1</h1><p>%2</p></body></html>\n")
            .arg(title.toHtmlEscaped(), text.toHtmlEscaped())
            .toUtf8(),
        "text/html; charset=utf-8");
}

// Derives the address from the name alone: the first 6 bytes of the hash of, say, "demo#0" become
// 12 lower-case hex digits. The same user name and index thus give the same device on each run,
// and the lower case is what the lookup by MAC in control() relies on.
QString macFor(const QString& username, int index)
{
    return QString::fromLatin1(
        Crypto::sha256((username + QLatin1Char('#') + QString::number(index)).toUtf8()).left(6).toHex());
}

} // namespace

// Tries the paths in turn and returns from the first that fits; a known path with another method
// falls through to the 404 page at the end. Answers to people are HTML pages, while the control
// branch answers in JSON.
HttpResponse Cloud::web(const HttpRequest& req)
{
    // Two tests, so that the bare prefix and paths below it match but a longer word such as
    // "/_controls" does not.
    if (req.path == "/_control" || req.path.startsWith("/_control/"))
        return control(req);
    if (req.path == "/connecttest.txt" && (req.method == "GET" || req.method == "HEAD"))
        return HttpResponse::text(200, "Velmora connectivity test\n");
    if (req.path == "/mail/confirm" && req.method == "GET") {
        const QString token = req.queryValue(QStringLiteral("token"));
        // An empty token is turned away without a query and ends in the same 404 page as an
        // unknown one.
        const QVariantMap a =
            token.isEmpty() ? QVariantMap()
                            : row(QStringLiteral("SELECT * FROM mail_addresses WHERE token=?"), {token});
        if (a.isEmpty())
            return htmlPage(404, QStringLiteral("Link not valid"),
                            QStringLiteral("This confirmation link is not valid."));
        // Clearing the token makes the link work once: a second visit finds no row and gets the
        // 404 page. The row was read before this update, so the page below can still name the
        // address.
        exec(QStringLiteral("UPDATE mail_addresses SET approved=1, token=NULL WHERE token=?"), {token});
        return htmlPage(200, QStringLiteral("Address confirmed"),
                        a.value(QStringLiteral("address")).toString() +
                            QStringLiteral(" will receive the sensor notifications."));
    }
    if (req.path == "/confirmUser" && req.method == "GET") {
        // Puts the query parameters of the link under the field names that idpConfirmSignUp()
        // takes, so a click on the link runs the same confirmation code as a call with a JSON
        // body.
        const QJsonObject in{
            {QStringLiteral("Username"), req.queryValue(QStringLiteral("user_name"))},
            {QStringLiteral("ConfirmationCode"), req.queryValue(QStringLiteral("confirmation_code"))}};
        // Has to come before the confirmation, so that a link with a foreign client id changes
        // nothing.
        if (req.queryValue(QStringLiteral("client_id")) != opt_.clientId)
            return htmlPage(400, QStringLiteral("Link not valid"), QStringLiteral("Unknown client."));
        const HttpResponse r = idpConfirmSignUp(in);
        // Whatever error status the confirmation gives, the browser gets 400, with the message
        // taken out of the JSON error body as the text of the page.
        if (r.status != 200)
            return htmlPage(
                400, QStringLiteral("Link not valid"),
                QJsonDocument::fromJson(r.body).object().value(QStringLiteral("message")).toString());
        return htmlPage(200, QStringLiteral("Registration confirmed"),
                        QStringLiteral("Your registration has been confirmed!"));
    }
    return htmlPage(404, QStringLiteral("Not found"), QStringLiteral("Nothing here."));
}

// Creates one user with its devices and sensors. On refusal it fills *error and returns an empty
// object, and the caller decides by *error, so that must be empty on entry. All refusals come
// before the first insert, so a refused request leaves no partial user behind.
QJsonObject Cloud::seed(const QJsonObject& request, QString* error)
{
    // Each field is optional and has a default. The defaults also step in where a field was given
    // but is not acceptable, so none of these values may be used until f.ok() has been checked.
    Fields f(request);
    const QString email = f.text(QStringLiteral("email")).value_or(QStringLiteral("demo@velmora.test"));
    const QString password = f.text(QStringLiteral("password")).value_or(QStringLiteral("Demo1234"));
    const QString username =
        f.text(QStringLiteral("username")).value_or(QString(email).remove(QLatin1Char('@')));
    const int count = int(f.integer(QStringLiteral("sensors"), 0, 10).value_or(3));
    const int days = int(f.integer(QStringLiteral("days"), 0, 366).value_or(7));
    const bool confirmed = f.boolean(QStringLiteral("confirmed")).value_or(true);
    const QJsonArray names = f.array(QStringLiteral("names")).value_or(QJsonArray());
    if (!f.ok()) {
        *error = f.error();
        return {};
    }
    QString why;
    if (!passwordPolicy(password, &why)) {
        *error = why;
        return {};
    }
    // The alias x only gives the result row a column; what counts is whether there is a row at
    // all.
    if (!row(QStringLiteral("SELECT 1 AS x FROM users WHERE username=?"), {username}).isEmpty()) {
        *error = QStringLiteral("the user exists already");
        return {};
    }
    const QString sub = Crypto::randomUuid();
    // The verifier is bound to the pool name and to sub, not to the user name, so sub must exist
    // first and must be the value stored in the same row. The row gets salt and verifier, not the
    // password.
    const Srp::Verifier v = Srp::makeVerifier(poolName(), sub, password);
    // Taken once, so that the user, the devices and the start of the readings all refer to the
    // same moment.
    const qint64 now = nowMs();
    exec(QStringLiteral("INSERT INTO users(username, sub, email, status, salt_hex, verifier_hex, created_ms,"
                        " modified_ms) VALUES(?,?,?,?,?,?,?,?)"),
         {username, sub, email, confirmed ? QStringLiteral("CONFIRMED") : QStringLiteral("UNCONFIRMED"),
          v.saltHex, v.verifierHex, now, now});
    // The newest firmware is the one with the highest version_time, not the one inserted last. If
    // the model has none, the map is empty and the devices below get no version from it.
    const QVariantMap latest =
        row(QStringLiteral("SELECT * FROM firmware WHERE model=? ORDER BY version_time DESC LIMIT 1"),
            {opt_.model});
    QJsonArray ids;
    for (int i = 0; i < count; ++i) {
        const QString mac = macFor(username, i);
        const QString sensorId = QStringLiteral("zefra-") + mac;
        // The seed is the first four hash bytes, highest first: 01 02 03 04 gives 0x01020304. It
        // follows from the MAC alone, so a device keeps its seed when it is created again. The
        // casts to quint8 are needed because char may be signed, and a byte from 0x80 up would
        // otherwise spill ones into the higher bits.
        const QByteArray h = Crypto::sha256(mac.toLatin1());
        const quint32 seedValue = quint32(quint8(h[0])) << 24 | quint32(quint8(h[1])) << 16 |
                                  quint32(quint8(h[2])) << 8 | quint8(h[3]);
        // The ids repeat for the same user name, so the device may exist already. In that case
        // this insert does nothing, the old seed and creation time stay, and the update after it
        // sets firmware and start of readings in both cases.
        exec(QStringLiteral(
                 "INSERT OR IGNORE INTO devices(sensor_id, mac, seed, created_ms) VALUES(?, ?, ?, ?)"),
             {sensorId, mac, seedValue, now});
        // With 7 days the readings start 604800000 ms before now; with 0 they start now. The
        // widening to qint64 comes before the multiplication because the product passes the 32-bit
        // range from 25 days on.
        exec(QStringLiteral(
                 "UPDATE devices SET fw_version=?, fw_version_time=?, readings_from_ms=? WHERE sensor_id=?"),
             {latest.value(QStringLiteral("version")), latest.value(QStringLiteral("version_time")),
              now - qint64(days) * 24 * 3600 * 1000, sensorId});
        // Reading past the end of a QJsonArray gives an undefined value, which is not a string, so
        // a short or absent names list, like an entry of another type, leads to "Sensor 1",
        // "Sensor 2" and so on.
        const QString name =
            names.at(i).isString() ? names.at(i).toString() : QStringLiteral("Sensor %1").arg(i + 1);
        // Adding i puts the registration times one millisecond apart, so sorting by them gives the
        // order of creation with no ties.
        exec(
            QStringLiteral("INSERT INTO sensors(username, sensor_id, name, sns_endpoint_arn, interval, times,"
                           " state, registered_ms) VALUES(?, ?, ?, '', 1, 5, 1, ?)"),
            {username, sensorId, name, now - qint64(days) * 24 * 3600 * 1000 + i});
        ids.append(sensorId);
    }
    return {{QStringLiteral("username"), username},
            {QStringLiteral("sub"), sub},
            {QStringLiteral("email"), email},
            {QStringLiteral("sensors"), ids}};
}

// A chain of endpoints, each of which returns its own answer. Those that test the method together
// with the path send a wrong method on to the 404 at the end; those that test the path alone
// answer 405 themselves.
HttpResponse Cloud::control(const HttpRequest& req)
{
    // "/_control/health" becomes "/health". The bare prefix leaves an empty path, which no
    // endpoint matches.
    const QString path = req.decodedPath().mid(QStringLiteral("/_control").size());
    QJsonObject in;
    if (req.method == "POST") {
        QString error;
        // A POST without a body counts as an empty object, so endpoints with only optional fields
        // can be called without one.
        if (!Fields::parse(req.body.isEmpty() ? QByteArray("{}") : req.body, in, error))
            return refuse(400, error);
    }
    // For GET and DELETE the object is empty, so f finds no fields and those requests have to pass
    // their input in the query.
    Fields f(in);
    const bool get = req.method == "GET", post = req.method == "POST", del = req.method == "DELETE";

    // Reports the cloud's own clock, which /clock can shift or stop, not the time of the machine.
    if (path == QStringLiteral("/health") && get)
        return ok({{QStringLiteral("now"), Readings::isoMs(nowMs())}});

    // DELETE empties the whole outbox and takes no account of the to parameter; only GET filters
    // by it.
    if (path == QStringLiteral("/outbox")) {
        if (del) {
            exec(QStringLiteral("DELETE FROM outbox"));
            return ok();
        }
        if (!get)
            return refuse(405, QStringLiteral("method not allowed"));
        const QString to = req.queryValue(QStringLiteral("to"));
        QJsonArray mails;
        // Sorted by id, so that a test finds the newest mail last. The address is compared without
        // regard to case, and the bound list must be empty when the statement has no placeholder.
        for (const QVariantMap& m :
             rows(to.isEmpty()
                      ? QStringLiteral("SELECT * FROM outbox ORDER BY id")
                      : QStringLiteral("SELECT * FROM outbox WHERE lower(to_addr)=lower(?) ORDER BY id"),
                  to.isEmpty() ? QVariantList() : QVariantList{to}))
            mails.append(
                QJsonObject{{QStringLiteral("id"), m.value(QStringLiteral("id")).toLongLong()},
                            {QStringLiteral("to"), m.value(QStringLiteral("to_addr")).toString()},
                            {QStringLiteral("subject"), m.value(QStringLiteral("subject")).toString()},
                            {QStringLiteral("body"), m.value(QStringLiteral("body")).toString()},
                            {QStringLiteral("kind"), m.value(QStringLiteral("kind")).toString()},
                            {QStringLiteral("code"), m.value(QStringLiteral("code")).toString()},
                            {QStringLiteral("link"), m.value(QStringLiteral("link")).toString()},
                            {QStringLiteral("time"),
                             Readings::isoMs(m.value(QStringLiteral("created_ms")).toLongLong())}});
        return ok({{QStringLiteral("mails"), mails}});
    }

    if (path == QStringLiteral("/seed") && post) {
        QString error;
        const QJsonObject out = seed(in, &error);
        // The error text is the only sign of failure; the returned object is not looked at.
        if (!error.isEmpty())
            return refuse(400, error);
        return ok(out);
    }

    // GET reads a user and POST can also switch it on or off. They differ only in where the name
    // comes from; as f is empty for GET, enabled is then absent and nothing is written.
    if (path == QStringLiteral("/users") && (get || post)) {
        const auto name = post ? f.text(QStringLiteral("name"))
                               : std::optional<QString>(req.queryValue(QStringLiteral("name")));
        const auto enabled = f.boolean(QStringLiteral("enabled"));
        if (!f.ok())
            return refuse(400, f.error());
        User u = userByName(name.value_or(QString()));
        if (!u.valid())
            return refuse(404, QStringLiteral("no such user"));
        // Tests whether the field was given, not its value: an explicit false must get in here to
        // disable the user.
        if (enabled) {
            exec(QStringLiteral("UPDATE users SET enabled=?, modified_ms=? WHERE username=?"),
                 {*enabled ? 1 : 0, nowMs(), u.username});
            // u was read before the update, so the copy is brought in line for the answer to show
            // the new state.
            u.enabled = *enabled;
        }
        return ok({{QStringLiteral("username"), u.username},
                   {QStringLiteral("sub"), u.sub},
                   {QStringLiteral("email"), u.email},
                   {QStringLiteral("status"), u.status},
                   {QStringLiteral("enabled"), u.enabled}});
    }

    // The tokens are marked and their rows stay in the table. This covers all refresh tokens of
    // the user, not a single session.
    if (path == QStringLiteral("/revoke") && post) {
        f.require(QStringLiteral("username"));
        const auto name = f.text(QStringLiteral("username"));
        if (!f.ok())
            return refuse(400, f.error());
        const User u = userByName(*name);
        exec(QStringLiteral("UPDATE refresh_tokens SET revoked=1 WHERE username=?"), {u.username});
        return ok();
    }

    if (path == QStringLiteral("/sensors/online") && get) {
        const QString id = req.queryValue(QStringLiteral("sensorId"));
        if (row(QStringLiteral("SELECT 1 AS x FROM devices WHERE sensor_id=?"), {id}).isEmpty())
            return refuse(404, QStringLiteral("no such sensor"));
        // An offline period is a row whose to_ms stays NULL until the sensor is back. The sensor
        // is offline as long as it has such an open row; closed rows are past periods.
        const bool isOffline =
            !row(QStringLiteral("SELECT 1 AS x FROM offline WHERE sensor_id=? AND to_ms IS NULL"), {id})
                 .isEmpty();
        return ok({{QStringLiteral("sensorId"), id}, {QStringLiteral("online"), !isOffline}});
    }

    if (path == QStringLiteral("/sensors/online") && post) {
        // require() turns an absent field into an error, so id and online may be dereferenced once
        // f.ok() has passed.
        f.require(QStringLiteral("sensorId"));
        f.require(QStringLiteral("online"));
        const auto id = f.text(QStringLiteral("sensorId"));
        const auto online = f.boolean(QStringLiteral("online"));
        if (!f.ok())
            return refuse(400, f.error());
        if (row(QStringLiteral("SELECT 1 AS x FROM devices WHERE sensor_id=?"), {*id}).isEmpty())
            return refuse(404, QStringLiteral("no such sensor"));
        // The present state decides whether anything is written. A repeated request changes
        // nothing, and this endpoint does not open a second period while one is open. Going
        // offline at 1000 and online at 5000 leaves one row with from_ms 1000 and to_ms 5000.
        const bool isOffline =
            !row(QStringLiteral("SELECT 1 AS x FROM offline WHERE sensor_id=? AND to_ms IS NULL"), {*id})
                 .isEmpty();
        if (*online && isOffline)
            exec(QStringLiteral("UPDATE offline SET to_ms=? WHERE sensor_id=? AND to_ms IS NULL"),
                 {nowMs(), *id});
        else if (!*online && !isOffline)
            exec(QStringLiteral("INSERT INTO offline(sensor_id, from_ms) VALUES(?, ?)"), {*id, nowMs()});
        return ok();
    }

    // Despite the path, a version stored here counts as the latest in seed() only if its
    // versionTime is the highest for the model.
    if (path == QStringLiteral("/firmware/latest") && post) {
        f.require(QStringLiteral("version"));
        f.require(QStringLiteral("versionTime"));
        const auto model = f.text(QStringLiteral("model"));
        const auto version = f.text(QStringLiteral("version"));
        const auto time = f.integer(QStringLiteral("versionTime"));
        const auto required = f.integer(QStringLiteral("required"));
        const auto text = f.text(QStringLiteral("updateText"));
        if (!f.ok())
            return refuse(400, f.error());
        // Only version and versionTime are mandatory: the model falls back to the configured one,
        // required to 0 and the text to an empty string.
        exec(QStringLiteral(
                 "INSERT OR REPLACE INTO firmware(model, version, version_time, required, update_text)"
                 " VALUES(?, ?, ?, ?, ?)"),
             {model.value_or(opt_.model), *version, *time, required.value_or(0), text.value_or(QString())});
        return ok();
    }

    if (path == QStringLiteral("/firmware/device") && post) {
        f.require(QStringLiteral("version"));
        const auto id = f.text(QStringLiteral("sensorId"));
        const auto mac = f.text(QStringLiteral("mac"));
        const auto version = f.text(QStringLiteral("version"));
        const auto time = f.integer(QStringLiteral("versionTime"));
        if (!f.ok())
            return refuse(400, f.error());
        // sensorId wins when both are given. The MAC is put in lower case because macFor() stores
        // it that way, so AABBCC matches aabbcc.
        const QVariantMap dev = id ? row(QStringLiteral("SELECT * FROM devices WHERE sensor_id=?"), {*id})
                                   : row(QStringLiteral("SELECT * FROM devices WHERE mac=?"),
                                         {mac.value_or(QString()).toLower()});
        if (dev.isEmpty())
            return refuse(404, QStringLiteral("no device with this sensor id or MAC address"));
        qint64 versionTime = time.value_or(0);
        // Without an explicit versionTime, the time is taken from the firmware table for the
        // configured model. A version not listed there gives an empty row and thus 0.
        if (!time) {
            const QVariantMap fw =
                row(QStringLiteral("SELECT version_time FROM firmware WHERE model=? AND version=?"),
                    {opt_.model, *version});
            versionTime = fw.value(QStringLiteral("version_time")).toLongLong();
        }
        // The update columns are cleared with the version, so that a running or finished update
        // from before does not stay beside the version set here.
        exec(QStringLiteral("UPDATE devices SET fw_version=?, fw_version_time=?, update_done_ms=NULL,"
                            " update_version=NULL, update_version_time=NULL WHERE sensor_id=?"),
             {*version, versionTime, dev.value(QStringLiteral("sensor_id"))});
        return ok({{QStringLiteral("sensorId"), dev.value(QStringLiteral("sensor_id")).toString()}});
    }

    // GET and POST share the answer at the end, so a POST returns the value now in force. A POST
    // without the field leaves it unchanged.
    if (path == QStringLiteral("/settings")) {
        if (post) {
            const auto delay = f.integer(QStringLiteral("updateDelaySeconds"), 0, 86400);
            if (!f.ok())
                return refuse(400, f.error());
            if (delay) {
                // Kept in two places: opt_ takes effect in the running process and setMeta()
                // records the value. Both must change together. The upper bound of 86400 keeps the
                // conversion to int exact.
                opt_.updateDelay = int(*delay);
                setMeta(QStringLiteral("update_delay_s"), QString::number(*delay));
            }
        } else if (!get) {
            return refuse(405, QStringLiteral("method not allowed"));
        }
        return ok({{QStringLiteral("updateDelaySeconds"), opt_.updateDelay}});
    }

    // Two members hold the clock: frozenAtMs_ is the moment at which it stands, or -1 while it
    // runs, and clockOffsetMs_ is the distance to the system time. Set, advance and freeze can be
    // combined in one request.
    if (path == QStringLiteral("/clock")) {
        if (post) {
            const auto advance =
                f.integer(QStringLiteral("advanceSeconds"), -10LL * 365 * 86400, 10LL * 365 * 86400);
            const auto freeze = f.boolean(QStringLiteral("freeze"));
            const auto set = f.text(QStringLiteral("set"));
            if (!f.ok())
                return refuse(400, f.error());
            // The start is the cloud's present time, replaced by set if given, and advance is
            // added afterwards. Set to 12:00:00 with an advance of 60 gives 12:01:00; advance
            // alone counts from now, and a negative one goes back.
            qint64 target = nowMs();
            if (set && !Readings::parseTime(*set, target))
                return refuse(400, QStringLiteral("set is not a date and time"));
            if (advance)
                target += *advance * 1000;
            // Without freeze the clock keeps its mode, so advancing a frozen clock moves it to
            // another moment and leaves it standing there.
            const bool frozen = freeze.value_or(frozenAtMs_ >= 0);
            if (frozen) {
                frozenAtMs_ = target;
            } else {
                frozenAtMs_ = -1;
                // The offset is stored instead of the target, so the clock runs on from there: a
                // target of 5000 at system time 2000 gives 3000. target was computed before the
                // frozen moment was reset and does not depend on that order.
                clockOffsetMs_ = target - QDateTime::currentMSecsSinceEpoch();
            }
            // Both values are written each time, so the recorded pair matches the members
            // whichever branch was taken.
            setMeta(QStringLiteral("clock_offset_ms"), QString::number(clockOffsetMs_));
            setMeta(QStringLiteral("clock_frozen_ms"), QString::number(frozenAtMs_));
        } else if (!get) {
            return refuse(405, QStringLiteral("method not allowed"));
        }
        // JSON numbers are doubles here, which hold milliseconds since 1970 exactly, far below the
        // limit of 2^53.
        return ok({{QStringLiteral("now"), Readings::isoMs(nowMs())},
                   {QStringLiteral("nowMs"), double(nowMs())},
                   {QStringLiteral("frozen"), frozenAtMs_ >= 0}});
    }

    if (path == QStringLiteral("/faults")) {
        if (del) {
            // Removes all faults but does not reset nextFault_, so an id handed out earlier is not
            // given to a later fault.
            faults_.clear();
            return ok();
        }
        // The fields are checked in two stages: first type and range through f, then the rules
        // between them, such as a kind that needs a further field. The fault is added only after
        // both, so a refused request leaves the list as it was.
        if (post) {
            f.require(QStringLiteral("kind"));
            const auto service = f.text(QStringLiteral("service"));
            const auto faultPath = f.text(QStringLiteral("path"));
            const auto method = f.text(QStringLiteral("method"));
            const auto target = f.text(QStringLiteral("target"));
            const auto kind = f.text(QStringLiteral("kind"));
            const auto delay = f.integer(QStringLiteral("delayMs"), 0, 600000);
            const auto code = f.integer(QStringLiteral("errorCode"));
            const auto member = f.text(QStringLiteral("member"));
            const auto times = f.integer(QStringLiteral("times"), 0, 1000000);
            const auto status = f.integer(QStringLiteral("status"), 100, 599);
            const auto message = f.text(QStringLiteral("message"));
            const auto errorType = f.text(QStringLiteral("errorType"));
            if (!f.ok())
                return refuse(400, f.error());
            // Serves both the check and the error text, so the message lists what is accepted. A
            // new kind has to be added here to get through.
            static const QStringList kinds = {
                QStringLiteral("delay"),     QStringLiteral("drop"),      QStringLiteral("html502"),
                QStringLiteral("empty"),     QStringLiteral("malformed"), QStringLiteral("wrongType"),
                QStringLiteral("errorCode"), QStringLiteral("message"),   QStringLiteral("serviceError"),
                QStringLiteral("status"),    QStringLiteral("firstLine")};
            if (!kinds.contains(*kind))
                return refuse(400, QStringLiteral("kind must be one of ") + kinds.join(QStringLiteral(", ")));
            const QString svc = service.value_or(QStringLiteral("api"));
            if (!kServices.contains(svc))
                return refuse(400, QStringLiteral("service must be one of ") +
                                       kServices.join(QStringLiteral(", ")));
            // Asks only whether the number was given, so an explicit 0 passes. For errorType
            // below, an empty text counts as absent.
            if (*kind == QStringLiteral("errorCode") && !code)
                return refuse(400, QStringLiteral("an errorCode fault needs errorCode"));
            if (*kind == QStringLiteral("serviceError") && errorType.value_or(QString()).isEmpty())
                return refuse(400, QStringLiteral("a serviceError fault needs errorType"));
            if (*kind == QStringLiteral("status") && !status)
                return refuse(400, QStringLiteral("a status fault needs status"));
            Fault fault;
            fault.id = nextFault_++;
            fault.service = svc;
            fault.path = faultPath.value_or(QString());
            // The method is put in upper case, so a request may say "post" as well as "POST". The
            // other texts are kept as sent, and an absent one is stored as an empty string.
            fault.method = method.value_or(QString()).toUpper();
            fault.target = target.value_or(QString());
            fault.kind = *kind;
            fault.delayMs = int(delay.value_or(0));
            fault.errorCode = int(code.value_or(0));
            fault.member = member.value_or(QString());
            fault.status = int(status.value_or(0));
            fault.message = message.value_or(QString());
            fault.errorType = errorType.value_or(QString());
            // A count of 3 is stored as 3; both 0 and an absent times become -1, so the two mean
            // the same.
            fault.remaining = times && *times > 0 ? int(*times) : -1;
            faults_.append(fault);
            return ok({{QStringLiteral("id"), fault.id}});
        }
        if (!get)
            return refuse(405, QStringLiteral("method not allowed"));
        // The answer shows times from the remaining count of the fault, so a fault set without a
        // count appears with -1, not with the value that was posted.
        QJsonArray list;
        for (const Fault& x : faults_)
            list.append(QJsonObject{{QStringLiteral("id"), x.id},
                                    {QStringLiteral("service"), x.service},
                                    {QStringLiteral("path"), x.path},
                                    {QStringLiteral("method"), x.method},
                                    {QStringLiteral("target"), x.target},
                                    {QStringLiteral("kind"), x.kind},
                                    {QStringLiteral("delayMs"), x.delayMs},
                                    {QStringLiteral("errorCode"), x.errorCode},
                                    {QStringLiteral("member"), x.member},
                                    {QStringLiteral("status"), x.status},
                                    {QStringLiteral("message"), x.message},
                                    {QStringLiteral("errorType"), x.errorType},
                                    {QStringLiteral("times"), x.remaining}});
        return ok({{QStringLiteral("faults"), list}});
    }
    // The filter compares the service name exactly, including case; without it all recorded
    // requests are listed in the order they are held. DELETE drops them all, which gives a test a
    // clean start.
    if (path == QStringLiteral("/requests")) {
        if (del) {
            recorded_.clear();
            return ok();
        }
        if (!get)
            return refuse(405, QStringLiteral("method not allowed"));
        const QString service = req.queryValue(QStringLiteral("service"));
        QJsonArray list;
        for (const Recorded& r : recorded_)
            if (service.isEmpty() || r.service == service)
                list.append(recordedJson(r));
        return ok({{QStringLiteral("requests"), list}});
    }
    // Also reached by a known path with a method it does not test for, such as GET on /seed.
    return refuse(404, QStringLiteral("no such control endpoint"));
}

} // namespace LocalCloud
