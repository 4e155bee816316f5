/*
 * Runs a group of local service listeners over one SQLite database and carries each request
 * through fault injection, a transaction and a log of recent traffic. start() has to run first: it
 * opens the database, loads keys and stored settings, opens the listeners and only then writes the
 * configuration from the ports they got. Each listener hands its requests to dispatch(), which
 * looks for a matching fault, lets serve() produce the reply and may then alter that finished
 * reply. The SQL helpers all go through statement(), which keeps prepared queries for the life of
 * the object, so the destructor has to release them before the connection.
 */
#include "Cloud.h"

#include "Crypto.h"
#include "Readings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSslCertificate>
#include <QSslKey>
#include <QUuid>
#include <cstdio>

namespace LocalCloud {

namespace {

// Run in full on every start. IF NOT EXISTS makes that harmless for tables already there, but it
// also means that editing a column here changes new databases only; an existing one needs an ALTER
// TABLE step in openDatabase().
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT)",
    "CREATE TABLE IF NOT EXISTS users(username TEXT PRIMARY KEY, sub TEXT UNIQUE NOT NULL,"
    " email TEXT NOT NULL, status TEXT NOT NULL, salt_hex TEXT NOT NULL, verifier_hex TEXT NOT NULL,"
    " created_ms INTEGER, modified_ms INTEGER, enabled INTEGER NOT NULL DEFAULT 1,"
    " confirm_code TEXT, confirm_expires_ms INTEGER, confirm_tries INTEGER DEFAULT 0,"
    " reset_code TEXT, reset_expires_ms INTEGER, reset_tries INTEGER DEFAULT 0,"
    " reset_requests INTEGER DEFAULT 0, reset_window_ms INTEGER DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS refresh_tokens(jti TEXT PRIMARY KEY, username TEXT NOT NULL,"
    " revoked INTEGER DEFAULT 0, created_ms INTEGER)",
    "CREATE TABLE IF NOT EXISTS auth_codes(code TEXT PRIMARY KEY, username TEXT NOT NULL,"
    " redirect_uri TEXT, expires_ms INTEGER, used INTEGER DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS identities(identity_id TEXT PRIMARY KEY, sub TEXT, created_ms INTEGER)",
    "CREATE TABLE IF NOT EXISTS credentials(access_key_id TEXT PRIMARY KEY, secret TEXT NOT NULL,"
    " session_token TEXT NOT NULL, identity_id TEXT NOT NULL, expires_ms INTEGER)",
    "CREATE TABLE IF NOT EXISTS devices(sensor_id TEXT PRIMARY KEY, mac TEXT UNIQUE NOT NULL,"
    " seed INTEGER NOT NULL, fw_version TEXT, fw_version_time INTEGER DEFAULT 0,"
    " update_version TEXT, update_version_time INTEGER, update_done_ms INTEGER,"
    " readings_from_ms INTEGER, cert_username TEXT, created_ms INTEGER)",
    "CREATE TABLE IF NOT EXISTS certificates(certificate_id TEXT PRIMARY KEY, sensor_id TEXT NOT NULL,"
    " pem TEXT NOT NULL, created_ms INTEGER)",
    "CREATE TABLE IF NOT EXISTS sensors(username TEXT NOT NULL, sensor_id TEXT NOT NULL, name TEXT,"
    " sns_endpoint_arn TEXT, certificate_id TEXT, interval INTEGER DEFAULT 0, times INTEGER DEFAULT 0,"
    " state INTEGER DEFAULT 0, registered_ms INTEGER, notify_temp INTEGER DEFAULT 28,"
    " notify_temp_time INTEGER DEFAULT 10, notify_temp_on INTEGER DEFAULT 0,"
    " notify_co2 INTEGER DEFAULT 1000, notify_co2_time INTEGER DEFAULT 10,"
    " notify_co2_on INTEGER DEFAULT 0, PRIMARY KEY(username, sensor_id))",
    "CREATE TABLE IF NOT EXISTS offline(sensor_id TEXT NOT NULL, from_ms INTEGER NOT NULL, to_ms INTEGER)",
    "CREATE TABLE IF NOT EXISTS firmware(model TEXT NOT NULL, version TEXT NOT NULL,"
    " version_time INTEGER NOT NULL, required INTEGER DEFAULT 0, update_text TEXT,"
    " PRIMARY KEY(model, version))",
    "CREATE TABLE IF NOT EXISTS mail_addresses(username TEXT NOT NULL, address TEXT NOT NULL,"
    " approved INTEGER DEFAULT 0, token TEXT, PRIMARY KEY(username, address))",
    "CREATE TABLE IF NOT EXISTS mailing(username TEXT NOT NULL, sensor_id TEXT NOT NULL,"
    " position INTEGER NOT NULL, address TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, to_addr TEXT, subject TEXT,"
    " body TEXT, kind TEXT, code TEXT, link TEXT, created_ms INTEGER)",
};

} // namespace

