// The head's save service: what it asks the save dialog, what it writes (atomically, as UTF-8),
// and the real dialog opened in an offscreen window and answered with the mouse.
#include "Velmora.Linux/SaveFileService.h"
#include "ui/ShellScene.h"
#include "ui/UiTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QQmlExtensionPlugin>
#include <QStandardPaths>
#include <csignal>
#include <sys/resource.h>

#include "VelmoraQmlPlugins.h" // the project's static QML modules

using namespace Velmora;

namespace {

// Answers the dialog with a path of the test's choosing (or a cancel) and keeps the request.
class ScriptedPicker : public Linux::SaveFilePicker {
public:
    std::optional<QString> answer;
    QList<Linux::SaveFileRequest> requests;
    QCoro::Task<std::optional<QString>> PickSaveFile(Linux::SaveFileRequest request) override
    {
        requests << request;
        const std::optional<QString> given = answer; // co_return moves from what it is given
        co_return given;
    }
};

struct Outcome {
    bool done = false;
    QString error;
};

// Fire-and-forget: parameters, not captures. The text goes to the service as UTF-8.
QCoro::Task<> save(ISaveFileService* service, QString csv, QString title, Outcome* outcome)
{
    try {
        const QByteArray utf8 = csv.toUtf8();
        co_await service->SaveFileAsync(utf8, title);
    } catch (const std::exception& e) {
        outcome->error = QString::fromUtf8(e.what());
    }
    outcome->done = true;
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

const QString Csv = QStringLiteral("\"sensorName\",\"datetime\",\"Temperature\",\"Humidity\",\"CO2\"\r\n"
                                   "\"居間, 北\",\"2024-05-01 00:00\",24.5,40,612");
const QString Title = QStringLiteral("tovrin2w_2024-05-01_2024-05-03_day.csv");

} // namespace

class SaveFileTest : public QObject {
    Q_OBJECT
    QString documents;

private slots:
    void initTestCase()
    {
        UiTest::Warnings::Install();
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY2(documents.startsWith(QDir::homePath()), "the test's own home folder");
        Kit::Forms::Init({}, {});
    }
    void init()
    {
        UiTest::Warnings::Clear();
        QDir(documents).removeRecursively();
        QDir().mkpath(documents);
    }
    void cleanup()
    {
        QVERIFY2(UiTest::Warnings::All().isEmpty(), qPrintable(UiTest::Warnings::All().join('\n')));
    }

    // The dialog starts in the documents folder (the home folder without one), with the one CSV
    // filter and the suggested name; a title never picks the folder.
    void asksTheDialogWhatTheDesignAsks()
    {
        Linux::SaveFileRequest r = Linux::SaveFileService::RequestFor(Title);
        QCOMPARE(r.startFolder, QUrl::fromLocalFile(documents));
        QCOMPARE(r.nameFilters, QStringList{QStringLiteral("CSV (*.csv *.CSV)")});
        QCOMPARE(r.suggestedName, Title);
        QCOMPARE(r.defaultSuffix, QStringLiteral("csv"));
        QCOMPARE(Linux::SaveFileService::RequestFor(QStringLiteral("../../etc/x.csv")).suggestedName,
                 QStringLiteral("x.csv"));
        QDir(documents).removeRecursively();
        QCOMPARE(Linux::SaveFileService::RequestFor(Title).startFolder,
                 QUrl::fromLocalFile(QDir::homePath()));
    }

    // What is written where the picker points: the text as UTF-8, byte for byte; ".csv" added to a
    // name without a suffix; an existing file replaced; nothing at all after a cancel.
    void writesWhereThePickerPoints_data()
    {
        QTest::addColumn<QString>("chosen"); // empty: cancelled
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("text");
        QTest::newRow("chosen file") << "week.csv"
                                     << "week.csv" << false << Csv;
        QTest::newRow("no suffix") << "week"
                                   << "week.csv" << false << Csv;
        QTest::newRow("upper-case suffix") << "WEEK.CSV"
                                           << "WEEK.CSV" << false << Csv;
        QTest::newRow("replaces") << "week.csv"
                                  << "week.csv" << true << Csv;
        QTest::newRow("cancelled") << ""
                                   << "" << false << Csv;
        QTest::newRow("a long text") << "year.csv"
                                     << "year.csv" << false
                                     << Csv + QStringLiteral("\r\n寝😀").repeated(150000);
    }
    void writesWhereThePickerPoints()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(bool, existing);
        QFETCH(QString, text);
        QDir dir(documents);
        if (existing) {
            QFile old(dir.filePath(written));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older, longer export that must not show through\r\n");
        }
        ScriptedPicker picker;
        if (!chosen.isEmpty())
            picker.answer = dir.filePath(chosen);
        Linux::SaveFileService service(&picker);
        Outcome outcome;
        save(&service, text, Title, &outcome);
        QTRY_VERIFY(outcome.done);
        QCOMPARE(outcome.error, QString());
        QCOMPARE(picker.requests.size(), 1);
        QCOMPARE(picker.requests.first().suggestedName, Title);
        if (chosen.isEmpty()) {
            QCOMPARE(dir.entryList(QDir::Files), QStringList());
            return;
        }
        QCOMPARE(dir.entryList(QDir::Files), QStringList{written});
        QVERIFY(contentOf(dir.filePath(written)) == text.toUtf8());
    }

