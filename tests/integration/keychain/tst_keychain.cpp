// The protected credential store against a real Secret Service (a private gnome-keyring).
#include "Velmora.Linux/KeychainCredentialStore.h"
#include "kit/Application.h"
#include "kit/Timing.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Velmora;
using Kit::CredentialError;

namespace {

// A real event loop, as the application runs one: unlike processEvents() it also carries out
// deferred deletions, which once dropped the answer of a finished keychain job.
void waitUntil(const bool& flag, int ms)
{
    if (flag)
        return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (flag)
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs a task to its end on the event loop; an error comes back as its code.
template <class T>
std::pair<std::optional<T>, std::optional<CredentialError::Code>> run(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::optional<CredentialError::Code> error;
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<> {
        try {
            value = co_await std::move(task);
        } catch (const CredentialError& e) {
            error = e.code();
        }
        done = true;
    };
    wrapper();
    waitUntil(done, 15000);
    if (!done)
        qFatal("the store did not finish in time");
    return {value, error};
}

std::optional<CredentialError::Code> runVoid(QCoro::Task<> task)
{
    auto wrap = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    return run(wrap(std::move(task))).second;
}

void lockDefaultCollection()
{
    auto bus = QDBusConnection::sessionBus();
    auto msg = QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                              "org.freedesktop.Secret.Service", "Lock");
    msg << QVariant::fromValue(
        QList<QDBusObjectPath>{QDBusObjectPath("/org/freedesktop/secrets/aliases/default")});
    const auto reply = bus.call(msg);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

// ---- the other processes of removalSurvivesAnImmediateEnd ---------------------------------

const QString EndService = QStringLiteral("VelmoraTestEnd");
const QStringList TokenKeys{"Tokens.id_token", "Tokens.access_token", "Tokens.refresh_token"};

struct QuietApp : Kit::Application {
    using Kit::Application::Application;
};

// store: the tokens and the password are stored. logout-quitasync / logout-loop: the token
// keys are removed and the process ends at once (through QuitAsync, or by the event loop ending
// under it). read: prints the protected dictionary. All of it inside the running event loop, as
// in the application.
QCoro::Task<> childFlow(QuietApp* app, QString mode)
{
    try {
        co_await app->Load();
    } catch (const CredentialError&) {
        QCoreApplication::exit(2);
        co_return;
    }
    if (app->ProtectedStoreError()) {
        QCoreApplication::exit(3);
        co_return;
    }
    if (mode == "store") {
        for (const QString& k : TokenKeys)
            app->Protected().Set(k, "token-of-" + k);
        app->Protected().Set("UserPassword", "Pa55word");
        try {
            co_await app->SavePropertiesAsync();
        } catch (const CredentialError&) {
            QCoreApplication::exit(4);
            co_return;
        }
        QCoreApplication::exit(0);
    } else if (mode == "read") {
        QJsonObject obj;
        for (const QString& k : app->Protected().Keys())
            obj.insert(k, app->Protected().Value(k));
        std::fputs(QJsonDocument(obj).toJson(QJsonDocument::Compact).constData(), stdout);
        QCoreApplication::exit(0);
    } else {
        for (const QString& k : TokenKeys)
            app->Protected().Remove(k);
        if (mode == "logout-quitasync")
            app->Quit(0);
        else
            QCoreApplication::quit();
    }
}

int childMain(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    QTemporaryDir dir;
    Linux::KeychainCredentialStore store(EndService);
    QuietApp app;
    app.SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath("p.conf")), &store);
    QTimer::singleShot(0, &qapp, [&app, mode] { childFlow(&app, mode); });
    return qapp.exec();
}

QByteArray runChild(const QString& mode)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        qWarning("child %s did not end", qPrintable(mode));
        return "<hung>";
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("child %s failed (%d): %s", qPrintable(mode), p.exitCode(),
                 p.readAllStandardError().constData());
        return "<failed>";
    }
    return p.readAllStandardOutput();
}

} // namespace

class KeychainTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip()
    {
        QCOMPARE(Linux::KeychainCredentialStore::QueryServiceState(),
                 Linux::KeychainCredentialStore::ServiceState::Unlocked);
        Linux::KeychainCredentialStore store(QStringLiteral("VelmoraTest"));
        const auto never = run(store.Read("never"));
        QVERIFY(!never.second);
        QVERIFY(never.first && !never.first->has_value()); // read fine, nothing stored
        QVERIFY(!runVoid(store.Write("Tokens.id_token", "eyJ.secret.token")));
        QCOMPARE(run(store.Read("Tokens.id_token")).first->value(), QString("eyJ.secret.token"));
        QVERIFY(!runVoid(store.Write("Tokens.id_token", "second")));
        QCOMPARE(run(store.Read("Tokens.id_token")).first->value(), QString("second"));
        QVERIFY(!runVoid(store.Remove("Tokens.id_token")));
        QVERIFY(!run(store.Read("Tokens.id_token")).first->has_value());
        QVERIFY(!runVoid(store.Remove("Tokens.id_token"))); // removing a missing key succeeds
        // Another service name does not see the entries of this one.
        QVERIFY(!runVoid(store.Write("k", "v")));
        Linux::KeychainCredentialStore other(QStringLiteral("VelmoraOther"));
        QVERIFY(!run(other.Read("k")).first->has_value());
    }

    void protectedPropertiesStayOutOfSettings()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("Velmora.conf");
        Linux::KeychainCredentialStore store(QStringLiteral("VelmoraTest2"));
        {
            Kit::Application app;
            app.SetStores(std::make_unique<Kit::PropertyStore>(ini), &store);
            QVERIFY(!runVoid(app.Protected().Load()));
            app.Properties().Set("LastName", "Office");
            app.Protected().Set("UserPassword", "Pa55word-visible?");
            app.Protected().Set("SSID_Home Net", "wifi-passphrase-1");
            QVERIFY(!runVoid(app.Protected().Flush()));
            app.Properties().Save();
        }
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("Office"));
        QVERIFY(!text.contains("Pa55word"));
        QVERIFY(!text.contains("wifi-passphrase"));
        // A new process would find them again in the keyring.
        Kit::ProtectedProperties again(&store);
        QVERIFY(!runVoid(again.Load()));
        QCOMPARE(again.Value("SSID_Home Net"), QString("wifi-passphrase-1"));
        QCOMPARE(again.Value("UserPassword"), QString("Pa55word-visible?"));
    }

    void lockedKeyringIsAnError()
    {
        Linux::KeychainCredentialStore store(QStringLiteral("VelmoraTest3"));
        QVERIFY(!runVoid(store.Write("k", "v")));
        lockDefaultCollection();
        QCOMPARE(Linux::KeychainCredentialStore::QueryServiceState(),
                 Linux::KeychainCredentialStore::ServiceState::Locked);
        const auto [value, readError] = run(store.Read("k"));
        QCOMPARE(readError, std::optional(CredentialError::Code::Locked));
        QCOMPARE(runVoid(store.Write("k", "w")), std::optional(CredentialError::Code::Locked));
        // The protected properties refuse to load rather than start empty.
        Kit::ProtectedProperties props(&store);
        QCOMPARE(runVoid(props.Load()), std::optional(CredentialError::Code::Locked));
        QVERIFY(!props.IsLoaded());
        // The application still starts, knows why its secrets are missing, and does not
        // overwrite the stored entry with a partial copy.
        struct StartApp : Kit::Application {
            bool started = false;
            void OnStart() override { started = true; }
        } app;
        QTemporaryDir dir;
        app.SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath("p.conf")), &store);
        QVERIFY(!runVoid(app.Load()));
        QVERIFY(app.started);
        QVERIFY(app.ProtectedStoreError());
        QCOMPARE(app.ProtectedStoreError()->code(), CredentialError::Code::Locked);
        app.Protected().Set("Tokens.id_token", "t");
        QVERIFY(!runVoid(app.Protected().Flush())); // nothing was written, so nothing failed
    }

    // Log-out removes the token keys and ends the process at once: the next process must not find
    // them (the removal travels to the keyring over D-Bus after the call returns). Every step runs
    // inside a running event loop, where an await of a keychain job must also come back.
    void removalSurvivesAnImmediateEnd()
    {
        for (const QString& how : {QStringLiteral("logout-quitasync"), QStringLiteral("logout-loop")}) {
            QCOMPARE(runChild("store"), QByteArray());
            const QJsonObject before = QJsonDocument::fromJson(runChild("read")).object();
            QCOMPARE(before.size(), 4);
            QCOMPARE(runChild(how), QByteArray());
            const QJsonObject after = QJsonDocument::fromJson(runChild("read")).object();
            QVERIFY2(after == (QJsonObject{{"UserPassword", "Pa55word"}}),
                     qPrintable(how + ": " + QJsonDocument(after).toJson(QJsonDocument::Compact)));
        }
    }

    // A service that never answers: the job gives up on the time scale and fails with TimedOut.
    void silentServiceTimesOut()
    {
        QProcess silent;
        silent.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(SILENT_SERVICE), QStringLiteral("30")});
        QVERIFY(silent.waitForReadyRead(10000));
        Kit::Timing::SetScale(0.05);
        Linux::KeychainCredentialStore store(QStringLiteral("VelmoraTest5"), std::chrono::seconds(10));
        QElapsedTimer t;
        t.start();
        QCOMPARE(run(store.Read("k")).second, std::optional(CredentialError::Code::TimedOut));
        QVERIFY2(t.elapsed() < 5000, "the 10 s limit is on the time scale");
        silent.kill();
        silent.waitForFinished();
        // The job is still there for the answer that never came; the loop keeps running.
        QTest::qWait(200);
    }

    void noBackendIsAnError()
    {
        QCOMPARE(Linux::KeychainCredentialStore::QueryServiceState(),
                 Linux::KeychainCredentialStore::ServiceState::Missing);
        Linux::KeychainCredentialStore store(QStringLiteral("VelmoraTest4"), std::chrono::seconds(5));
        QCOMPARE(run(store.Read("k")).second, std::optional(CredentialError::Code::NoBackend));
        QCOMPARE(runVoid(store.Write("k", "v")), std::optional(CredentialError::Code::NoBackend));
    }
};

int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    KeychainTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_keychain.moc"
