// The set-up pages rendered in a window (offscreen): the router connection page's two entries on
// light gray inside their outlines, the MAC address page's entries 1000 wide where the page has
// the room (its whole width where it has not), and the set-up start page's title centred in the
// bar; and every set-up page in both languages with each of its texts whole inside the window.
// The layouts get their pages without showing them as pages, so that nothing starts (no scan, no
// Wi-Fi). Screenshots: build/screenshots/setup-*.png.
#include "kit/Alerts.h"
#include "kit/Application.h"
#include "kit/CultureInfo.h"
#include "kit/Forms.h"
#include "pages/AddSensorPage.h"
#include "pages/ConnectRouterPage.h"
#include "pages/MacAddressPage.h"
#include "pages/WpsDescriptionPage.h"
#include "pages/WpsInitializeSensor.h"
#include "texts/AppResources.h"
#include "ui/ShellScene.h"
#include "ui/UiTest.h"

#include "VelmoraQmlPlugins.h" // the project's static QML modules

#include <QApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace Velmora;
using Resources::AppResources;
using Mode = CS::QUELM::CONNECTION_MODE;
using UiTest::findNamed;

namespace {

// A page's layout alone in a window of this size.
struct LayoutScene {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> created;
    QQuickItem* root = nullptr;
    bool Load(Kit::Page* page, int width, int height)
    {
        Kit::ShellWindow::Prepare(engine);
        QQmlComponent component(&engine, page->Layout());
        created.reset(component.createWithInitialProperties(
            {{QStringLiteral("page"), QVariant::fromValue<QObject*>(page)}}));
        root = qobject_cast<QQuickItem*>(created.get());
        if (!root) {
            qWarning("%s", qPrintable(component.errorString()));
            return false;
        }
        window.resize(width, height);
        root->setParentItem(window.contentItem());
        root->setSize(window.size());
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    bool Shot(const QString& name)
    {
        QTest::qWait(50);
        return window.grabWindow().save(QStringLiteral(SCREENSHOT_DIR "/setup-") + name +
                                        QStringLiteral(".png"));
    }
};

QColor colorOf(QQuickItem* item)
{
    return item ? item->property("color").value<QColor>() : QColor();
}

} // namespace

class SetupUi : public QObject {
    Q_OBJECT
    Kit::ScriptedAlertPresenter alerts;

private slots:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        UiTest::Warnings::Install();
        Kit::Forms::Init({}, {Kit::ControlKind::BusyIndicator, Kit::ControlKind::ComboBox,
                              Kit::ControlKind::TextInputLayout});
        // The start page's warning is answered here, not drawn over the window.
        Kit::AlertPresenter::Install(&alerts);
    }
    void init() { UiTest::Warnings::Clear(); }
    void cleanup() { QCOMPARE(UiTest::Warnings::All(), QStringList{}); }

    void theRouterPageEntriesAreOnLightGray()
    {
        UiTest::ShellScene app;
        QTRY_VERIFY(app.loaded);
        ConnectRouterPage page(QStringLiteral("001a2b3c4d5e"), QHostAddress(), std::nullopt, QString());
        page.SwitchStealthSsid()->SetIsChecked(true);
        LayoutScene scene;
        QVERIFY(scene.Load(&page, 1024, 720));
        for (const char* layout : {"StealthSsidLayout", "PasswordLayout"}) {
            QQuickItem* input = findNamed(scene.root, QString::fromLatin1(layout));
            QVERIFY2(input, layout);
            QQuickItem* background = findNamed(input, QStringLiteral("textInputFieldBackground"));
            QVERIFY2(background, layout);
            QCOMPARE(colorOf(background), QColor(0xd3, 0xd3, 0xd3));
            // Inside the outline, under the whole field.
            QQuickItem* box = findNamed(input, QStringLiteral("textInputBox"));
            QQuickItem* field = findNamed(input, QStringLiteral("textInputField"));
            QVERIFY(box && field);
            const QRectF inside = background->mapRectToItem(box, background->boundingRect());
            QVERIFY(inside.width() < box->width() && inside.height() < box->height());
            QVERIFY(inside.contains(field->mapRectToItem(box, field->boundingRect()).center()));
            // And so it is drawn: a pixel inside the field, away from its text.
            const QImage image = scene.window.grabWindow();
            const QPointF at = field->mapToScene(QPointF(field->width() - 4, field->height() / 2));
            QCOMPARE(image.pixelColor(at.toPoint()), QColor(0xd3, 0xd3, 0xd3));
        }
        QVERIFY(scene.Shot(QStringLiteral("router")));
    }

