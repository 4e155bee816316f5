// The shell's QML: every file loads without a warning, and the shell renders navigation pages,
// flyout pages, modal pages and alerts (screenshots land in the build folder).
#include "kit/Application.h"
#include "kit/Elements.h"
#include "kit/Forms.h"

#include <QApplication>
#include <QDirIterator>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(VelmoraPlugin)

using namespace Velmora;

namespace {

QStringList warnings;
QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << msg;
    if (previousHandler)
        previousHandler(type, ctx, msg);
}

class TestPage : public Kit::ContentPage {
    Q_OBJECT
    Q_PROPERTY(QObject* label READ label CONSTANT)
public:
    explicit TestPage(const QString& text)
    {
        label_.SetText(text);
        SetTitle(text);
    }
    QUrl Layout() const override { return QUrl(QStringLiteral("qrc:/test/TestLayout.qml")); }
    QObject* label() { return &label_; }

private:
    Kit::Label label_;
};

QQuickItem* findText(QQuickItem* root, const QString& objectName, const QString& text)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName && root->isVisible() && root->property("text").toString() == text)
        return root;
    for (QQuickItem* child : root->childItems())
        if (auto* found = findText(child, objectName, text))
            return found;
    return nullptr;
}

QQuickItem* findNamed(QQuickItem* root, const QString& objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName && root->isVisible())
        return root;
    for (QQuickItem* child : root->childItems())
        if (auto* found = findNamed(child, objectName))
            return found;
    return nullptr;
}

int countNamed(QQuickItem* root, const QString& objectName)
{
    if (!root || !root->isVisible())
        return 0;
    int n = root->objectName() == objectName ? 1 : 0;
    for (QQuickItem* child : root->childItems())
        n += countNamed(child, objectName);
    return n;
}

void clickItem(QQuickWindow* window, QQuickItem* item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

// Fire-and-forget coroutines take what they need as parameters: a capturing lambda would be
// gone before the coroutine resumes.
QCoro::Task<> loadApp(Kit::Application* app, bool* loaded)
{
    co_await Kit::Forms::LoadApplication(app);
    *loaded = true;
}

template <class T>
QCoro::Task<> keep(QCoro::Task<T> task, std::optional<T>* out)
{
    *out = co_await std::move(task);
}

bool near(QColor a, QColor b) { return qAbs(a.red() - b.red()) < 6 && qAbs(a.green() - b.green()) < 6 && qAbs(a.blue() - b.blue()) < 6; }

} // namespace

class ShellTest : public QObject {
    Q_OBJECT
    QStringList singletons;
private slots:
    void initTestCase()
    {
        previousHandler = qInstallMessageHandler(collect);
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        Kit::Forms::Init({}, {Kit::ControlKind::BusyIndicator, Kit::ControlKind::ComboBox,
                              Kit::ControlKind::TextInputLayout, Kit::ControlKind::Chart});
    }
    void init() { warnings.clear(); }
    void cleanup() { QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n'))); }

    void everyQmlFileCompiles()
    {
        singletons.clear();
        QQmlEngine engine;
        engine.rootContext()->setContextProperty(QStringLiteral("shell"), Kit::Forms::CurrentShell());
        int files = 0;
        QDirIterator it(QStringLiteral(":/qt/qml/Velmora"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            if (file.readAll().contains("pragma Singleton")) {
                singletons << QFileInfo(path).baseName(); // reached through the module, below
                continue;
            }
            QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + path));
            QVERIFY2(component.isReady(), qPrintable(path + ": " + component.errorString()));
            ++files;
        }
        QVERIFY(files >= 8);
        QVERIFY(singletons.contains("Style")); // used by the shell, checked by its rendering
    }

