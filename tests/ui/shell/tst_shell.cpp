// The shell's QML: every file loads without a warning, and the shell renders navigation pages,
// flyout pages, modal pages and alerts (screenshots land in the build folder).
#include "kit/Application.h"
#include "kit/Elements.h"
#include "kit/Forms.h"
#include "ui/UiTest.h"

#include <QApplication>
#include <QDirIterator>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "VelmoraQmlPlugins.h" // the project's static QML modules

using namespace Velmora;

namespace {

using UiTest::clickItem;
using UiTest::countNamed;
using UiTest::findNamed;
using UiTest::findText;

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

// A loaded application with its properties in a folder of its own, and the window that shows it.
struct ShellScene {
    QTemporaryDir dir;
    Kit::MemoryCredentialStore secrets;
    Kit::Application app;
    Kit::ShellWindow shellWindow;
    bool loaded = false;
    ShellScene()
    {
        app.SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath("p.conf")), &secrets);
        loadApp(&app, &loaded);
    }
    QQuickWindow* Show()
    {
        QQuickWindow* window = shellWindow.Window();
        window->resize(800, 600);
        window->show();
        return window;
    }
};

bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 6 && qAbs(a.green() - b.green()) < 6 && qAbs(a.blue() - b.blue()) < 6;
}

} // namespace

class ShellTest : public QObject {
    Q_OBJECT
    QStringList singletons;
private slots:
    void initTestCase()
    {
        UiTest::Warnings::Install();
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        Kit::Forms::Init({}, {Kit::ControlKind::BusyIndicator, Kit::ControlKind::ComboBox,
                              Kit::ControlKind::TextInputLayout, Kit::ControlKind::Chart});
    }
    void init() { UiTest::Warnings::Clear(); }
    void cleanup()
    {
        QVERIFY2(UiTest::Warnings::All().isEmpty(), qPrintable(UiTest::Warnings::All().join('\n')));
    }