    // A write that fails is an error naming the file, and the file there before stays whole.
    void failedWriteLeavesTheOldFile()
    {
        const QString path = QDir(documents).filePath(QStringLiteral("week.csv"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old export\r\n");
        }
        ScriptedPicker picker;
        picker.answer = path;
        Linux::SaveFileService service(&picker);
        // Files of this process may not grow past 64 KiB (root ignores permissions, not this).
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        Outcome outcome;
        save(&service, QString(200 * 1024, QLatin1Char('x')), Title, &outcome);
        QTRY_VERIFY(outcome.done);
        setrlimit(RLIMIT_FSIZE, &previous);
        QVERIFY2(outcome.error.contains(path), qPrintable(outcome.error));
        QCOMPARE(contentOf(path), QByteArray("old export\r\n"));
        QCOMPARE(QDir(documents).entryList(QDir::Files), QStringList{QStringLiteral("week.csv")});

        // A folder where the file should go: the same kind of error.
        const QString folder = QDir(documents).filePath(QStringLiteral("folder.csv"));
        QVERIFY(QDir().mkpath(folder));
        picker.answer = folder;
        Outcome onFolder;
        save(&service, Csv, Title, &onFolder);
        QTRY_VERIFY(onFolder.done);
        QVERIFY(!onFolder.error.isEmpty());
    }

    // The real dialog over a window: it opens in the documents folder with the suggested name and
    // the filter; Save writes the file there (under the name typed, if the user typed one); Cancel
    // writes nothing.
    void realDialogSavesAndCancels()
    {
        UiTest::ShellScene scene;
        QTRY_VERIFY(scene.loaded);
        scene.app.SetMainPage(new Kit::ContentPage());
        QQuickWindow* window = scene.Show(900, 650);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        Linux::QmlSaveFilePicker picker([window] { return window; });
        Linux::SaveFileService service(&picker);
        QQuickItem* root = window->contentItem();

        Outcome saved;
        save(&service, Csv, Title, &saved);
        QTRY_VERIFY(picker.OpenDialog());
        QObject* dialog = picker.OpenDialog();
        QCOMPARE(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(documents));
        QCOMPARE(dialog->property("nameFilters").toStringList(),
                 QStringList{QStringLiteral("CSV (*.csv *.CSV)")});
        QQuickItem* name = nullptr;
        QTRY_VERIFY((name = UiTest::findNamed(root, QStringLiteral("fileNameTextField"))));
        QTRY_COMPARE(name->property("text").toString(), Title);
        QQuickItem* saveButton = nullptr;
        QTRY_VERIFY((saveButton = UiTest::findShowing(root, QStringLiteral("Save"))));
        QTest::qWait(100);
        UiTest::render(window).save(QStringLiteral(SCREENSHOT_DIR "/save-dialog.png"));
        UiTest::clickItem(window, saveButton);
        QTRY_VERIFY(saved.done);
        QCOMPARE(saved.error, QString());
        QCOMPARE(contentOf(QDir(documents).filePath(Title)), Csv.toUtf8());
        QTRY_VERIFY(!UiTest::findNamed(root, QStringLiteral("fileNameTextField")));

        // A name of the user's own, typed without a suffix; then the same export again, whose
        // file now exists and is offered as it is.
        Outcome typed;
        save(&service, QStringLiteral("mine"), Title, &typed);
        QTRY_VERIFY((name = UiTest::findNamed(root, QStringLiteral("fileNameTextField"))));
        QTRY_COMPARE(name->property("text").toString(), Title);
        // The folder's files are listed (and the list takes the focus) before the user types.
        QTRY_VERIFY(UiTest::findNamed(root, QStringLiteral("fileDialogDelegate0")));
        UiTest::render(window);
        UiTest::clickItem(window, name);
        QTRY_VERIFY(name->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        UiTest::typeText(window, QStringLiteral("mine"));
        UiTest::clickItem(window, UiTest::findShowing(root, QStringLiteral("Save")));
        QTRY_VERIFY(typed.done);
        QCOMPARE(contentOf(QDir(documents).filePath(QStringLiteral("mine.csv"))), QByteArray("mine"));
        QTRY_VERIFY(!UiTest::findNamed(root, QStringLiteral("fileNameTextField")));

        Outcome again;
        save(&service, QStringLiteral("again"), Title, &again);
        QTRY_VERIFY((name = UiTest::findNamed(root, QStringLiteral("fileNameTextField"))));
        QTRY_COMPARE(name->property("text").toString(), Title);
        QQuickItem* cancel = nullptr;
        QTRY_VERIFY((cancel = UiTest::findShowing(root, QStringLiteral("Cancel"))));
        UiTest::render(window);
        UiTest::clickItem(window, cancel);
        QTRY_VERIFY(again.done);
        QCOMPARE(again.error, QString());
        QCOMPARE(contentOf(QDir(documents).filePath(Title)), Csv.toUtf8()); // cancelled: untouched
        QCOMPARE(QDir(documents).entryList(QDir::Files), (QStringList{QStringLiteral("mine.csv"), Title}));
    }
};

int main(int argc, char** argv)
{
    // A home of the test's own: the documents folder is made and removed here.
    static QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication a(argc, argv);
    SaveFileTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_savefile.moc"