Cloud::Cloud(Options options, QObject* parent) : QObject(parent), opt_(std::move(options))
{
    // Qt keeps connections in a process-wide registry by name, and adding a name twice replaces
    // the first. The UUID lets several Cloud objects live in one process.
    connection_ = QStringLiteral("localcloud-") + QUuid::createUuid().toString(QUuid::Id128);
}

Cloud::~Cloud()
{
    // The order matters: removeDatabase() expects no query or QSqlDatabase handle to refer to the
    // connection any more. So the kept queries go first, then the open database, then the member
    // handle, and the name last.
    statements_.clear();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection_);
}

bool Cloud::openDatabase(QString* error)
{
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db_.setDatabaseName(opt_.dataDir + QStringLiteral("/localcloud.sqlite"));
    if (!db_.open()) {
        *error = QStringLiteral("cannot open the database: ") + db_.lastError().text();
        return false;
    }
    // The tables hold password verifiers, credential secrets and the token key, so only the owner
    // may read the file. This comes before the switch to WAL because SQLite gives its side files
    // the mode of the main database file.
    QFile::setPermissions(db_.databaseName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // With WAL, NORMAL skips the sync at each commit: a crash of the process loses nothing
    // committed, while a power cut may lose the latest commits without damaging the file.
    exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    for (const char* sql : kSchema) {
        if (!exec(QString::fromLatin1(sql))) {
            *error = QStringLiteral("cannot create the database schema");
            return false;
        }
    }
    // Columns added since the first schema; a database made before them gets them here.
    bool hasEnabled = false;
    // table_info yields one row per column of the table, with the column's name under "name".
    for (const QVariantMap& c : rows(QStringLiteral("PRAGMA table_info(users)")))
        hasEnabled = hasEnabled || c.value(QStringLiteral("name")).toString() == QStringLiteral("enabled");
    // SQLite accepts a new NOT NULL column only with a non-null default. The default also fills
    // the existing rows, so accounts from before the column count as enabled.
    if (!hasEnabled &&
        !exec(QStringLiteral("ALTER TABLE users ADD COLUMN enabled INTEGER NOT NULL DEFAULT 1"))) {
        *error = QStringLiteral("cannot update the database schema");
        return false;
    }
    return true;
}

// The returned query belongs to statements_ and stays at its address when the map grows, since
// unordered_map never moves its elements. It is shared by all calls with the same SQL text: a
// second run resets the cursor of the first, so a caller has to read what it needs and call
// finish() before anything else can run that SQL.
QSqlQuery* Cloud::statement(const QString& sql, const QVariantList& binds)
{
    // Statements are prepared once and kept: preparing (parsing and planning) cost more than
    // running the small queries of a request.
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        Statement s{QSqlQuery(db_), -1};
        s.query.setForwardOnly(true); // rows are read once, in order: no copy of them is kept
        // A statement that fails to prepare is not put in the map, so the next call with this SQL
        // tries again.
        if (!s.query.prepare(sql)) {
            qWarning("localcloud: SQL failed: %s", qPrintable(s.query.lastError().text()));
            return nullptr;
        }
        it = statements_.emplace(sql, std::move(s)).first;
    }
    // A kept statement keeps its earlier values: a call with too few would run with some of them.
    Statement& kept = it->second;
    // Example: after a run with three values, a call with two is refused here, because the third
    // placeholder would still hold the value of the earlier run. Before the first successful run
    // the count is -1 and there is nothing to compare with.
    if (kept.parameters >= 0 && kept.parameters != binds.size()) {
        qWarning("localcloud: SQL failed: Parameter count mismatch");
        return nullptr;
    }
    // Values go to the "?" placeholders by position, counted from 0, so the order of the list has
    // to follow the SQL text.
    for (int i = 0; i < binds.size(); ++i)
        kept.query.bindValue(i, binds[i]);
    if (!kept.query.exec()) {
        qWarning("localcloud: SQL failed: %s", qPrintable(kept.query.lastError().text()));
        kept.query.finish();
        return nullptr;
    }
    // Noted only after a successful run, so a failed one does not set the count that later calls
    // are held to.
    kept.parameters = int(binds.size());
    return &kept.query;
}