    void theMacEntriesAskForAThousand_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("expected"); // -1: the column's width
        QTest::newRow("room enough") << 1100 << 1000;
        QTest::newRow("narrower") << 800 << -1;
    }
    void theMacEntriesAskForAThousand()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, expected);
        UiTest::ShellScene app;
        QTRY_VERIFY(app.loaded);
        MacAddressPage page(Mode::CONNECT_BY_WPS_MODE);
        LayoutScene scene;
        QVERIFY(scene.Load(&page, windowWidth, 900));
        for (const char* name : {"EntryMacAddress", "EntrySensorName"}) {
            QQuickItem* entry = findNamed(scene.root, QString::fromLatin1(name));
            QVERIFY2(entry, name);
            const qreal columnWidth = entry->parentItem()->width();
            QVERIFY2(entry->width() >= (expected < 0 ? columnWidth : expected), name);
            // Never beyond the page.
            QVERIFY2(entry->mapToScene(QPointF(entry->width(), 0)).x() <= windowWidth, name);
        }
        QVERIFY(scene.Shot(QStringLiteral("mac-address-%1").arg(windowWidth)));
    }

    void everyPageShowsItsTextsWhole_data()
    {
        QTest::addColumn<QLocale>("culture");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("page");
        const QStringList pages{QStringLiteral("start"),           QStringLiteral("wps-description"),
                                QStringLiteral("mac-address-wps"), QStringLiteral("mac-address-ap"),
                                QStringLiteral("router"),          QStringLiteral("wps-initialise")};
        for (const auto& [culture, language] :
             {std::pair{QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("en")},
              std::pair{QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("ja")}})
            for (const QString& page : pages)
                QTest::newRow(qPrintable(language + QLatin1Char(' ') + page)) << culture << language << page;
    }
    void everyPageShowsItsTextsWhole()
    {
        QFETCH(QLocale, culture);
        QFETCH(QString, language);
        QFETCH(QString, page);
        Kit::CultureInfo::SetCurrentUICulture(culture); // before the page sets its texts
        UiTest::ShellScene app;
        QTRY_VERIFY(app.loaded);
        std::unique_ptr<Kit::Page> shown;
        if (page == QLatin1String("start"))
            shown = std::make_unique<AddSensorPage>();
        else if (page == QLatin1String("wps-description"))
            shown = std::make_unique<WpsDescriptionPage>();
        else if (page == QLatin1String("mac-address-wps"))
            shown = std::make_unique<MacAddressPage>(Mode::CONNECT_BY_WPS_MODE);
        else if (page == QLatin1String("mac-address-ap"))
            shown = std::make_unique<MacAddressPage>(Mode::CONNECT_BY_AP_MODE);
        else if (page == QLatin1String("router"))
            shown = std::make_unique<ConnectRouterPage>(QStringLiteral("001a2b3c4d5e"), QHostAddress(),
                                                        std::nullopt, QString());
        else {
            auto wps = std::make_unique<WpsInitializeSensor>(QStringLiteral("001a2b3c4d5e"),
                                                             QStringLiteral("Office"));
            wps->message()->SetText(AppResources::STR_WPS_SEARCH_SENSOR());
            shown = std::move(wps);
        }
        LayoutScene scene;
        QVERIFY(scene.Load(shown.get(), 1024, 720));
        QTest::qWait(50); // images and lists settle
        const QList<QQuickItem*> shownTexts = UiTest::texts(scene.root);
        QVERIFY(!shownTexts.isEmpty());
        for (QQuickItem* text : shownTexts) {
            const QString what = text->objectName() + QStringLiteral(": ") + UiTest::textOf(text);
            const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
            QVERIFY2(box.left() >= 0 && box.right() <= scene.window.width() + 0.5, qPrintable(what));
            // Not cut at its own edge: a text that does not wrap or elide is as wide as it needs.
            const qreal padding =
                text->property("leftPadding").toReal() + text->property("rightPadding").toReal();
            QVERIFY2(text->property("contentWidth").toReal() <= text->width() - padding + 1,
                     qPrintable(what));
            if (language == QLatin1String("ja"))
                QVERIFY2(UiTest::missingGlyphs(text) == 0, qPrintable(what));
        }
        // The bottom row's buttons stand level and equally high, as a row's children fill its
        // height; Back's padding holds on every side.
        if (QQuickItem* back = findNamed(scene.root, QStringLiteral("BackButton"))) {
            QCOMPARE(back->property("topPadding").toReal(), back->property("leftPadding").toReal());
            for (QQuickItem* sibling : back->parentItem()->childItems())
                if (sibling != back && sibling->isVisible() && sibling->property("element").isValid()) {
                    QCOMPARE(sibling->y(), back->y());
                    QCOMPARE(sibling->height(), back->height());
                }
        }
        QVERIFY(scene.Shot(page + QLatin1Char('-') + language));
    }

    void theStartPageTitleIsCentredInTheBar()
    {
        UiTest::ShellScene app;
        QTRY_VERIFY(app.loaded);
        app.app.SetMainPage(new Kit::NavigationPage(new AddSensorPage()));
        QQuickWindow* window = app.Show(1024, 720);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem* title = nullptr;
        QTRY_VERIFY((title = UiTest::findText(window->contentItem(), QStringLiteral("navigationTitle"),
                                              AppResources::STR_ADD_SENSOR())));
        QQuickItem* bar = title->parentItem();
        const qreal middle = title->mapToItem(bar, QPointF(0, title->height() / 2)).y();
        QVERIFY2(qAbs(middle - bar->height() / 2) <= 1, qPrintable(QString::number(middle)));
        // Centred across the bar as well.
        const qreal across = title->mapToScene(QPointF(title->width() / 2, 0)).x();
        QVERIFY2(qAbs(across - window->width() / 2.0) <= 40, qPrintable(QString::number(across)));
        // Its warning answered and done with before the scene goes.
        QTRY_VERIFY(alerts.Messages().contains(AppResources::STR_WARNING_SENSOR_SETTING()));
        app.app.SetMainPage(nullptr);
        QTest::qWait(100);
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication a(argc, argv);
    SetupUi t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_setup_ui.moc"
