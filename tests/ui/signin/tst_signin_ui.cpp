// The sign-in page rendered in a window (offscreen), in English and in Japanese: every text of
// the layout shows by objectName, the stored form fills the outlined fields with their hints
// always floated, the icon loads, Japanese texts have real glyphs, and the busy overlay covers
// the page. Screenshots: build/screenshots/signin-*.png.
#include "kit/Application.h"
#include "kit/CultureInfo.h"
#include "kit/Forms.h"
#include "pages/SignUpPage.h"
#include "services/Uty.h"
#include "texts/AppResources.h"
#include "ui/UiTest.h"

#include "VelmoraQmlPlugins.h" // the project's static QML modules

#include <QApplication>
#include <QFontDatabase>
#include <QQuickItem>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtTest>

using namespace Velmora;
using Resources::AppResources;
using UiTest::findAllNamed;
using UiTest::findNamed;

using UiTest::missingGlyphs;
using UiTest::textOf;
namespace {

QCoro::Task<> loadApp(Kit::Application* app, bool* loaded)
{
    co_await Kit::Forms::LoadApplication(app);
    *loaded = true;
}

// The sign-in page of a loaded application, shown in a window of its own.
struct Scene {
    QTemporaryDir dir;
    Kit::MemoryCredentialStore secrets;
    Kit::Application app;
    Kit::ShellWindow shellWindow;
    SignUpPage* page = nullptr;
    QQuickWindow* window = nullptr;
    Scene()
    {
        app.SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath("p.conf")), &secrets);
        bool loaded = false;
        loadApp(&app, &loaded);
        QTRY_VERIFY(loaded);
        CS::Uty::StoreParam(QStringLiteral("UserMailAddress"), QStringLiteral("mary@example.com"));
        CS::Uty::StoreParam(QStringLiteral("UserPassword"), QStringLiteral("Secret123"));
        page = new SignUpPage(false);
        app.SetMainPage(new Kit::NavigationPage(page));
        window = shellWindow.Window();
        window->resize(720, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(named("LoginButton"));
    }
    ~Scene() { app.SetMainPage(nullptr); }
    QQuickItem* root() const { return window->contentItem(); }
    QQuickItem* named(const QString& name) const { return findNamed(root(), name); }
    QImage Shot(const QString& name) const
    {
        QImage shot = window->grabWindow();
        shot.save(QStringLiteral(SCREENSHOT_DIR "/signin-") + name + QStringLiteral(".png"));
        return shot;
    }
};

} // namespace