// Copies the whole result before returning, so a caller may run other SQL, even the same text,
// while it walks the list. An empty list means either no rows or a failed statement; only the
// warning tells them apart.
QList<QVariantMap> Cloud::rows(const QString& sql, const QVariantList& binds)
{
    QList<QVariantMap> out;
    QSqlQuery* q = statement(sql, binds);
    if (!q)
        return out;
    // The field names are the same for every row, so the record is fetched once, outside the loop.
    const QSqlRecord rec = q->record();
    while (q->next()) {
        QVariantMap m;
        // Columns are keyed by name: two columns of the same name would collapse into the later
        // one, and an expression needs an alias to get a predictable key, as in "SELECT 1 AS x".
        for (int i = 0; i < rec.count(); ++i)
            m.insert(rec.fieldName(i), q->value(i));
        out.append(m);
    }
    // Ends the read cursor but keeps the statement prepared for its next use.
    q->finish();
    return out;
}

// Reads the full result and keeps its first row, so it suits lookups by key rather than large
// selections. An empty map stands for no row.
QVariantMap Cloud::row(const QString& sql, const QVariantList& binds)
{
    const auto all = rows(sql, binds);
    return all.isEmpty() ? QVariantMap() : all.first();
}

// For statements whose rows, if they give any, are not wanted. True means that the statement ran,
// not that it changed a row: an UPDATE matching nothing also returns true.
bool Cloud::exec(const QString& sql, const QVariantList& binds)
{
    QSqlQuery* q = statement(sql, binds);
    if (!q)
        return false;
    q->finish();
    return true;
}

QString Cloud::meta(const QString& key, const QString& fallback)
{
    const QVariantMap r = row(QStringLiteral("SELECT value FROM meta WHERE key=?"), {key});
    // The fallback is for a missing row only; a stored empty string comes back as empty.
    return r.isEmpty() ? fallback : r.value(QStringLiteral("value")).toString();
}

void Cloud::setMeta(const QString& key, const QString& value)
{
    exec(QStringLiteral("INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)"), {key, value});
}

// The clock of the simulated services. A frozen time wins over the offset, and 0 is a valid frozen
// time, hence -1 for a running clock. With an offset of 60000 the services live one minute ahead
// of the host.
qint64 Cloud::nowMs()
{
    if (frozenAtMs_ >= 0)
        return frozenAtMs_;
    return QDateTime::currentMSecsSinceEpoch() + clockOffsetMs_;
}

