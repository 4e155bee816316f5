// The settings store across process restarts, the protected properties over a credential store,
// and the build configuration with its run-time override. The binary runs itself as the other
// processes ("--child <mode> ...").
#include "KitTest.h"
#include "kit/Application.h"
#include "kit/Config.h"
#include "kit/CredentialStore.h"
#include "kit/PropertyStore.h"
#include "kit/ProtectedProperties.h"
#include "kit/Timing.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <iostream>

using namespace Velmora;
using namespace std::chrono_literals;
using KitTest::run;

namespace {

using Code = Kit::CredentialError::Code;

// How a credential call ended: completed, a CredentialError with its code, or something else.
struct CredentialOutcome {
    // When completed is false and code is empty, the task threw something other than a
    // CredentialError and other holds its what() text. Tests print that text when the code they
    // expected did not come.
    bool completed = false;
    std::optional<Code> code;
    QString other;
};

// Turns the way a task ends into a value, so a test can compare the error code instead of
// catching. The task is taken by value and so lives in this coroutine's frame while it is awaited.
// Handlers are tried in order, so the one for CredentialError has to stay ahead of the general
// one, or the code could be lost.
template <class T>
QCoro::Task<CredentialOutcome> credentialOutcomeOf(QCoro::Task<T> task)
{
    CredentialOutcome o;
    try {
        co_await std::move(task);
        o.completed = true;
    } catch (const Kit::CredentialError& e) {
        o.code = e.code();
    } catch (const std::exception& e) {
        o.other = QString::fromUtf8(e.what());
    }
    co_return o;
}

// Runs the event loop until the task has ended. The stores below need that, because their waits
// cannot finish while nothing processes events. A failed task comes back as an outcome and does
// not throw here.
template <class T>
CredentialOutcome runCredential(QCoro::Task<T> task)
{
    return QCoro::waitFor(credentialOutcomeOf(std::move(task)));
}

// A store that answers after a wait, as a keyring over D-Bus does.
class SlowStore : public Kit::CredentialStore {
public:
    // SlowFileStore uses the same constant, so both stores wait equally long.
    static constexpr std::chrono::milliseconds answerTime{100};
    // Tests fill and inspect this map directly, without the wait, to see what has really arrived
    // at a given moment.
    QHash<QString, QString> entries;
    QStringList writes; // the values written, in order
    QCoro::Task<std::optional<QString>> Read(QString key) override
    {
        // The lookup follows the wait, so a read returns what the store holds when it answers, not
        // what it held when asked. The key is a by-value parameter because a reference could
        // dangle across the suspension.
        co_await Kit::Timing::Delay(answerTime);
        const auto it = entries.constFind(key);
        // An absent key gives nullopt, while a key stored with an empty text gives an empty
        // string. The two must stay distinct.
        co_return it == entries.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<> Write(QString key, QString value) override
    {
        // Nothing changes until the wait is over. A caller that does not await the write still
        // finds the old value in entries, which is how the tests notice a save or a quit that
        // returns too early.
        co_await Kit::Timing::Delay(answerTime);
        entries.insert(key, value);
        writes << value;
    }
    QCoro::Task<> Remove(QString key) override
    {
        co_await Kit::Timing::Delay(answerTime);
        entries.remove(key);
    }
};

class TestApp : public Kit::Application {
public:
    using Kit::Application::Application;
};

// A slow store kept in a file, so that another process can see what reached it.
class SlowFileStore : public Kit::CredentialStore {
public:
    // Only the path is kept. Each operation opens the file afresh, so there is no cached copy that
    // could differ from what another process reads.
    explicit SlowFileStore(QString path) : path_(std::move(path)) {}
    QCoro::Task<std::optional<QString>> Read(QString key) override
    {
        co_await Kit::Timing::Delay(SlowStore::answerTime);
        const QJsonObject all = load();
        co_return all.contains(key) ? std::optional<QString>(all.value(key).toString()) : std::nullopt;
    }
    QCoro::Task<> Write(QString key, QString value) override
    {
        co_await Kit::Timing::Delay(SlowStore::answerTime);
        // Load, change and save run after the wait with no suspension between them. Two writes
        // overlapping on one thread therefore cannot interleave here, and neither drops the
        // other's key.
        QJsonObject all = load();
        all.insert(key, value);
        save(all);
    }
    QCoro::Task<> Remove(QString key) override
    {
        co_await Kit::Timing::Delay(SlowStore::answerTime);
        QJsonObject all = load();
        all.remove(key);
        save(all);
    }
    // The protected dictionary as it lies in the file.
    static QJsonObject Dictionary(const QString& path)
    {
        // The JSON is nested: the file is an object whose "protected" member is a string that is
        // itself JSON. A file holding {"protected":"{\"IdToken\":\"t\"}"} gives {"IdToken":"t"}. A
        // file that cannot be opened, a missing member or unparsable text all give an empty
        // object, so callers should compare against contents that are not empty.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QString entry = QJsonDocument::fromJson(f.readAll()).object().value("protected").toString();
        return QJsonDocument::fromJson(entry.toUtf8()).object();
    }

private:
    QJsonObject load() const
    {
        QFile f(path_);
        // A file that does not open counts as an empty store, which lets the first Write create
        // it.
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    void save(const QJsonObject& all) const
    {
        QFile f(path_);
        // Thrown inside the Write or Remove coroutine, so it reaches whoever awaits that task.
        // Truncating matters because the new text may be shorter than the old and would otherwise
        // leave its tail behind.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Kit::CredentialError(Kit::CredentialError::Code::Other,
                                       QStringLiteral("cannot write the file"));
        f.write(QJsonDocument(all).toJson());
    }
    QString path_;
};

// ---- the other processes ------------------------------------------------------------------

QJsonObject storeContents(const Kit::PropertyStore& store)
{
    QJsonObject obj;
    for (const QString& k : store.Keys())
        obj.insert(k, store.Value(k));
    return obj;
}

// Plays one of the other processes. The exit code is 0 for a mode that finishes, 2 when an
// exception ended it, or the event loop's own result for the modes that run one. Results go to
// standard output as JSON and errors to standard error, where runChild picks both up.
int childMain(int argc, char** argv)
{
    // main checks that there are at least three arguments before calling, so argv[2] exists. The
    // mode is read from argv directly because it decides which application object to create, and
    // arguments() needs that object first.
    const QString mode = QString::fromLocal8Bit(argv[2]);
    std::unique_ptr<QCoreApplication> qapp;
    // The modes that build a TestApp get a QGuiApplication; the others only touch files or the
    // configuration and do with the core one.
    if (mode == "quit" || mode.startsWith("end-"))
        qapp = std::make_unique<QGuiApplication>(argc, argv);
    else
        qapp = std::make_unique<QCoreApplication>(argc, argv);
    // Drops the program name, "--child" and the mode, so args.at(0) is the mode's first operand.
    const QStringList args = QCoreApplication::arguments().mid(3);
    try {
        if (mode == "write") { // path key value: sets and saves
            Kit::PropertyStore store(args.at(0));
            store.Set(args.at(1), args.at(2));
            store.Save();
        } else if (mode == "remove") { // path key
            Kit::PropertyStore store(args.at(0));
            if (!store.Remove(args.at(1)))
                throw std::runtime_error("no such key");
            store.Save();
        } else if (mode == "read") { // path: prints every key and value
            Kit::PropertyStore store(args.at(0));
            std::cout << QJsonDocument(storeContents(store)).toJson(QJsonDocument::Compact).toStdString();
        } else if (mode == "quit") { // path key value: set, never saved by hand, then the app quits
            // Declared after qapp, so it is destroyed first, while the Qt application object still
            // exists.
            TestApp app;
            app.SetStores(std::make_unique<Kit::PropertyStore>(args.at(0)), nullptr);
            QCoro::waitFor(app.Load());
            app.Properties().Set(args.at(1), args.at(2));
            // A quit() called before exec() has no effect. The zero timer delays it until the loop
            // is running.
            QTimer::singleShot(0, qapp.get(), &QCoreApplication::quit);
            return qapp->exec();
        } else if (mode == "end-quitasync" || mode == "end-loop") {
            // settings secrets key: sets a setting, removes a protected key and ends at once, by
            // the application's QuitAsync or by the event loop ending under it (window closed).
            Kit::Timing::SetScale(1.0);
            // SetStores takes over the settings store through a unique_ptr but gets the credential
            // store as a plain pointer. It is declared before app so that it outlives it.
            SlowFileStore secrets(args.at(1));
            TestApp app;
            app.SetStores(std::make_unique<Kit::PropertyStore>(args.at(0)), &secrets);
            QCoro::waitFor(app.Load());
            app.Properties().Set("LoggedOut", "True");
            // The file store changes its file only after its wait, and no events are processed
            // between here and the request to end. The removal is therefore still outstanding when
            // the end begins, which is the case this mode exists for.
            if (!app.Protected().Remove(args.at(2)))
                throw std::runtime_error("the key was not there");
            // The two ends differ in their exit code: 7 is passed through the application, while
            // QCoreApplication::quit ends the loop with 0. The parent checks for the code that
            // belongs to its mode.
            if (mode == "end-quitasync")
                app.Quit(7);
            else
                QTimer::singleShot(0, qapp.get(), &QCoreApplication::quit);
            return qapp->exec();
        } else if (mode == "config") { // keys: prints each member's text
            // A member that does not exist is printed as "<absent>", so the parent can tell it
            // from one whose text is empty.
            QJsonObject obj;
            for (const QString& k : args)
                obj.insert(k, Kit::Config::Get(k, QStringLiteral("<absent>")));
            std::cout << QJsonDocument(obj).toJson(QJsonDocument::Compact).toStdString();
        } else {
            throw std::runtime_error("unknown child mode");
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
    return 0;
}

// ok is set only after every check has passed; otherwise failure says why. An exitCode still at -1
// means that the process was never seen to finish.
struct ChildResult {
    bool ok = false;
    QByteArray out;
    QString failure;
    int exitCode = -1;
};

// Starts this same binary with "--child" and waits for it. The default environment is evaluated at
// each call, so it includes variables the test has set with qputenv up to then. Pass
// expectedExitCode when the child is meant to end with something other than 0.
ChildResult runChild(const QStringList& args,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                     int expectedExitCode = 0)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), QStringList{"--child"} + args);
    ChildResult r;
    // The limit keeps a hanging child from hanging the whole run. The second wait lets the killed
    // process end before its QProcess is destroyed.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        r.failure = "the child process did not end: " + args.join(' ');
        return r;
    }
    r.out = p.readAllStandardOutput();
    r.exitCode = p.exitCode();
    // A crash is checked separately because the exit code means something only after a normal
    // exit. The child's standard error goes into the text, so the reason shows up in the test's
    // own output.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != expectedExitCode) {
        r.failure = QStringLiteral("child %1 failed (%2): %3")
                        .arg(args.join(' '))
                        .arg(p.exitCode())
                        .arg(QString::fromLocal8Bit(p.readAllStandardError()));
        return r;
    }
    r.ok = true;
    return r;
}