class SignInUi : public QObject {
    Q_OBJECT
    Kit::ScriptedAlertPresenter alerts;

private slots:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        UiTest::Warnings::Install();
        Kit::Forms::Init({}, {Kit::ControlKind::BusyIndicator, Kit::ControlKind::ComboBox,
                              Kit::ControlKind::TextInputLayout, Kit::ControlKind::Chart});
        // After the kit's own presenter: no dialog of this test stays in the window.
        Kit::AlertPresenter::Install(&alerts);
    }
    void init() { UiTest::Warnings::Clear(); }
    void cleanup()
    {
        Kit::CultureInfo::SetCurrentUICulture(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(UiTest::Warnings::All(), QStringList{});
    }

    void everyTextShows_data()
    {
        QTest::addColumn<QLocale>("culture");
        QTest::addColumn<QString>("name");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "en";
        QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan) << "ja";
    }
    void everyTextShows()
    {
        QFETCH(QLocale, culture);
        QFETCH(QString, name);
        Kit::CultureInfo::SetCurrentUICulture(culture);
        Scene s;
        QVERIFY(!s.named("navigationBar")); // the page hides the bar
        QCOMPARE(textOf(s.named("titleLabel")), AppResources::STR_USER_REGISTRATION_TITLE());
        QCOMPARE(textOf(s.named("noteLabel")), AppResources::STR_USER_REGISTRATION_NOTE().replace(
                                                   QStringLiteral("\r\n"), QStringLiteral("\n")));
        UiTest::verifyCentredLines(s.named("noteLabel"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(textOf(s.named("passwordNoteLabel")), AppResources::STR_PASSWORD_NOTE());
        QCOMPARE(textOf(s.named("LoginButton")), AppResources::STR_LOGIN());
        QCOMPARE(textOf(s.named("RegisterButton")), AppResources::STR_USER_REGISTRATION_BUTTON());
        QCOMPARE(textOf(s.named("ForgotPasswordLink")), AppResources::STR_FORGOT_PASSWORD());
        QVERIFY(s.named("ForgotPasswordLink")->property("font").value<QFont>().underline());

        // The outlined fields: hints floated on the outline although the fields have text,
        // the stored form in them, the password hidden behind its toggle.
        QQuickItem* email = s.named("InputEmail");
        QQuickItem* password = s.named("InputPassword");
        QCOMPARE(textOf(findNamed(email, "textInputHint")), AppResources::STR_MAILADDRESS());
        QCOMPARE(textOf(findNamed(password, "textInputHint")), AppResources::STR_PASSWORD());
        QCOMPARE(textOf(findNamed(password, "textInputHelper")), AppResources::STR_PASSWORD_HINT());
        for (QQuickItem* field : {email, password}) {
            QQuickItem* hint = findNamed(field, "textInputHint");
            QQuickItem* box = findNamed(field, "textInputBox");
            QVERIFY2(hint->mapToScene({0, hint->height() / 2}).y() <= box->mapToScene({0, 0}).y() + 1,
                     "the hint sits on the outline");
        }
        QCOMPARE(textOf(findNamed(email, "textInputField")), QStringLiteral("mary@example.com"));
        QQuickItem* secret = findNamed(password, "textInputField");
        QCOMPARE(textOf(secret), QStringLiteral("Secret123"));
        QVERIFY(secret->property("displayText").toString() != QStringLiteral("Secret123"));
        QVERIFY(!findNamed(email, "passwordToggle"));
        UiTest::clickItem(s.window, findNamed(password, "passwordToggle"));
        QTRY_COMPARE(secret->property("displayText").toString(), QStringLiteral("Secret123"));
        UiTest::clickItem(s.window, findNamed(password, "passwordToggle"));

        QQuickItem* icon = s.named("appIcon");
        QCOMPARE(icon->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(icon->width(), 128.0);

        // Japanese texts are drawn with glyphs of a font that has them.
        if (name == QLatin1String("ja")) {
            QVERIFY2(!QFontDatabase::families(QFontDatabase::Japanese).isEmpty(),
                     "a font with Japanese glyphs");
            for (const char* label : {"titleLabel", "noteLabel", "passwordNoteLabel", "ForgotPasswordLink"})
                QCOMPARE(missingGlyphs(s.named(label)), 0);
        }
        // Every control lies inside the window's width.
        for (const char* control : {"InputEmail", "InputPassword", "LoginButton", "RegisterButton"}) {
            QQuickItem* item = s.named(control);
            const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(r.left() >= 0 && r.right() <= s.window->width(), control);
        }
        s.Shot(name);
    }

    // While an operation runs, the gray box covers the page with the indicator in its middle and
    // takes the clicks meant for the buttons.
    void busyOverlayCoversThePage()
    {
        Scene s;
        s.page->StartIndicator();
        QQuickItem* screen = nullptr;
        QTRY_VERIFY((screen = s.named("busyScreen")));
        QQuickItem* spinner = s.named("busyIndicator");
        QVERIFY(spinner);
        QCOMPARE(screen->width(), qreal(s.window->width()));
        QCOMPARE(screen->height(), qreal(s.window->height()));
        const QPointF centre = spinner->mapToScene({spinner->width() / 2, spinner->height() / 2});
        QVERIFY(qAbs(centre.x() - s.window->width() / 2.0) < 2);
        QVERIFY(qAbs(centre.y() - s.window->height() / 2.0) < 2);
        const QImage shot = s.Shot("busy");
        const QColor dimmed = shot.pixelColor(5, 5); // white page under gray at 0.8
        QVERIFY(qAbs(dimmed.red() - 153) <= 3 && qAbs(dimmed.green() - 153) <= 3);

        int clicks = 0;
        connect(s.page->LoginButton(), &Kit::Button::Clicked, [&clicks] { ++clicks; });
        UiTest::clickItem(s.window, s.named("LoginButton"));
        QTest::qWait(50);
        QCOMPARE(clicks, 0);

        s.page->StopIndicator();
        QTRY_VERIFY(!s.named("busyScreen"));
        QVERIFY(!s.named("busyIndicator"));
        // Without an address the click ends at the form check (nothing goes out).
        s.page->InputEmail()->SetText(QString());
        UiTest::clickItem(s.window, s.named("LoginButton"));
        QTRY_COMPARE(clicks, 1);
        QTRY_COMPARE(alerts.Messages(), QStringList{AppResources::STR_INVALID_EMAIL()});
    }
};

QTEST_MAIN(SignInUi)
#include "tst_signin_ui.moc"