bool Cloud::start(QString* error)
{
    if (!QDir().mkpath(opt_.dataDir)) {
        *error = QStringLiteral("cannot create the data folder ") + opt_.dataDir;
        return false;
    }
    if (!openDatabase(error))
        return false;
    if (!Pki::loadOrCreate(opt_.dataDir, ca_, server_, error))
        return false;
    // The key is made once, 32 random bytes kept as 64 hex digits because the column is text, and
    // reused on later starts. A new key each time would no longer match tokens made with the
    // earlier one.
    QString key = meta(QStringLiteral("jwt_key"));
    if (key.isEmpty()) {
        key = QString::fromLatin1(Crypto::randomBytes(32).toHex());
        setMeta(QStringLiteral("jwt_key"), key);
    }
    jwtKey_ = QByteArray::fromHex(key.toLatin1());
    // Clock and update delay survive a restart through the meta table. A stored update delay
    // overrides the one given in the options, which serves as the default only.
    clockOffsetMs_ = meta(QStringLiteral("clock_offset_ms"), QStringLiteral("0")).toLongLong();
    frozenAtMs_ = meta(QStringLiteral("clock_frozen_ms"), QStringLiteral("-1")).toLongLong();
    opt_.updateDelay = meta(QStringLiteral("update_delay_s"), QString::number(opt_.updateDelay)).toInt();
    // Any firmware row of this model, whatever its version, prevents the insert, so a start never
    // adds to or resets an existing list.
    if (row(QStringLiteral("SELECT 1 AS x FROM firmware WHERE model=?"), {opt_.model}).isEmpty()) {
        exec(QStringLiteral("INSERT INTO firmware(model, version, version_time, required, update_text)"
                            " VALUES(?, ?, ?, 0, ?)"),
             {opt_.model, QStringLiteral("1.0.0"), 20240101, QStringLiteral("First release.")});
    }

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(server_.certPem));
    // The key is parsed as an elliptic-curve key; a PEM of another type would give a null key
    // here.
    tls.setPrivateKey(QSslKey(server_.keyPem, QSsl::Ec));
    // Clients are not asked for a certificate at the TLS level.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.setProtocol(QSsl::TlsV1_2OrLater);

    // With a first port of 9000, the services take 9000, 9001 and so on in the order of kServices,
    // so "api" gets 9000 and "web" 9005. With 0, each listener asks the system for a free port.
    // Reordering kServices therefore moves the fixed ports.
    int offset = 0;
    for (const QString& name : kServices) {
        // The handler outlives this loop, so it holds its own copy of the service name.
        auto* listener = new HttpListener(
            name, tls, [this, name](const HttpRequest& req) { return dispatch(name, req); }, opt_.idleMs,
            this);
        const quint16 port = opt_.port == 0 ? 0 : quint16(opt_.port + offset);
        ++offset;
        if (!listener->listenOn(port)) {
            *error = QStringLiteral("cannot listen on 127.0.0.1:%1 for %2: %3")
                         .arg(port)
                         .arg(name, listener->errorString());
            return false;
        }
        // From here on base() can give the real port of this service; before that it answers with
        // port 0.
        listeners_.insert(name, listener);
    }

    // The demo account is created only when the user is not there yet, so a restart keeps what was
    // done to it.
    if (opt_.seedDemo && userByName(QStringLiteral("demovelmora.test")).username.isEmpty()) {
        QString seedError;
        // seed() runs outside serve() here, so start() has to supply the transaction. Requests
        // that reach the database through serve() already have one, and SQLite does not nest
        // BEGIN.
        db_.transaction();
        seed(QJsonObject{}, &seedError);
        // The error text decides, not the return value of seed(). A failed commit also goes to the
        // rollback, so no half-made account remains.
        if (!seedError.isEmpty() || !db_.commit()) {
            db_.rollback();
            *error = seedError.isEmpty() ? QStringLiteral("cannot store the demo account") : seedError;
            return false;
        }
    }

    // Written last because the addresses in it need the ports that the listeners were really
    // given.
    if (!opt_.configPath.isEmpty()) {
        QFile f(opt_.configPath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(QJsonDocument(appConfig()).toJson()) < 0) {
            *error = QStringLiteral("cannot write the configuration ") + opt_.configPath;
            return false;
        }
    }
    return true;
}

// Gives scheme, host and port without a trailing slash; callers add the slash or path they need.
// An unknown or not yet listening service yields port 0 instead of an error.
QString Cloud::base(const QString& service, bool tls) const
{
    const HttpListener* l = listeners_.value(service);
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(l ? l->serverPort() : 0);
}

QString Cloud::caFile() const
{
    // Made absolute so that a process with another working directory can open it.
    return QDir(opt_.dataDir).absoluteFilePath(QStringLiteral("ca.pem"));
}

QList<QPair<QString, QString>> Cloud::addresses() const
{
    return {
        {QStringLiteral("api"), base(QStringLiteral("api")) + '/' + opt_.apiStage},
        {QStringLiteral("idp"), base(QStringLiteral("idp")) + '/'},
        {QStringLiteral("identity"), base(QStringLiteral("identity")) + '/'},
        {QStringLiteral("auth"), base(QStringLiteral("auth"))},
        {QStringLiteral("storage"), base(QStringLiteral("storage"))},
        {QStringLiteral("web"), base(QStringLiteral("web"), false)},
        {QStringLiteral("control"), base(QStringLiteral("web"), false) + QStringLiteral("/_control")},
        {QStringLiteral("connectivity"),
         base(QStringLiteral("web"), false) + QStringLiteral("/connecttest.txt")},
        {QStringLiteral("ca"), caFile()},
    };
}

