// velmora-localcloud: a stand-in for the sensor maker's cloud, serving on 127.0.0.1.
#include "Cloud.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <cstdio>

namespace {

// Reads the defaults compiled in as a Qt resource. A resource that cannot be opened, or content
// that is not a JSON object, gives an empty object, and then def in main falls back to its literal
// for each key.
QJsonObject builtInConfig()
{
    QFile f(QStringLiteral(":/localcloud/velmora.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

void onSignal(int)
{
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-localcloud"));
    const QJsonObject defaults = builtInConfig();
    // Looks a key up in the built-in configuration. A key that is absent, empty or not a string
    // takes the fallback, because toString() gives an empty string for a JSON number or null. The
    // results serve as option defaults, so a value on the command line wins over the
    // configuration, and the configuration wins over the literal.
    auto def = [&defaults](const char* key, const char* fallback) {
        const QString v = defaults.value(QString::fromLatin1(key)).toString();
        return v.isEmpty() ? QString::fromLatin1(fallback) : v;
    };

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Local stand-in for the sensor maker's cloud: REST API, identity service (user pool, token "
        "endpoint, hosted sign-in), identity pool, storage, connectivity test and control endpoints, "
        "each on its own port of 127.0.0.1 (HTTP and HTTPS on the same port). On start it prints one "
        "line per base address (\"<name> <address>\"), then \"ready\"."));
    p.addHelpOption();
    const QCommandLineOption dataDir(
        QStringLiteral("data-dir"),
        QStringLiteral("Folder of the database, the CA and the server certificate (created when missing)."),
        QStringLiteral("dir"));
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("First port; the services use it and the next five in the order api, idp, "
                       "identity, auth, storage, web. 0 (default): free ports."),
        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption config(
        QStringLiteral("config"),
        QStringLiteral(
            "Where to write the application's configuration (default: <data-dir>/velmora-localcloud.json)."),
        QStringLiteral("file"));
    const QCommandLineOption seedDemo(
        QStringLiteral("seed-demo"),
        QStringLiteral("Create the confirmed demo account demo@velmora.test with three sensors and a "
                       "week of readings (once)."));
    const QCommandLineOption region(QStringLiteral("region"), QStringLiteral("Region name."),
                                    QStringLiteral("name"), def("REGION", "ap-northeast-1"));
    const QCommandLineOption pool(QStringLiteral("user-pool-id"), QStringLiteral("User pool id."),
                                  QStringLiteral("id"), def("POOL_ID", "ap-northeast-1_VelmoraLC"));
    const QCommandLineOption client(QStringLiteral("client-id"), QStringLiteral("App client id."),
                                    QStringLiteral("id"), def("CLIENTAPP_ID", "velmoralocalcloudclient001"));
    const QCommandLineOption secret(
        QStringLiteral("client-secret"), QStringLiteral("App client secret (code grant only)."),
        QStringLiteral("secret"),
        // The shipped configuration has no secret: the local cloud then uses one of its own.
        def("CLIENTAPP_SECLET", "velmoralocalcloudsecret00000000000000000000000000001"));
    const QCommandLineOption identityPool(QStringLiteral("identity-pool-id"),
                                          QStringLiteral("Identity pool id."), QStringLiteral("id"),
                                          def("FED_POOL_ID", ""));
    const QCommandLineOption bucket(QStringLiteral("bucket"),
                                    QStringLiteral("Storage bucket of the day files."),
                                    QStringLiteral("name"), def("BUCKET_NAME", "zefralogs-csv"));
    const QCommandLineOption redirect(
        QStringLiteral("redirect-uri"), QStringLiteral("Redirect address of the app client."),
        QStringLiteral("uri"), def("URI_COGNITO_SNS_REDIRECT", "tovrin2w://redirect"));
    const QCommandLineOption tokenLife(QStringLiteral("token-lifetime"),
                                       QStringLiteral("Seconds an id or access token lives."),
                                       QStringLiteral("s"), QStringLiteral("3600"));
    const QCommandLineOption credLife(QStringLiteral("credential-lifetime"),
                                      QStringLiteral("Seconds identity-pool credentials live."),
                                      QStringLiteral("s"), QStringLiteral("3600"));
    const QCommandLineOption updateDelay(
        QStringLiteral("update-delay"),
        QStringLiteral("Seconds (simulated clock) until a firmware update completes."), QStringLiteral("s"),
        QStringLiteral("20"));
    const QCommandLineOption maxSkew(
        QStringLiteral("max-skew"),
        QStringLiteral("Seconds a storage request signature's time may differ from the real clock."),
        QStringLiteral("s"), QStringLiteral("900"));
    const QCommandLineOption jsonMaxSkew(QStringLiteral("json-max-skew"),
                                         QStringLiteral("The same for the user pool (the JSON services)."),
                                         QStringLiteral("s"), QStringLiteral("300"));
    const QCommandLineOption idleTimeout(
        QStringLiteral("idle-timeout-ms"),
        QStringLiteral("Milliseconds a connection may stay silent before it is closed."),
        QStringLiteral("ms"), QStringLiteral("30000"));
    const QCommandLineOption logRequests(
        QStringLiteral("log-requests"),
        QStringLiteral("Print one line per request on stderr: service, method, path (no query, "
                       "headers or body) and status."));
    // An option declared above must also stand in this list. Asking the parser for an option it
    // was not given compiles, but at run time yields just a warning and an unset or empty value.
    p.addOptions({logRequests, dataDir, port, config, seedDemo, region, pool, client, secret, identityPool,
                  bucket, redirect, tokenLife, credLife, updateDelay, maxSkew, jsonMaxSkew, idleTimeout});
    p.process(app);

    // This option has no default, so its presence is tested. Exit status 2 marks a command line
    // that cannot be used; 1, further down, marks a cloud that did not start.
    if (!p.isSet(dataDir)) {
        std::fprintf(stderr, "velmora-localcloud: --data-dir is required (see --help)\n");
        return 2;
    }
    bool ok = true;
    LocalCloud::Options o;
    // A relative folder is resolved against the working directory once, here. With --data-dir lc
    // started in /tmp, dataDir is /tmp/lc and the configuration path becomes
    // /tmp/lc/velmora-localcloud.json; a path given with --config is passed on as typed.
    o.dataDir = QDir(p.value(dataDir)).absolutePath();
    o.configPath = p.isSet(config) ? p.value(config) : o.dataDir + QStringLiteral("/velmora-localcloud.json");
    const uint portValue = p.value(port).toUInt(&ok);
    // Six services take consecutive ports, so the last one uses the first plus 5: 65530 ends at
    // 65535, the highest port there is, while 65531 would need 65536. The bound also makes the
    // narrowing to 16 bits below lossless.
    if (!ok || portValue > 65530) {
        std::fprintf(stderr, "velmora-localcloud: --port must be 0 or a port up to 65530\n");
        return 2;
    }
    o.port = quint16(portValue);
    o.region = p.value(region);
    o.userPoolId = p.value(pool);
    o.clientId = p.value(client);
    o.clientSecret = p.value(secret);
    o.identityPoolId = p.value(identityPool);
    o.bucket = p.value(bucket);
    o.redirectUri = p.value(redirect);
    o.apiStage = def("StageName", "prod");
    o.apiKey = def("xApiKey", "");
    // Pairs each numeric option with the field it fills, so that six values share one check. Both
    // halves are pointers: the option's address also tells which one is at hand, which the idle
    // timeout's stricter rule and the wording of the message rely on.
    for (const auto& [option, target] :
         {std::pair{&tokenLife, &o.tokenLifetime}, std::pair{&credLife, &o.credentialLifetime},
          std::pair{&updateDelay, &o.updateDelay}, std::pair{&maxSkew, &o.maxSkew},
          std::pair{&jsonMaxSkew, &o.jsonMaxSkew}, std::pair{&idleTimeout, &o.idleMs}}) {
        *target = p.value(*option).toInt(&ok);
        // toInt refuses text such as 1.5 or 20s through ok. Zero is allowed for the five durations
        // in seconds, for example an update delay of 0, but not for the idle timeout, and a
        // negative number for none of them.
        if (!ok || *target < 0 || (option == &idleTimeout && *target == 0)) {
            std::fprintf(stderr, "velmora-localcloud: --%s must be a whole number of %s\n",
                         qPrintable(option->names().first()),
                         option == &idleTimeout ? "milliseconds" : "seconds");
            return 2;
        }
    }
    o.seedDemo = p.isSet(seedDemo);
    o.logRequests = p.isSet(logRequests);
    if (!o.userPoolId.contains(QLatin1Char('_'))) {
        std::fprintf(stderr, "velmora-localcloud: the user pool id must look like <region>_<name>\n");
        return 2;
    }

    LocalCloud::Cloud cloud(o);
    QString error;
    if (!cloud.start(&error)) {
        std::fprintf(stderr, "velmora-localcloud: %s\n", qPrintable(error));
        return 1;
    }
    // Printed after start() has succeeded, so a reader of these lines is not given the address of
    // a cloud that failed to start.
    for (const auto& [name, address] : cloud.addresses())
        std::printf("%s %s\n", qPrintable(name), qPrintable(address));
    std::printf("config %s\n", qPrintable(QDir(o.configPath).absolutePath()));
    std::printf("ready\n");
    // When stdout is a pipe it is fully buffered, and exec() below does not return while the cloud
    // serves. Without the flush a parent process waiting for ready would see nothing.
    std::fflush(stdout);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    // cloud is declared after app, so when the loop ends it is destroyed first, while the
    // application object still exists.
    return app.exec();
}