// A macro because QVERIFY2 leaves the test function by returning, which a helper function could
// not do for its caller. It is variadic because the commas inside a braced list such as {"read",
// path} split macro arguments, and __VA_ARGS__ joins them again. It declares the result, so each
// use in one scope needs its own name.
#define RUN_CHILD(result, ...)                                                                               \
    const ChildResult result = runChild(__VA_ARGS__);                                                        \
    QVERIFY2(result.ok, qPrintable(result.failure))

} // namespace

// Lets Code travel through the QVariant-based test data of addColumn<Code> and QFETCH. The macro
// specializes a Qt template and so has to stand outside the namespaces.
Q_DECLARE_METATYPE(Velmora::Kit::CredentialError::Code)

class StoresTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    // The time scale found at the start. Tests change it freely, and cleanup puts it back so that
    // it does not carry over into the next one.
    double scale = 1.0;

    QString file(const QString& name) const { return dir->filePath(name); }

private slots:
    void initTestCase() { scale = Kit::Timing::Scale(); }
    void init()
    {
        // Qt Test calls init before each test function and each data row, so every row starts in
        // an empty folder and the tests can all reuse the name Velmora.conf. Replacing the pointer
        // deletes the previous folder.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void cleanup()
    {
        Kit::Timing::SetScale(scale);
        // The variable has to go before the reload. A test may leave it pointing to a broken or
        // absent file, and Reload throws on those.
        qunsetenv("VELMORA_CONFIG");
        Kit::Config::Reload();
    }

    // The rows are texts that a settings format could alter on the way: separators, quotes,
    // escapes, line ends and blanks. "%41" would turn into "A" if it were percent-decoded, "0100"
    // would lose its zero if read as a number, and "a, b, c" could come back as a list.
    void propertiesSurviveARestart_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "UserName"
                               << "alice@example.com";
        QTest::newRow("slash in the key") << "Sensor/Living room"
                                          << "1";
        QTest::newRow("backslash in the key") << "a\\b"
                                              << "c\\d";
        QTest::newRow("INI syntax") << "k=e;y [x] #1"
                                    << "v=a;l#ue\"quoted\"";
        QTest::newRow("percent") << "100%"
                                 << "%41";
        QTest::newRow("non-Latin") << QString::fromUtf8("二酸化炭素") << QString::fromUtf8("上限 1000 ppm");
        QTest::newRow("empty value") << "Empty"
                                     << "";
        QTest::newRow("blanks kept") << " spaced "
                                     << "  padded  ";
        QTest::newRow("several lines") << "Multi"
                                       << "line 1\nline 2\r\n";
        QTest::newRow("looks like a number") << "ThresholdLow"
                                             << "0100";
        QTest::newRow("switch text") << "Notify"
                                     << "True";
        QTest::newRow("looks like a list") << "List"
                                           << "a, b, c";
    }

    void propertiesSurviveARestart()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        // An earlier key is stored first, so the writer process must load the file and keep what
        // it finds. The size check of 2 further down catches a key that was split in two or an
        // entry that was added unasked.
        const QString path = file("Velmora.conf");
        {
            Kit::PropertyStore before(path);
            before.Set("Kept", "from an earlier run");
            before.Save();
        }
        RUN_CHILD(writer, {"write", path, key, value});
        RUN_CHILD(reader, {"read", path});
        const QJsonObject read = QJsonDocument::fromJson(reader.out).object();
        QCOMPARE(read.value(key).toString(), value);
        QCOMPARE(read.value("Kept").toString(), QStringLiteral("from an earlier run"));
        QCOMPARE(read.size(), 2);

        // Reads the file once more in this process, without the JSON and the pipe that the
        // reader's answer passed through.
        Kit::PropertyStore here(path);
        QVERIFY(here.Contains(key));
        QCOMPARE(here.Value(key), value);
    }

    void removedPropertiesStayRemoved()
    {
        const QString path = file("Velmora.conf");
        RUN_CHILD(w1, {"write", path, "Token", "abc"});
        RUN_CHILD(w2, {"write", path, "Other", "1"});
        RUN_CHILD(rm, {"remove", path, "Token"});
        RUN_CHILD(reader, {"read", path});
        // The extra parentheses keep the comma inside the braces from being taken as a separator
        // of the macro's arguments.
        QCOMPARE(QJsonDocument::fromJson(reader.out).object(), (QJsonObject{{"Other", "1"}}));
    }

    void propertiesAreSavedWhenTheApplicationQuits()
    {
        const QString path = file("Velmora.conf");
        // This child never calls Save itself, so the value can reach the file only through the
        // application's handling of its end.
        RUN_CHILD(quitter, {"quit", path, "LastMac", "a0b1c2d3e4f5"});
        RUN_CHILD(reader, {"read", path});
        QCOMPARE(QJsonDocument::fromJson(reader.out).object().value("LastMac").toString(),
                 QStringLiteral("a0b1c2d3e4f5"));
    }

    void propertiesAreSavedOnSleepAndOnRequest()
    {
        const QString path = file("Velmora.conf");
        TestApp app;
        app.SetStores(std::make_unique<Kit::PropertyStore>(path), nullptr);
        KIT_VERIFY_COMPLETED(run(app.Load()));
        app.Properties().Set("A", "1");
        // The temporary store reads the file anew, so it shows what is on disk and not what app
        // holds in memory.
        QVERIFY2(!Kit::PropertyStore(path).Contains("A"), "a change reaches the file only when saved");
        app.SendSleep();
        QCOMPARE(Kit::PropertyStore(path).Value("A"), QStringLiteral("1"));

        app.SendResume();
        app.Properties().Set("B", "2");
        // "A" is already in the file from the sleep above. Finding only "B" afterwards shows that
        // a save also carries removals.
        app.Properties().Remove("A");
        KIT_VERIFY_COMPLETED(run(app.SavePropertiesAsync()));
        Kit::PropertyStore reread(path);
        QCOMPARE(reread.Keys(), QStringList{"B"});
    }

    void aSettingsFileThatCannotBeWrittenIsAnError()
    {
        // A plain file stands where a folder would be needed. That blocks writing even for a user
        // whom permission bits would not stop.
        QFile blocker(file("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = file("blocker/Velmora.conf"); // its folder is a plain file
        TestApp app;
        app.SetStores(std::make_unique<Kit::PropertyStore>(path), nullptr);
        // Load completes although the file cannot exist: a missing settings file is not an error,
        // only a failed save is.
        KIT_VERIFY_COMPLETED(run(app.Load()));
        app.Properties().Set("A", "1");
        const KitTest::Outcome saved = run(app.SavePropertiesAsync());
        QCOMPARE(saved.kind, KitTest::Outcome::OtherError);
        QVERIFY2(saved.what.contains(path), qPrintable(saved.what));
        // Going to sleep cannot report it to anyone: a warning, not a crash.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("settings not saved"));
        app.SendSleep();
    }

    void protectedPropertiesRoundTrip()
    {
        // One store behind three ProtectedProperties objects, each standing for a separate run of
        // the application.
        Kit::MemoryCredentialStore store;
        {
            Kit::ProtectedProperties first(&store);
            QVERIFY(runCredential(first.Load()).completed);
            QVERIFY(first.IsLoaded());
            QVERIFY(first.Keys().isEmpty());
            first.Set("IdToken", "header.payload.signature");
            first.Set("Password", QString::fromUtf8("pässwörd=;\"x\""));
            QVERIFY(runCredential(first.Flush()).completed);
        }
        // Two values were set but there is one entry, because the whole dictionary is stored as a
        // single text.
        QCOMPARE(store.Entries().size(), 1);

        Kit::ProtectedProperties second(&store);
        QVERIFY(!second.Contains("IdToken"));
        QVERIFY(runCredential(second.Load()).completed);
        QCOMPARE(second.Value("IdToken"), QStringLiteral("header.payload.signature"));
        QCOMPARE(second.Value("Password"), QString::fromUtf8("pässwörd=;\"x\""));

        QVERIFY(second.Remove("IdToken"));
        QVERIFY(!second.Remove("IdToken"));
        QVERIFY(runCredential(second.Flush()).completed);
        Kit::ProtectedProperties third(&store);
        QVERIFY(runCredential(third.Load()).completed);
        QCOMPARE(third.Keys(), QStringList{"Password"});

        third.Clear();
        QVERIFY(runCredential(third.Flush()).completed);
        QVERIFY2(store.Entries().isEmpty(), "clearing every value removes the entry");
    }

    void protectedLoadFailureIsAnError_data()
    {
        QTest::addColumn<Code>("code");
        QTest::newRow("no backend") << Code::NoBackend;
        QTest::newRow("locked") << Code::Locked;
        QTest::newRow("access denied") << Code::AccessDenied;
        QTest::newRow("timed out") << Code::TimedOut;
    }

    void protectedLoadFailureIsAnError()
    {
        QFETCH(Code, code);
        // The store is given a password before it starts to fail. Otherwise a failed read could
        // not be told from a store that is simply empty.
        Kit::MemoryCredentialStore store;
        {
            Kit::ProtectedProperties earlier(&store);
            QVERIFY(runCredential(earlier.Load()).completed);
            earlier.Set("Password", "secret");
            QVERIFY(runCredential(earlier.Flush()).completed);
        }
        store.Fail(code);
        Kit::ProtectedProperties props(&store);
        const CredentialOutcome loaded = runCredential(props.Load());
        QVERIFY2(!loaded.completed, "a store that cannot be read is an error, not an empty dictionary");
        // An empty optional never equals a code, so an exception of another type fails here too,
        // and its text is printed.
        QVERIFY2(loaded.code == code, qPrintable(loaded.other));
        QVERIFY(!props.IsLoaded());

        // A change made meanwhile is kept and written once the store can be read.
        props.Set("IdToken", "t");
        store.Fail(std::nullopt);
        // This second Load has to merge: "Password" comes from the store, while "IdToken", set
        // after the failed attempt, must not be overwritten or dropped.
        QVERIFY(runCredential(props.Load()).completed);
        QCOMPARE(props.Value("Password"), QStringLiteral("secret"));
        QVERIFY(runCredential(props.Flush()).completed);
        Kit::ProtectedProperties after(&store);
        QVERIFY(runCredential(after.Load()).completed);
        QCOMPARE(after.Value("IdToken"), QStringLiteral("t"));
        QCOMPARE(after.Value("Password"), QStringLiteral("secret"));
    }

    void protectedWriteFailureReachesFlush()
    {
        Kit::MemoryCredentialStore store;
        Kit::ProtectedProperties props(&store);
        QVERIFY(runCredential(props.Load()).completed);
        QSignalSpy failed(&props, &Kit::ProtectedProperties::WriteFailed);

        store.Fail(Code::Locked);
        props.Set("Password", "secret");
        QCOMPARE(props.Value("Password"), QStringLiteral("secret")); // still served from memory
        // Checked without going back to the event loop, so with this store the failure is
        // signalled before Set returns.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toInt(), static_cast<int>(Code::Locked));
        QVERIFY2(!failed.first().at(1).toString().contains("secret"), "an error carries no secret");
        const CredentialOutcome flushed = runCredential(props.Flush());
        QVERIFY(!flushed.completed);
        QVERIFY2(flushed.code == Code::Locked, qPrintable(flushed.other));
        // The second Flush completes although the password is still not in the store: the first
        // one has already handed over the error.
        QVERIFY2(runCredential(props.Flush()).completed, "an error is reported once");

        store.Fail(std::nullopt);
        props.Set("IdToken", "t");
        QVERIFY(runCredential(props.Flush()).completed);
        Kit::ProtectedProperties reread(&store);
        QVERIFY(runCredential(reread.Load()).completed);
        QCOMPARE(reread.Value("Password"),
                 QStringLiteral("secret")); // the failed change went with the next write
        QCOMPARE(reread.Value("IdToken"), QStringLiteral("t"));
    }

    void protectedWritesToASlowStoreKeepTheirOrder()
    {
        Kit::Timing::SetScale(0.1);
        SlowStore store;
        store.entries.insert("protected", QStringLiteral("{\"Stored\":\"before\"}"));
        Kit::ProtectedProperties props(&store);
        // Changes while the entry is still being read: the stored values must not be lost.
        auto loading = props.Load();
        // Load has started but its read is still waiting, so this change is made before the stored
        // values are known. Keeping the task in a variable allows it to be awaited afterwards.
        props.Set("Early", "1");
        QVERIFY(!props.IsLoaded());
        QVERIFY(runCredential(std::move(loading)).completed);
        QCOMPARE(props.Value("Stored"), QStringLiteral("before"));
        QCOMPARE(props.Value("Early"), QStringLiteral("1"));

        // Three changes with no wait between them. The test does not fix how many writes result,
        // only that the last value, 3, is the one that stays.
        props.Set("Count", "1");
        props.Set("Count", "2");
        props.Set("Count", "3");
        QVERIFY(runCredential(props.Flush()).completed);
        QVERIFY(!store.writes.isEmpty());
        const QJsonObject last = QJsonDocument::fromJson(store.entries.value("protected").toUtf8()).object();
        QCOMPARE(last.value("Count").toString(), QStringLiteral("3"));
        QCOMPARE(last.value("Stored").toString(), QStringLiteral("before"));
        QCOMPARE(last.value("Early").toString(), QStringLiteral("1"));
        // A write sent off before the read had finished would hold "Early" without "Stored", and
        // would have wiped the stored value for a time even if a later write repaired it.
        for (const QString& w : store.writes)
            QVERIFY2(w.contains("Stored"), "no write replaced the entry with a partial copy");
    }

    // SavePropertiesAsync is the pages' "write the stores": it returns once the protected
    // changes have reached the credential store too.
    void savingWaitsForTheProtectedStore()
    {
        Kit::Timing::SetScale(0.2);
        const QString path = file("Velmora.conf");
        SlowStore secrets;
        secrets.entries.insert("protected", QStringLiteral("{\"IdToken\":\"t\",\"UserPassword\":\"p\"}"));
        TestApp app;
        app.SetStores(std::make_unique<Kit::PropertyStore>(path), &secrets);
        KIT_VERIFY_COMPLETED(run(app.Load()));
        app.Protected().Set("UserPassword", "new");
        app.Protected().Remove("IdToken");
        app.Properties().Set("UserMailAddress", "a@example.com");
        KIT_VERIFY_COMPLETED(run(app.SavePropertiesAsync()));
        // The entry is inspected with no further wait. Had the save returned before the slow store
        // answered, "IdToken" would still be here.
        QCOMPARE(QJsonDocument::fromJson(secrets.entries.value("protected").toUtf8()).object(),
                 (QJsonObject{{"UserPassword", "new"}}));
        QCOMPARE(Kit::PropertyStore(path).Value("UserMailAddress"), QStringLiteral("a@example.com"));
    }

    void savingReportsAProtectedWriteThatFailed()
    {
        const QString path = file("Velmora.conf");
        Kit::MemoryCredentialStore secrets;
        TestApp app;
        app.SetStores(std::make_unique<Kit::PropertyStore>(path), &secrets);
        KIT_VERIFY_COMPLETED(run(app.Load()));
        secrets.Fail(Code::Locked);
        app.Protected().Set("UserPassword", "p");
        app.Properties().Set("UserMailAddress", "a@example.com");
        const CredentialOutcome saved = runCredential(app.SavePropertiesAsync());
        QVERIFY2(saved.code == Code::Locked, "a lost secret is not reported as saved");
        // The settings file is written even though the protected write failed; one store's error
        // does not hold back the other.
        QCOMPARE(Kit::PropertyStore(path).Value("UserMailAddress"), QStringLiteral("a@example.com"));

        // Going to sleep has nobody to tell but the log.
        app.Protected().Set("UserPassword", "q");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("protected properties not saved"));
        app.SendSleep();
    }

    // The seam that log-out and the overview's no-network end use: both stores are written first,
    // then the handler (in the product: leaving the event loop) runs, once.
    void quitFlushesBothStoresFirst()
    {
        Kit::Timing::SetScale(0.2);
        const QString path = file("Velmora.conf");
        SlowStore secrets;
        secrets.entries.insert("protected", QStringLiteral("{\"IdToken\":\"t\",\"RefreshToken\":\"r\"}"));
        TestApp app;
        app.SetStores(std::make_unique<Kit::PropertyStore>(path), &secrets);
        KIT_VERIFY_COMPLETED(run(app.Load()));
        QList<int> ends;
        QJsonObject storedAtTheEnd;
        QString settingAtTheEnd;
        // Replaces the real end, so the test process carries on. Both stores are captured inside
        // the handler because a look after QuitAsync could not tell a write that came in time from
        // one that came late.
        app.SetQuitHandler([&](int code) {
            ends << code;
            storedAtTheEnd = QJsonDocument::fromJson(secrets.entries.value("protected").toUtf8()).object();
            settingAtTheEnd = Kit::PropertyStore(path).Value("IsSortByRegistered");
        });
        app.Properties().Set("IsSortByRegistered", "False");
        app.Protected().Remove("IdToken");
        app.Protected().Remove("RefreshToken");
        KIT_VERIFY_COMPLETED(run(app.QuitAsync(3)));
        // This also gives the next checks their meaning: storedAtTheEnd starts out empty, so its
        // being empty proves something only once the handler is known to have run.
        QCOMPARE(ends, QList<int>{3});
        QVERIFY(app.IsQuitting());
        QVERIFY2(storedAtTheEnd.isEmpty(), "the removed tokens were still stored when the process would end");
        QCOMPARE(settingAtTheEnd, QStringLiteral("False"));
        KIT_VERIFY_COMPLETED(run(app.QuitAsync(4)));
        QCOMPARE(ends, QList<int>{3}); // ends once
    }

    void quitEndsEvenWhenTheProtectedStoreFails()
    {
        Kit::MemoryCredentialStore secrets;
        TestApp app;
        app.SetStores(std::make_unique<Kit::PropertyStore>(file("Velmora.conf")), &secrets);
        KIT_VERIFY_COMPLETED(run(app.Load()));
        int ends = 0;
        app.SetQuitHandler([&](int) { ++ends; });
        // The store starts to fail only after Load, so it is the write of "IdToken" that goes
        // wrong. The quit must then warn and still call the handler once.
        secrets.Fail(Code::NoBackend);
        app.Protected().Set("IdToken", "t");
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("protected properties not saved before the end"));
        KIT_VERIFY_COMPLETED(run(app.QuitAsync()));
        QCOMPARE(ends, 1);
    }

    // A removal that ends the process at once (log-out) is found gone by the next process, when
    // the application ends itself and when the event loop ends under it.
    void removalSurvivesAnImmediateEnd_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("QuitAsync") << "end-quitasync" << 7;
        QTest::newRow("event loop ended") << "end-loop" << 0;
    }

    void removalSurvivesAnImmediateEnd()
    {
        QFETCH(QString, mode);
        QFETCH(int, exitCode);
        const QString settings = file("Velmora.conf");
        const QString secrets = file("secrets.json");
        {
            QFile f(secrets);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Built in the nested form that SlowFileStore::Dictionary takes apart. Three keys are
            // stored and one is removed, so a write that lost the others would show as well.
            const QJsonObject dictionary{{"IdToken", "t"}, {"RefreshToken", "r"}, {"UserPassword", "p"}};
            f.write(QJsonDocument(
                        QJsonObject{{"protected", QString::fromUtf8(QJsonDocument(dictionary).toJson())}})
                        .toJson());
        }
        RUN_CHILD(ended, {mode, settings, secrets, "IdToken"}, QProcessEnvironment::systemEnvironment(),
                  exitCode);
        QCOMPARE(SlowFileStore::Dictionary(secrets),
                 (QJsonObject{{"RefreshToken", "r"}, {"UserPassword", "p"}}));
        QCOMPARE(Kit::PropertyStore(settings).Value("LoggedOut"), QStringLiteral("True"));
    }

    void secretsNeverReachTheSettingsFile()
    {
        const QString path = file("Velmora.conf");
        Kit::MemoryCredentialStore secrets;
        {
            // The inner scope destroys the application before the file is read, so anything
            // written on the way down is examined too.
            TestApp app;
            app.SetStores(std::make_unique<Kit::PropertyStore>(path), &secrets);
            KIT_VERIFY_COMPLETED(run(app.Load()));
            app.Protected().Set("Password", "Zq7-secret-Pw");
            app.Protected().Set("RefreshToken", "rt-0123456789");
            app.Properties().Set("UserName", "alice");
            KIT_VERIFY_COMPLETED(run(app.SavePropertiesAsync()));
            QVERIFY(runCredential(app.Protected().Flush()).completed);
            app.SendSleep();
        }
        QFile settings(path);
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray text = settings.readAll();
        // Proves that the file was really written. The checks for absent secrets would also pass
        // on an empty file.
        QVERIFY(text.contains("alice"));
        QVERIFY2(!text.contains("Zq7-secret-Pw") && !text.contains("rt-0123456789"), text.constData());
        QVERIFY2(!text.contains("Password") && !text.contains("RefreshToken"), "not even the names");
        const QString entry = secrets.Entries().value("protected");
        // The counterpart: the secrets did get stored, just in the credential store.
        QVERIFY(entry.contains("Zq7-secret-Pw"));
        QVERIFY(entry.contains("rt-0123456789"));
    }

    void configOverrideFromTheEnvironment()
    {
        QFile embeddedFile(":/config/velmora.json");
        QVERIFY(embeddedFile.open(QIODevice::ReadOnly));
        const QJsonObject embedded = QJsonDocument::fromJson(embeddedFile.readAll()).object();
        // At least two members are needed so that the first and the last key differ: one is
        // overridden, the other must keep its embedded value.
        QVERIFY(embedded.size() >= 2);
        const QString overridden = embedded.keys().first();
        const QString kept = embedded.keys().last();

        const QString path = file("override.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{{overridden, "from the override"},
                                          {"CloudUrl", "https://127.0.0.1:8443"},
                                          {"Retries", 5},
                                          {"Scale", 0.25},
                                          {"Enabled", true},
                                          {"Hosts", QJsonArray{"a", "b"}}})
                    .toJson());
        // Closing flushes the text to disk before the child process opens the file.
        f.close();

        // A process started with the variable.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set for the child only; this process still runs on its embedded values until the qputenv
        // below.
        env.insert("VELMORA_CONFIG", path);
        RUN_CHILD(child, {"config", overridden, kept, "CloudUrl", "Missing"}, env);
        const QJsonObject seen = QJsonDocument::fromJson(child.out).object();
        QCOMPARE(seen.value(overridden).toString(), QStringLiteral("from the override"));
        QCOMPARE(seen.value(kept).toString(), embedded.value(kept).toString());
        QCOMPARE(seen.value("CloudUrl").toString(), QStringLiteral("https://127.0.0.1:8443"));
        QCOMPARE(seen.value("Missing").toString(), QStringLiteral("<absent>"));

        // This process, reloaded.
        qputenv("VELMORA_CONFIG", path.toLocal8Bit());
        Kit::Config::Reload();
        QCOMPARE(Kit::Config::Get(overridden), QStringLiteral("from the override"));
        QCOMPARE(Kit::Config::Get(kept), embedded.value(kept).toString());
        // Values that are not strings come back as their JSON text: 5 as "5", true as "true", and
        // the array in compact form without spaces.
        QCOMPARE(Kit::Config::Get("Retries"), QStringLiteral("5"));
        QCOMPARE(Kit::Config::Get("Scale"), QStringLiteral("0.25"));
        QCOMPARE(Kit::Config::Get("Enabled"), QStringLiteral("true"));
        QCOMPARE(Kit::Config::Get("Hosts"), QStringLiteral("[\"a\",\"b\"]"));
        QVERIFY(Kit::Config::Contains("CloudUrl"));

        // Override replaces only the members it names, so the value from the file below it remains
        // in force.
        Kit::Config::Override({{"CloudUrl", "http://127.0.0.1:1"}});
        QCOMPARE(Kit::Config::Get("CloudUrl"), QStringLiteral("http://127.0.0.1:1"));
        QCOMPARE(Kit::Config::Get(overridden), QStringLiteral("from the override"));

        qunsetenv("VELMORA_CONFIG");
        // Reload starts again from the embedded values and drops both the file's members and those
        // given to Override, which is why "CloudUrl" is gone.
        Kit::Config::Reload();
        QCOMPARE(Kit::Config::Get(overridden), embedded.value(overridden).toString());
        QVERIFY(!Kit::Config::Contains("CloudUrl"));
    }

    void configErrorsNameWhatIsWrong()
    {
        const KitTest::Outcome missing = KitTest::call([] { Kit::Config::Require("NoSuchMember"); });
        QCOMPARE(missing.kind, KitTest::Outcome::OtherError);
        QVERIFY(missing.what.contains("NoSuchMember"));
        QCOMPARE(Kit::Config::Get("NoSuchMember", "fallback"), QStringLiteral("fallback"));

        const QString broken = file("broken.json");
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The text breaks off after the colon, so the file exists and can be read but is not valid
        // JSON.
        f.write("{ \"a\": ");
        f.close();
        qputenv("VELMORA_CONFIG", broken.toLocal8Bit());
        const KitTest::Outcome reload = KitTest::call([] { Kit::Config::Reload(); });
        QCOMPARE(reload.kind, KitTest::Outcome::OtherError);
        QVERIFY2(reload.what.contains(broken), qPrintable(reload.what));

        qputenv("VELMORA_CONFIG", file("absent.json").toLocal8Bit());
        const KitTest::Outcome absent = KitTest::call([] { Kit::Config::Reload(); });
        QCOMPARE(absent.kind, KitTest::Outcome::OtherError);
        QVERIFY2(absent.what.contains("absent.json"), qPrintable(absent.what));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMORA_CONFIG", broken);
        // Called directly and not through RUN_CHILD, which would fail the test, since here the
        // child is meant to fail. The path is not among its arguments, so finding it in the
        // failure text means that the child's own error named it.
        const ChildResult child = runChild({"config", "AES_Key"}, env);
        QVERIFY2(!child.ok, "a process with a broken override file does not run on the embedded values");
        QVERIFY2(child.failure.contains(broken), qPrintable(child.failure));
    }
};

// The child branch comes before any application object is made: childMain creates its own, and a
// process may have only one at a time.
int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return childMain(argc, argv);
    QGuiApplication app(argc, argv);
    StoresTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stores.moc"