// Only meaningful after the listeners are open, since the endpoints are built from their current
// ports. The "web" address is the one given as plain http.
QJsonObject Cloud::appConfig() const
{
    return {
        {QStringLiteral("ZEFRAHOST"), base(QStringLiteral("api")) + '/' + opt_.apiStage},
        {QStringLiteral("StageName"), opt_.apiStage},
        {QStringLiteral("xApiKey"), opt_.apiKey},
        {QStringLiteral("REGION"), opt_.region},
        {QStringLiteral("POOL_ID"), opt_.userPoolId},
        {QStringLiteral("CLIENTAPP_ID"), opt_.clientId},
        {QStringLiteral("CLIENTAPP_SECLET"), opt_.clientSecret},
        {QStringLiteral("FED_POOL_ID"), opt_.identityPoolId},
        {QStringLiteral("USERPOOL_ENDPOINT"), base(QStringLiteral("idp")) + '/'},
        {QStringLiteral("USERPOOL_ISSUER_HOST"), issuerHost()},
        {QStringLiteral("IDENTITYPOOL_ENDPOINT"), base(QStringLiteral("identity")) + '/'},
        {QStringLiteral("URI_COGNITO_SNS_LOGIN"), base(QStringLiteral("auth")) + QStringLiteral("/login")},
        {QStringLiteral("URI_COGNITO_SNS_TOKEN"),
         base(QStringLiteral("auth")) + QStringLiteral("/oauth2/token")},
        {QStringLiteral("URI_COGNITO_SNS_REDIRECT"), opt_.redirectUri},
        {QStringLiteral("STORAGE_ENDPOINT"), base(QStringLiteral("storage"))},
        {QStringLiteral("BUCKET_NAME"), opt_.bucket},
        {QStringLiteral("CONNECTIVITY_TEST_URL"),
         base(QStringLiteral("web"), false) + QStringLiteral("/connecttest.txt")},
        {QStringLiteral("TLS_CA_FILE"), caFile()},
    };
}

// ---- fault injection ----

std::optional<Cloud::Fault> Cloud::takeFault(const QString& service, const HttpRequest& req)
{
    const QString path = req.decodedPath();
    // Keeps what follows the last dot: "Service.Operation" becomes "Operation". Without a dot
    // lastIndexOf() gives -1, so mid(0) keeps the whole text.
    QString target = QString::fromLatin1(req.header("x-amz-target"));
    target = target.mid(target.lastIndexOf(QLatin1Char('.')) + 1);
    // The first fault that fits wins, in list order, and empty fields of a fault match anything.
    // At most one fault applies to a request.
    for (int i = 0; i < faults_.size(); ++i) {
        Fault& f = faults_[i];
        if (f.service != service)
            continue;
        if (!f.path.isEmpty()) {
            const bool prefix = f.path.endsWith(QLatin1Char('*'));
            if (prefix ? !path.startsWith(f.path.chopped(1)) : path != f.path)
                continue;
        }
        if (!f.method.isEmpty() && f.method.toLatin1() != req.method)
            continue;
        if (!f.target.isEmpty() && f.target != target)
            continue;
        // The copy has to be taken before removeAt(), which would leave the reference f dangling.
        // A fault with remaining 2 hits twice: the first hit leaves 1, the second reaches 0 and
        // removes it. A value of -1 is never counted down.
        Fault hit = f;
        if (f.remaining > 0 && --f.remaining == 0)
            faults_.removeAt(i);
        return hit;
    }
    return std::nullopt;
}

