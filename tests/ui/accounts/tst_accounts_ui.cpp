// The password reset, account, settings menu and licence pages in a real (offscreen) window, in
// English and Japanese and in the light and dark themes: every text of the layouts shows by
// objectName, a click on a settings row opens its page, typing reaches the password fields, the
// account page's overlay covers it, a click on a licence link opens its address through the
// kit's launcher, and every library the window loaded is on the licence list. Screenshots:
// build/screenshots/accounts-*.png.
#include "LicenseList.h"
#include "RecordingNetwork.h"

#include "kit/CultureInfo.h"
#include "kit/Essentials.h"
#include "pages/AccountSettingPage.h"
#include "pages/AppSettingPage.h"
#include "pages/OpenSourceLicense.h"
#include "pages/SetNewPasswordFromForgotPage.h"
#include "services/AWSHelper.h"
#include "services/Tokens.h"
#include "texts/AppResources.h"
#include "ui/ShellScene.h"
#include "ui/UiTest.h"

#include "VelmoraQmlPlugins.h" // the project's static QML modules

#include <QApplication>
#include <QPointer>
#include <QtTest>

using namespace Velmora;
using Resources::AppResources;
using UiTest::findNamed;

using UiTest::textOf;
namespace {

QString lines(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

class AccountsUi : public QObject {
    Q_OBJECT
    Kit::ScriptedAlertPresenter alerts;
    std::unique_ptr<UiTest::ShellScene> scene;
    QQuickWindow* window = nullptr;
    QList<QUrl> opened;

    QQuickItem* root() const { return window->contentItem(); }
    QQuickItem* named(const QString& name) const { return findNamed(root(), name); }
    // Shows `page` as the root of a navigation page (the detail of the shell), in a new scene.
    void Show(Kit::Page* page, bool dark)
    {
        scene.reset();
        scene = std::make_unique<UiTest::ShellScene>();
        QTRY_VERIFY(scene->loaded);
        scene->app.SetUserAppTheme(dark ? Kit::AppTheme::Dark : Kit::AppTheme::Light);
        auto* nav = new Kit::NavigationPage(page);
        nav->SetBarBackgroundColor(QColor(21, 19, 60));
        scene->app.SetMainPage(nav);
        window = scene->Show(720, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    QImage Shot(const QString& name) const
    {
        QImage shot = window->grabWindow();
        shot.save(QStringLiteral(SCREENSHOT_DIR "/accounts-") + name + QStringLiteral(".png"));
        return shot;
    }

private slots:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        UiTest::Warnings::Install();
        Kit::Forms::Init({}, {Kit::ControlKind::BusyIndicator, Kit::ControlKind::ComboBox,
                              Kit::ControlKind::TextInputLayout, Kit::ControlKind::Chart});
        Kit::AlertPresenter::Install(&alerts);
        Kit::Launcher::SetHandler([this](const QUrl& url) {
            opened << url;
            return true;
        });
        // The signed-in account whose address the account page shows.
        auto tokens = std::make_shared<CS::Tokens>();
        tokens->set_id_token(Testing::MakeToken({{"email", "mary@example.com"}}));
        CS::AWSHelper::SetTokens(tokens);
    }
    void cleanupTestCase()
    {
        scene.reset();
        CS::AWSHelper::SetTokens(nullptr);
        Kit::Launcher::SetHandler(nullptr);
    }
    void init()
    {
        UiTest::Warnings::Clear();
        opened.clear();
    }
    void cleanup()
    {
        Kit::CultureInfo::SetCurrentUICulture(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(UiTest::Warnings::All(), QStringList{});
    }

    void pages_data() { UiTest::languageAndThemeRows(); }

    void resetPage_data() { pages_data(); }
    void resetPage()
    {
        QFETCH(QLocale, culture);
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Kit::CultureInfo::SetCurrentUICulture(culture);
        auto* page = new SetNewPasswordFromForgotPage(QStringLiteral("mary@example.com"), {});
        Show(page, dark);
        QTRY_VERIFY(named("CheckCodeButton"));
        QVERIFY(!named("navigationBar"));
        QCOMPARE(textOf(named("descriptionLabel")), lines(AppResources::STR_2FA_CODE_DESCRIPTION()));
        UiTest::verifyCentredLines(named("descriptionLabel"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(textOf(named("mailAddressCaption")), AppResources::STR_MAILADDRESS());
        QCOMPARE(textOf(named("MailAddressText")), QStringLiteral("mary@example.com"));
        QCOMPARE(textOf(findNamed(named("PasswordText"), "textInputHint")), AppResources::STR_NEW_PASSWORD());
        QCOMPARE(textOf(findNamed(named("PasswordText"), "textInputHelper")),
                 AppResources::STR_PASSWORD_HINT());
        QCOMPARE(textOf(findNamed(named("ConfirmCodeText"), "textInputHint")), AppResources::STR_2FA_CODE());
        QCOMPARE(textOf(named("CheckCodeButton")), QStringLiteral("OK"));
        QCOMPARE(textOf(named("ReSendCodeLink")), AppResources::STR_RESEND_2FA_CODE());
        QVERIFY(named("ReSendCodeLink")->property("font").value<QFont>().underline());
        // The code field takes at most six characters from the keyboard.
        UiTest::clickItem(window, findNamed(named("ConfirmCodeText"), "textInputField"));
        UiTest::typeText(window, QStringLiteral("1234567"));
        QTRY_COMPARE(page->ConfirmCodeText()->Text(), QStringLiteral("123456"));
        // The texts stand out from the page in both themes.
        const QImage shot = Shot(QStringLiteral("reset-") + UiTest::languageAndTheme(language, dark));
        QCOMPARE(shot.pixelColor(3, 3), dark ? QColor(Qt::black) : QColor(Qt::white));
        QCOMPARE(named("descriptionLabel")->property("color").value<QColor>(),
                 dark ? QColor(Qt::white) : QColor(Qt::black));
    }

    void accountPage_data() { pages_data(); }
    void accountPage()
    {
        QFETCH(QLocale, culture);
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Kit::CultureInfo::SetCurrentUICulture(culture);
        auto* page = new AccountSettingPage();
        Show(page, dark);
        QTRY_VERIFY(named("DeleteUserButton"));
        QCOMPARE(textOf(named("navigationTitle")), AppResources::STR_ACCOUNT_SETTINGS());
        QCOMPARE(textOf(named("LabelMailAddress")), AppResources::STR_MAILADDRESS() + ": mary@example.com");
        QCOMPARE(textOf(findNamed(named("CurrentPasswordEntry"), "textInputHint")),
                 AppResources::STR_CURRENT_PASSWORD());
        QCOMPARE(textOf(findNamed(named("NewPasswordEntry"), "textInputHint")),
                 AppResources::STR_NEW_PASSWORD());
        QCOMPARE(textOf(findNamed(named("NewPasswordConfirmEntry"), "textInputHint")),
                 AppResources::STR_PASSWORD_REENTER());
        QVERIFY(!findNamed(named("NewPasswordConfirmEntry"), "textInputHelper"));
        // The current password's text stands 20 further in than the new ones', in the same box.
        const auto fieldX = [this](const char* layout) {
            return findNamed(named(QString::fromLatin1(layout)), QStringLiteral("textInputField"))
                ->mapToScene({0, 0})
                .x();
        };
        QCOMPARE(fieldX("CurrentPasswordEntry"), fieldX("NewPasswordEntry") + 20);
        QCOMPARE(fieldX("NewPasswordConfirmEntry"), fieldX("NewPasswordEntry"));
        QCOMPARE(textOf(named("SaveUserButton")), AppResources::STR_SAVE());
        QCOMPARE(textOf(named("LogoutButton")), AppResources::STR_LOGOUT());
        QCOMPARE(textOf(named("DeleteUserButton")), AppResources::STR_DELETE_ACCOUNT());
        // The two buttons sit at the bottom, the delete button last.
        QQuickItem* logout = named("LogoutButton");
        QQuickItem* remove = named("DeleteUserButton");
        QVERIFY(remove->mapToScene({0, 0}).y() > logout->mapToScene({0, 0}).y());
        QVERIFY(remove->mapToScene({0, remove->height()}).y() > window->height() - 40);
        // Typing reaches the password fields.
        UiTest::clickItem(window, findNamed(named("CurrentPasswordEntry"), "textInputField"));
        UiTest::typeText(window, QStringLiteral("Passw0rd"));
        QTRY_COMPARE(page->CurrentPasswordEntry()->Text(), QStringLiteral("Passw0rd"));
        Shot(QStringLiteral("account-") + UiTest::languageAndTheme(language, dark));

        // The overlay covers the page and takes the clicks meant for the buttons.
        page->StartIndicator();
        QTRY_VERIFY(named("busyScreen"));
        int clicks = 0;
        connect(page->LogoutButton(), &Kit::Button::Clicked, [&clicks] { ++clicks; });
        UiTest::clickItem(window, logout);
        QTest::qWait(30);
        QCOMPARE(clicks, 0);
        if (language == QLatin1String("en") && !dark)
            Shot(QStringLiteral("account-busy"));
        page->StopIndicator();
        QTRY_VERIFY(!named("busyScreen"));
    }

    void settingsMenu_data() { pages_data(); }
    void settingsMenu()
    {
        QFETCH(QLocale, culture);
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Kit::CultureInfo::SetCurrentUICulture(culture);
        auto* menu = new AppSettingPage();
        Show(menu, dark);
        QTRY_VERIFY(named("settingRow7"));
        QCOMPARE(textOf(named("navigationTitle")), AppResources::STR_SETTING());
        const QList<QQuickItem*> titles = UiTest::findAllNamed(root(), "settingCellTitle");
        const QList<QQuickItem*> descriptions = UiTest::findAllNamed(root(), "settingCellDescription");
        QCOMPARE(titles.size(), 8);
        QCOMPARE(descriptions.size(), 7); // the licence row has none
        QCOMPARE(textOf(titles.first()), AppResources::STR_SAVE_CSV());
        QCOMPARE(textOf(titles.last()), AppResources::STR_APP_LICENSES());
        QCOMPARE(textOf(descriptions.at(6)), Kit::AppInfo::VersionString());
        QCOMPARE(UiTest::countNamed(root(), "settingAreaTitle"), 0);
        // The list stays white (the version row too) with black titles in both themes.
        const QImage shot = Shot(QStringLiteral("menu-") + UiTest::languageAndTheme(language, dark));
        QQuickItem* version = named("settingRow6");
        const QPoint inVersion = version->mapToScene({version->width() - 5, 5}).toPoint();
        QCOMPARE(shot.pixelColor(inVersion), QColor(Qt::white));
        QCOMPARE(titles.first()->property("color").value<QColor>(), QColor(Qt::black));

        // A click on the licence row opens the licence page on the stack; back returns.
        UiTest::clickItem(window, named("settingRow7"));
        QTRY_VERIFY(named("LicenseList"));
        QCOMPARE(textOf(named("navigationTitle")), AppResources::STR_APP_LICENSES());
        QTRY_COMPARE(menu->appSettingList()->SelectedItemIndex(), -1);
        UiTest::clickItem(window, named("backButton"));
        QTRY_VERIFY(named("settingRow7"));
    }

    void licencePage_data() { pages_data(); }
    void licencePage()
    {
        QFETCH(QLocale, culture);
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Kit::CultureInfo::SetCurrentUICulture(culture);
        auto* page = new OpenSourceLicense();
        Show(page, dark);
        QTRY_VERIFY(named("LicenseList"));
        QCOMPARE(textOf(named("navigationTitle")), AppResources::STR_APP_LICENSES());
        QCOMPARE(textOf(named("HeadingLabel")), QStringLiteral("Open Source License"));
        // Every library under its licence, the licence as a link.
        QStringList shown;
        for (QQuickItem* item : UiTest::findAllNamed(named("LicenseList"), "licenseLibrary"))
            shown << textOf(item);
        for (QQuickItem* item : UiTest::findAllNamed(named("LicenseList"), "licenseLink"))
            shown << textOf(item);
        QStringList expected;
        for (const auto& group : OpenSourceLicense::Groups())
            expected << group.Libraries << group.License;
        shown.sort();
        expected.sort();
        QCOMPARE(shown, expected);
        const QList<QQuickItem*> links = UiTest::findAllNamed(named("LicenseList"), "licenseLink");
        QCOMPARE(links.size(), OpenSourceLicense::Groups().size());
        for (QQuickItem* link : links) {
            QCOMPARE(link->property("color").value<QColor>(), QColor(Qt::blue));
            QVERIFY(link->property("font").value<QFont>().underline());
        }
        // A licence sits right under its last library, and a blank line above the next group.
        QQuickItem* firstLink = links.first();
        QQuickItem* lastLibrary = UiTest::findText(named("LicenseList"), "licenseLibrary",
                                                   OpenSourceLicense::Groups().first().Libraries.last());
        QQuickItem* nextLibrary = UiTest::findText(named("LicenseList"), "licenseLibrary",
                                                   OpenSourceLicense::Groups().at(1).Libraries.first());
        QVERIFY(lastLibrary && nextLibrary);
        const qreal lineHeight = lastLibrary->height();
        QCOMPARE(firstLink->mapToScene({0, 0}).y(), lastLibrary->mapToScene({0, lineHeight}).y());
        QVERIFY(nextLibrary->mapToScene({0, 0}).y() >=
                firstLink->mapToScene({0, 0}).y() + 2 * lineHeight - 1);

        const QColor text = dark ? QColor(Qt::white) : QColor(Qt::black);
        QCOMPARE(named("HeadingLabel")->property("color").value<QColor>(), text);
        // The bar is dark in both themes: its title is white in both.
        QCOMPARE(named("navigationTitle")->property("color").value<QColor>(), QColor(Qt::white));
        QCOMPARE(lastLibrary->property("color").value<QColor>(), text);
        const QImage shot = Shot(QStringLiteral("licences-") + UiTest::languageAndTheme(language, dark));
        QCOMPARE(shot.pixelColor(3, window->height() - 3), dark ? QColor(Qt::black) : QColor(Qt::white));

        // A click on a licence link opens its address, on every click; a library name is no link.
        UiTest::clickItem(window, lastLibrary);
        QTest::qWait(20);
        QCOMPARE(opened, QList<QUrl>{});
        UiTest::clickItem(window, firstLink);
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.first(), QUrl(OpenSourceLicense::Groups().first().Address));
        UiTest::clickItem(window, firstLink);
        QTRY_COMPARE(opened.size(), 2);
        QCOMPARE(opened.at(1), opened.first());
        UiTest::clickItem(window, links.last());
        QTRY_COMPARE(opened.size(), 3);
        QCOMPARE(opened.last(), QUrl(OpenSourceLicense::Groups().last().Address));
        QCOMPARE(qobject_cast<Kit::NavigationPage*>(scene->app.MainPage())->Depth(), 1);
    }

    // What the window loaded to show these pages is on the licence list.
    void loadedLibrariesAreListed()
    {
        const Testing::LicenseList list(QStringLiteral(SOURCE_DIR "/cmake/licenses.json"));
        const QStringList loaded = Testing::LicenseList::LoadedLibraries();
        QVERIFY2(!loaded.filter(QRegularExpression(QStringLiteral("^libQt6Quick\\.so"))).isEmpty(),
                 qPrintable(loaded.join(' ')));
        QCOMPARE(list.Unlisted(loaded), QStringList{});
    }
};

QTEST_MAIN(AccountsUi)
#include "tst_accounts_ui.moc"