    void everyQmlFileCompiles()
    {
        singletons.clear();
        QQmlEngine engine;
        Kit::ShellWindow::Prepare(engine);
        int files = 0;
        QDirIterator it(QStringLiteral(":/qt/qml/Velmora"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // A page layout needs its page: Ui.Layouts loads each one with it.
            if (path.startsWith(QStringLiteral(":/qt/qml/Velmora/pages/")))
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            if (file.readAll().contains("pragma Singleton")) {
                singletons << QFileInfo(path).baseName(); // reached through the module, below
                continue;
            }
            QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + path));
            QVERIFY2(component.isReady(), qPrintable(path + ": " + component.errorString()));
            // Created too: a name the file cannot resolve shows only when its bindings run.
            std::unique_ptr<QObject> created(component.create());
            QVERIFY2(created, qPrintable(path + ": " + component.errorString()));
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
        keep(modal->DisplayPromptAsync(QStringLiteral("Name"), QStringLiteral("New name"),
                                       QStringLiteral("OK"), QStringLiteral("Cancel"), QStringLiteral("name"),
                                       5),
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

        // A second modal page comes and goes; the layout of the first one stays the same item.
        QPointer<QQuickItem> firstLayout = findText(window->contentItem(), "testLabel", "Modal");
        QVERIFY(firstLayout);
        app.PushModalAsync(new TestPage(QStringLiteral("Second modal")));
        QTRY_VERIFY(findText(window->contentItem(), "testLabel", "Second modal"));
        app.PopModalAsync();
        QTRY_VERIFY(!findText(window->contentItem(), "testLabel", "Second modal"));
        QCOMPARE(findText(window->contentItem(), "testLabel", "Modal"), firstLayout.data());

        app.PopModalAsync();
        QTRY_VERIFY(findText(window->contentItem(), "testLabel", "Detail"));
        app.SetMainPage(nullptr);
    }

    // Dialogs come one at a time, oldest first, as on the platform the pages were designed for: a
    // second alert neither covers nor rebuilds an open prompt, and Escape answers the dialog instead
    // of going back under it.
    void alertsComeOneAtATime()
    {
        ShellScene scene;
        QTRY_VERIFY(scene.loaded);
        Kit::Application& app = scene.app;
        auto* nav = new Kit::NavigationPage(new TestPage(QStringLiteral("First")));
        app.SetMainPage(nav);
        auto* second = new TestPage(QStringLiteral("Second"));
        nav->PushAsync(second);
        QQuickWindow* window = scene.Show();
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

    // Activate does not wait for the shell's QML: the window comes (once) when it has compiled on
    // the loader thread, showing the page set meanwhile; asking for the window sooner makes it at
    // once, and the compilation's end then makes no second one.
    void activatedWindowComesOnceCompiled()
    {
        for (const bool askEarly : {false, true}) {
            ShellScene scene;
            QTRY_VERIFY(scene.loaded);
            QSignalSpy created(&scene.shellWindow, &Kit::ShellWindow::Created);
            scene.shellWindow.Preload();
            scene.shellWindow.Activate();
            QVERIFY(!scene.shellWindow.IsCreated());
            scene.app.SetMainPage(new TestPage(QStringLiteral("Meanwhile")));
            if (askEarly) {
                QQuickWindow* window = scene.shellWindow.Window();
                QCOMPARE(created.count(), 1);
                QVERIFY(window->isVisible());
            }
            QTRY_VERIFY(scene.shellWindow.IsCreated());
            QQuickWindow* window = scene.shellWindow.Window();
            QVERIFY(window->isVisible());
            QCOMPARE(created.count(), 1);
            QCOMPARE(created.first().first().value<QQuickWindow*>(), window);
            QTRY_VERIFY(findText(window->contentItem(), "testLabel", "Meanwhile"));
            QTest::qWait(100); // the layouts compiling ahead report in
            QCOMPARE(created.count(), 1);
            QCOMPARE(QGuiApplication::topLevelWindows().count(window), 1);
            scene.app.SetMainPage(nullptr);
        }
    }

    // A window that opens on the flyout shell shows the menu closed from the first frame on, not
    // sliding shut over the detail.
    void flyoutStartsClosed()
    {
        ShellScene scene;
        QTRY_VERIFY(scene.loaded);
        Kit::Application& app = scene.app;
        auto* flyout = new Kit::FlyoutPage(&app); // kept by the application, as its shell is
        flyout->SetFlyout(new TestPage(QStringLiteral("Menu")));
        flyout->SetDetail(new Kit::NavigationPage(new TestPage(QStringLiteral("Detail"))));
        app.SetMainPage(flyout);
        QQuickWindow* window = scene.Show();
        QQuickItem* root = window->contentItem();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300) {
            QVERIFY2(
                !findNamed(root, "flyoutPanel"),
                qPrintable(QStringLiteral("the menu shows %1 ms after the shell came").arg(clock.elapsed())));
            QTest::qWait(10);
        }
        QVERIFY(findText(root, "testLabel", "Detail"));
        // Set-up pages replace the shell and hand back to it: each kind of page takes the window.
        app.SetMainPage(new TestPage(QStringLiteral("Setup")));
        QTRY_VERIFY(findText(root, "testLabel", "Setup"));
        app.SetMainPage(new Kit::NavigationPage(new TestPage(QStringLiteral("Nav"))));
        QTRY_VERIFY(findText(root, "testLabel", "Nav"));
        app.SetMainPage(flyout);
        QTRY_VERIFY(findText(root, "testLabel", "Detail"));
        flyout->SetIsPresented(true);
        QTRY_VERIFY(findNamed(root, "flyoutPanel"));
        QTRY_COMPARE(findNamed(root, "flyoutPanel")->x(), 0.0);
        flyout->SetIsPresented(false);
        QTRY_VERIFY(!findNamed(root, "flyoutPanel"));
        app.SetMainPage(nullptr);
    }

    // The settings pages' title view: a centred bold label moved left by a negative margin. It is
    // centred over the bar and never drawn over the menu or back button.
    void titleViewStaysClearOfTheBarButtons()
    {
        ShellScene scene;
        QTRY_VERIFY(scene.loaded);
        Kit::Application& app = scene.app;
        auto* flyout = new Kit::FlyoutPage();
        flyout->SetFlyout(new TestPage(QStringLiteral("Menu")));
        auto* detail = new Kit::NavigationPage(new TestPage(QStringLiteral("Root")));
        flyout->SetDetail(detail);
        app.SetMainPage(flyout);
        auto* settings = new TestPage(QStringLiteral("Body"));
        Kit::Label title(QStringLiteral("PageTitle"));
        title.SetText(QStringLiteral("Settings"));
        title.SetIsBold(true);
        title.SetFontSize(QStringLiteral("Medium"));
        title.SetHorizontalTextAlignment(QStringLiteral("Center"));
        title.SetMargin(-70, 0, 0, 0);
        settings->SetTitleView(&title);
        detail->PushAsync(settings);

        QQuickWindow* window = scene.Show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem* root = window->contentItem();
        QTRY_VERIFY(findText(root, "testLabel", "Body"));
        QQuickItem* text = findText(root, "navigationTitle", "Settings");
        QVERIFY(text);
        QVERIFY(text->property("font").value<QFont>().bold());
        // Where the glyphs are drawn inside the text item, by its alignment.
        const qreal drawn = text->property("contentWidth").toReal();
        const int align = text->property("effectiveHorizontalAlignment").toInt();
        const qreal offset = align == Qt::AlignHCenter ? (text->width() - drawn) / 2
                             : align == Qt::AlignRight ? text->width() - drawn
                                                       : 0;
        const qreal left = text->mapToScene(QPointF(offset, 0)).x();
        const qreal centre = left + drawn / 2;
        for (const char* button : {"menuButton", "backButton"}) {
            QQuickItem* b = findNamed(root, button);
            QVERIFY(b);
            const qreal right = b->mapToScene(QPointF(b->width(), 0)).x();
            QVERIFY2(left >= right,
                     qPrintable(QStringLiteral("the title starts at %1, over the %2 ending at %3")
                                    .arg(left)
                                    .arg(button)
                                    .arg(right)));
        }
        QVERIFY2(qAbs(centre - window->width() / 2.0) < 40, qPrintable(QString::number(centre)));
        window->grabWindow().save(QStringLiteral(SCREENSHOT_DIR "/titleview.png"));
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