void Cloud::applyFault(const Fault& fault, HttpResponse& resp)
{
    // Applies to every kind. A fault of kind "delay" matches no branch below, so waiting is all it
    // does.
    resp.delayMs += fault.delayMs;
    if (fault.kind == QStringLiteral("drop")) {
        resp.drop = true;
    } else if (fault.kind == QStringLiteral("html502")) {
        resp = HttpResponse::text(502,
                                  "<html><head><title>502 Bad Gateway</title></head><body>"
                                  "<h1>502 Bad Gateway</h1></body></html>\n",
                                  "text/html");
        // The assignment replaced the whole response, its delay included, so the delay of the
        // fault is set again.
        resp.delayMs = fault.delayMs;
    } else if (fault.kind == QStringLiteral("empty")) {
        // Status and headers stay as the service set them.
        resp.body.clear();
    } else if (fault.kind == QStringLiteral("firstLine")) {
        // A day file with its header line alone.
        const qsizetype end = resp.body.indexOf('\n');
        // For "a,b\n1,2\n" the newline is at 3, so four bytes remain. A body without a newline is
        // left whole.
        if (end >= 0)
            resp.body.truncate(end + 1);
    } else if (fault.kind == QStringLiteral("malformed")) {
        QByteArray body = resp.body.isEmpty() ? QByteArray("{\"errorCode\":20000}") : resp.body;
        // Half of the body plus a tail that cannot be parsed. The 19 bytes of the default body are
        // cut to 9, giving {"errorCo"{, as the result. At least two bytes are asked for, so a very
        // short body keeps its start.
        resp.body = body.left(qMax(2, int(body.size() / 2))) + "\"{,";
    } else if (fault.kind == QStringLiteral("wrongType")) {
        // Swaps the type of one member and keeps the others: a number 0 becomes the string "0", a
        // string becomes a number, a missing or null member an array. A body that is not a JSON
        // object parses to an empty one, so the reply then holds this member alone.
        QJsonObject o = QJsonDocument::fromJson(resp.body).object();
        const QString member = fault.member.isEmpty() ? QStringLiteral("errorCode") : fault.member;
        const QJsonValue v = o.value(member);
        if (v.isString())
            o.insert(member, 12345);
        else if (v.isDouble())
            o.insert(member, QString::number(v.toDouble()));
        else if (v.isBool())
            o.insert(member, v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        else if (v.isUndefined() || v.isNull())
            o.insert(member, QJsonArray{1});
        else
            o.insert(member, QStringLiteral("not-a-record"));
        resp.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    } else if (fault.kind == QStringLiteral("errorCode")) {
        resp.body =
            QJsonDocument(QJsonObject{{QStringLiteral("errorCode"), fault.errorCode},
                                      {QStringLiteral("message"), QStringLiteral("injected refusal")}})
                .toJson(QJsonDocument::Compact);
        // Without a status of its own the fault keeps the one the service answered, so an error
        // code can arrive with a 200.
        if (fault.status)
            resp.status = fault.status;
    } else if (fault.kind == QStringLiteral("status")) {
        // Served as usual; only the status line says otherwise.
        resp.status = fault.status;
    } else if (fault.kind == QStringLiteral("message")) {
        // The shape of a gateway's own refusal: a message and nothing else.
        const QString text = fault.message.isEmpty() ? QStringLiteral("Forbidden") : fault.message;
        resp = HttpResponse::json(
            fault.status ? fault.status : 403,
            QJsonDocument(QJsonObject{{QStringLiteral("message"), text}}).toJson(QJsonDocument::Compact));
        resp.delayMs = fault.delayMs;
    }
}

void Cloud::record(const QString& service, const HttpRequest& req, const HttpResponse& resp)
{
    static constexpr int kKept = 500;
    // Stamped with the host's clock, not nowMs(), so entries keep their real times while the
    // service clock is frozen or shifted. Status 0 marks a dropped request.
    recorded_.append({service, req, resp.drop ? 0 : resp.status, QDateTime::currentMSecsSinceEpoch()});
    while (recorded_.size() > kKept)
        recorded_.removeFirst();
}

QJsonObject Cloud::recordedJson(const Recorded& r)
{
    const HttpRequest& req = r.request;
    // Name and value pairs in an array rather than an object, which keeps repeated headers and
    // their order.
    QJsonArray headers;
    for (const auto& [name, value] : req.headers)
        headers.append(QJsonArray{QString::fromLatin1(name), QString::fromLatin1(value)});
    // Bytes that are not valid UTF-8 do not survive the round trip: 0xFF decodes to the
    // replacement character, which encodes as three other bytes. Such a body is given as
    // "bodyBase64", any other as "body", never both.
    const bool text = QString::fromUtf8(req.body).toUtf8() == req.body;
    return QJsonObject{
        {QStringLiteral("service"), r.service},
        {QStringLiteral("method"), QString::fromLatin1(req.method)},
        {QStringLiteral("target"), QString::fromLatin1(req.target)},
        {QStringLiteral("path"), QString::fromLatin1(req.path)},
        {QStringLiteral("query"), QString::fromLatin1(req.query)},
        {QStringLiteral("headers"), headers},
        {text ? QStringLiteral("body") : QStringLiteral("bodyBase64"),
         text ? QString::fromUtf8(req.body) : QString::fromLatin1(req.body.toBase64())},
        {QStringLiteral("status"), r.status},
        {QStringLiteral("time"), Readings::isoMs(r.timeMs)},
    };
}

HttpResponse Cloud::dispatch(const QString& service, const HttpRequest& req)
{
    // Control requests skip both faults and the log. A fault on every "web" path thus cannot block
    // the request that would clear it, and reading the log does not add to it.
    const bool isControl =
        service == QStringLiteral("web") && (req.path == "/_control" || req.path.startsWith("/_control/"));
    std::optional<Fault> fault;
    if (!isControl)
        fault = takeFault(service, req);
    if (fault && fault->kind == QStringLiteral("drop")) {
        // The request never reaches the service.
        HttpResponse r;
        r.drop = true;
        r.delayMs = fault->delayMs;
        record(service, req, r);
        return r;
    }
    if (fault && fault->kind == QStringLiteral("serviceError")) {
        // A refusal of the JSON services by name; the request is not served.
        HttpResponse r =
            idpError(fault->status ? fault->status : 400, fault->errorType,
                     fault->message.isEmpty() ? QStringLiteral("injected refusal") : fault->message);
        r.delayMs = fault->delayMs;
        record(service, req, r);
        return r;
    }
    // serve() has committed or rolled back by the time it returns, and the fault changes the reply
    // only. An injected 502 can therefore hide a change that was stored, whereas "drop" and
    // "serviceError" return above before anything is written.
    HttpResponse resp = serve(service, req);
    if (fault)
        applyFault(*fault, resp);
    // Recorded after the fault, so the log shows the status that the client is sent.
    if (!isControl)
        record(service, req, resp);
    if (opt_.logRequests)
        std::fprintf(stderr, "%s %s %s -> %d\n", qPrintable(service), req.method.constData(),
                     req.path.constData(), resp.drop ? 0 : resp.status);
    return resp;
}

HttpResponse Cloud::serve(const QString& service, const HttpRequest& req)
{
    // A request's writes are one transaction: a crash in the middle leaves all of them or none,
    // and a request that fails inside leaves nothing behind.
    if (!exec(QStringLiteral("BEGIN"))) {
        qWarning("localcloud: cannot begin a transaction");
        return HttpResponse::text(500, "internal error: the database is not available\n");
    }
    HttpResponse resp;
    try {
        if (service == QStringLiteral("api"))
            resp = api(req);
        else if (service == QStringLiteral("idp"))
            resp = idp(req);
        else if (service == QStringLiteral("identity"))
            resp = identity(req);
        else if (service == QStringLiteral("auth"))
            resp = auth(req);
        else if (service == QStringLiteral("storage"))
            resp = storage(req);
        else
            resp = web(req);
    } catch (...) {
        // An open transaction left behind would make the BEGIN of the next request fail.
        exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    // Only replies of 500 and above undo the writes. A 4xx refusal is committed, so whatever a
    // handler wrote on its way to refusing is kept.
    if (resp.status >= 500) {
        exec(QStringLiteral("ROLLBACK"));
    } else if (!exec(QStringLiteral("COMMIT"))) {
        qWarning("localcloud: cannot commit");
        // A failed COMMIT can leave the transaction open, so it is ended here, and the prepared
        // reply gives way to a 500 since its changes were not stored.
        exec(QStringLiteral("ROLLBACK"));
        return HttpResponse::text(500, "internal error: the change was not stored\n");
    }
    return resp;
}

// ---- outbox ----

void Cloud::sendMail(const QString& to, const QString& subject, const QString& body, const QString& kind,
                     const QString& code, const QString& link)
{
    // Nothing leaves the process: the mail is a row in the outbox table, stamped with the service
    // clock. Within a request it belongs to that request's transaction, so a rollback takes the
    // mail away too.
    exec(QStringLiteral("INSERT INTO outbox(to_addr, subject, body, kind, code, link, created_ms)"
                        " VALUES(?, ?, ?, ?, ?, ?, ?)"),
         {to, subject, body, kind, code, link, nowMs()});
}

} // namespace LocalCloud