    void rendersNavigationFlyoutModalAndAlerts()
    {
        QTemporaryDir dir;
        Kit::MemoryCredentialStore secrets;
        Kit::Application app;
        app.SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath("p.conf")), &secrets);
        bool loaded = false;
        loadApp(&app, &loaded);
        QTRY_VERIFY(loaded);

        auto* nav = new Kit::NavigationPage(new TestPage(QStringLiteral("First")));
        nav->SetBarBackgroundColor(QColor(21, 19, 60));
        app.SetMainPage(nav);

        Kit::ShellWindow shellWindow;
        QQuickWindow* window = shellWindow.Window();
        window->resize(800, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(findText(window->contentItem(), "testLabel", "First"));

        nav->PushAsync(new TestPage(QStringLiteral("Second")));
        QTRY_VERIFY(findText(window->contentItem(), "testLabel", "Second"));
        QImage shot = window->grabWindow();
        QVERIFY(shot.save(QStringLiteral(SCREENSHOT_DIR "/navigation.png")));
        QVERIFY2(near(shot.pixelColor(400, 10), QColor(21, 19, 60)), "the bar has the page's bar colour");
        QVERIFY(near(shot.pixelColor(400, 300), QColor(0xe0, 0xf0, 0xe0)));

        // Escape goes back through the kit.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_COMPARE(nav->Depth(), 1);
        QTRY_VERIFY(findText(window->contentItem(), "testLabel", "First"));

        // A flyout page: menu on the left while presented, detail with its bar.
        auto* flyout = new Kit::FlyoutPage();
        auto* menu = new TestPage(QStringLiteral("Menu"));
        menu->SetBackgroundColor(QColor(67, 66, 93));
        menu->SetHasNavigationBar(false);
        flyout->SetFlyout(menu);
        auto* detail = new Kit::NavigationPage(new TestPage(QStringLiteral("Detail")));
        flyout->SetDetail(detail);
        app.SetMainPage(flyout);
        QTRY_VERIFY(findText(window->contentItem(), "testLabel", "Detail"));
        // No bar colour of its own: the style's bar colour (the singletons work).
        window->grabWindow().save(QStringLiteral(SCREENSHOT_DIR "/detail.png"));
        QTRY_VERIFY2(near(window->grabWindow().pixelColor(400, 10), QColor(0x15, 0x13, 0x3c)),
                     qPrintable(window->grabWindow().pixelColor(400, 10).name()));
        flyout->SetIsPresented(true);
        QTest::qWait(300); // the slide-in animation
        shot = window->grabWindow();
        QVERIFY(shot.save(QStringLiteral(SCREENSHOT_DIR "/flyout.png")));
        QVERIFY(findText(window->contentItem(), "testLabel", "Menu"));
        QVERIFY2(findText(window->contentItem(), "testLabel", "Menu")->mapToScene(QPointF(0, 0)).x() < 280,
                 "the menu lies in the left panel");
        QVERIFY2(shot.pixelColor(700, 300).lightness() < QColor(0xe0, 0xf0, 0xe0).lightness() - 40,
                 "the detail is dimmed beside the menu");
        QTest::keyClick(window, Qt::Key_Escape); // closes the flyout first
        QTRY_VERIFY(!flyout->IsPresented());

        // A modal page above the shell, and an alert above that.
        auto* modal = new TestPage(QStringLiteral("Modal"));
        app.PushModalAsync(modal);
        QTRY_VERIFY(findText(window->contentItem(), "testLabel", "Modal"));
        std::optional<bool> answer;
        keep(modal->DisplayAlert(QStringLiteral("Title"), QStringLiteral("Delete the sensor?"),
                                 QStringLiteral("OK"), QStringLiteral("Cancel")),
             &answer);
        auto* presenter = Kit::Forms::CurrentShell()->Alerts();
        QTRY_COMPARE(presenter->Pending().size(), 1);
        QTest::qWait(100);
        shot = window->grabWindow();
        QVERIFY(shot.save(QStringLiteral(SCREENSHOT_DIR "/alert.png")));
        QQuickItem* root = window->contentItem(); // the dialogs' overlay lies under it
        QTRY_VERIFY(findNamed(root, "alertAccept"));
        clickItem(window, findNamed(root, "alertAccept"));
        QTRY_VERIFY(answer.has_value());
        QVERIFY(*answer);
        QTRY_COMPARE(presenter->Pending().size(), 0);

        // A prompt: what is typed comes back; cancel gives null.
        std::optional<std::optional<QString>> typed;
        keep(modal->DisplayPromptAsync(QStringLiteral("Name"), QStringLiteral("New name"), QStringLiteral("OK"),
                                       QStringLiteral("Cancel"), QStringLiteral("name"), 5),
             &typed);
        QTRY_VERIFY(findNamed(root, "promptField"));
        clickItem(window, findNamed(root, "promptField"));
        for (char c : QByteArray("Office"))
            QTest::keyClick(window, c);
        clickItem(window, findNamed(root, "alertAccept"));
        QTRY_VERIFY(typed.has_value());
        QCOMPARE(*typed, std::optional<QString>(QStringLiteral("Offic"))); // the field takes 5
        typed.reset();
        keep(modal->DisplayPromptAsync(QStringLiteral("Name"), QStringLiteral("New name")), &typed);
        QTRY_VERIFY(findNamed(root, "alertCancel"));
        clickItem(window, findNamed(root, "alertCancel"));
        QTRY_VERIFY(typed.has_value());
        QVERIFY(!typed->has_value());
        app.PopModalAsync();
        QTRY_VERIFY(findText(window->contentItem(), "testLabel", "Detail"));
        app.SetMainPage(nullptr);
    }

    // Dialogs come one at a time, oldest first, as on the platform the pages were designed for: a
    // second alert neither covers nor rebuilds an open prompt, and Escape answers the dialog instead
    // of going back under it.
    void alertsComeOneAtATime()
    {
        QTemporaryDir dir;
        Kit::MemoryCredentialStore secrets;
        Kit::Application app;
        app.SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath("p.conf")), &secrets);
        bool loaded = false;
        loadApp(&app, &loaded);
        QTRY_VERIFY(loaded);
        auto* nav = new Kit::NavigationPage(new TestPage(QStringLiteral("First")));
        app.SetMainPage(nav);
        auto* second = new TestPage(QStringLiteral("Second"));
        nav->PushAsync(second);
        Kit::ShellWindow shellWindow;
        QQuickWindow* window = shellWindow.Window();
        window->resize(800, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem* root = window->contentItem();
        QTRY_VERIFY(findText(root, "testLabel", "Second"));

        std::optional<std::optional<QString>> typed;
        keep(second->DisplayPromptAsync(QStringLiteral("Name"), QStringLiteral("first dialog")), &typed);
        QTRY_VERIFY(findNamed(root, "promptField"));
        clickItem(window, findNamed(root, "promptField"));
        for (char c : QByteArray("abc"))
            QTest::keyClick(window, c);
        QCOMPARE(findNamed(root, "promptField")->property("text").toString(), QStringLiteral("abc"));

        std::optional<bool> question;
        keep(second->DisplayAlert(QStringLiteral("T"), QStringLiteral("second dialog"), QStringLiteral("Yes"),
                                  QStringLiteral("No")),
             &question);
        QTRY_COMPARE(Kit::Forms::CurrentShell()->Alerts()->Pending().size(), 2);
        QTest::qWait(100);
        QCOMPARE(countNamed(root, "alertMessage"), 1);
        QVERIFY(findText(root, "alertMessage", "first dialog"));
        QCOMPARE(findNamed(root, "promptField")->property("text").toString(), QStringLiteral("abc"));

        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(typed.has_value());
        QVERIFY2(!typed->has_value(), "Escape cancels the prompt");
        QCOMPARE(nav->Depth(), 2); // the page under the dialog stays
        QTRY_VERIFY(findText(root, "alertMessage", "second dialog"));
        QVERIFY(!question.has_value());
        QTest::keyClick(window, Qt::Key_Escape); // an alert without a field: the same
        QTRY_VERIFY(question.has_value());
        QVERIFY(!*question);
        QCOMPARE(nav->Depth(), 2);

        QTRY_COMPARE(countNamed(root, "alertMessage"), 0);
        QTest::keyClick(window, Qt::Key_Escape); // no dialog left: back to the first page
        QTRY_COMPARE(nav->Depth(), 1);
        app.SetMainPage(nullptr);
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication a(argc, argv);
    ShellTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_shell.moc"
