// The kit's controls in a real window (offscreen), driven by mouse and key events and by the
// page's element objects: the tapped label, the model-fed lists, the outlined text input
// layouts, the mini charts, texts in the language of the moment, theme colours, images by their
// design path and the busy overlay. Screenshots land in the build folder.
#include "SamplePages.h"
#include "kit/Application.h"
#include "kit/CultureInfo.h"
#include "kit/Forms.h"
#include "texts/AppResources.h"
#include "ui/UiTest.h"

#include "VelmoraQmlPlugins.h" // the project's static QML modules

#include <QAbstractAxis>
#include <QApplication>
#include <QFontDatabase>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXYSeries>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Velmora_KitSamplesPlugin)

using namespace Velmora;
using KitSamples::KitSamplePage;
using UiTest::clickItem;
using UiTest::findAllNamed;
using UiTest::findNamed;
using UiTest::findText;

namespace {

QCoro::Task<> loadApp(Kit::Application* app, bool* loaded)
{
    co_await Kit::Forms::LoadApplication(app);
    *loaded = true;
}

const QDateTime End(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);

// The stand-in page shown by a loaded application in a window of its own.
struct Scene {
    QTemporaryDir dir;
    Kit::MemoryCredentialStore secrets;
    Kit::Application app;
    Kit::ShellWindow shellWindow;
    KitSamplePage* page = new KitSamplePage();
    QQuickWindow* window = nullptr;
    explicit Scene(int cells = 3)
    {
        app.SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath("p.conf")), &secrets);
        bool loaded = false;
        loadApp(&app, &loaded);
        QTRY_VERIFY(loaded);
        page->Fill(cells, End);
        app.SetMainPage(page);
        window = shellWindow.Window();
        window->resize(900, 640);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(findNamed(root(), "cellList"));
    }
    ~Scene() { app.SetMainPage(nullptr); }
    QQuickItem* root() const { return window->contentItem(); }
    QQuickItem* named(const QString& name) const { return findNamed(root(), name); }
    QImage Shot(const QString& name) const
    {
        QImage shot = window->grabWindow();
        shot.save(QStringLiteral(SCREENSHOT_DIR "/kit-") + name + QStringLiteral(".png"));
        return shot;
    }
};

QStringList texts(const QList<QQuickItem*>& items)
{
    QStringList list;
    for (QQuickItem* i : items)
        list << i->property("text").toString();
    return list;
}

QQuickItem* child(QQuickItem* parent, const QString& name)
{
    return findNamed(parent, name);
}

// The chart's series (the LineSeries inside the LineChart control).
QXYSeries* seriesOf(QQuickItem* chart)
{
    QAbstractSeries* series = nullptr;
    if (!chart ||
        !QMetaObject::invokeMethod(chart, "series", Q_RETURN_ARG(QAbstractSeries*, series), Q_ARG(int, 0)))
        return nullptr;
    return qobject_cast<QXYSeries*>(series);
}

// Pixels of the item's rectangle in a shot that are dark (the black line on a light chart).
int darkPixels(const QImage& shot, QQuickItem* item)
{
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    int n = 0;
    for (int y = int(r.top()) + 1; y < int(r.bottom()) - 1; ++y)
        for (int x = int(r.left()) + 1; x < int(r.right()) - 1; ++x)
            if (shot.pixelColor(x, y).lightness() < 100)
                ++n;
    return n;
}

QColor pixelAt(const QImage& shot, QQuickItem* item, qreal x, qreal y)
{
    return shot.pixelColor(item->mapToScene(QPointF(x, y)).toPoint());
}

bool near(QColor a, QColor b, int tolerance = 8)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class ControlsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        UiTest::Warnings::Install();
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        Kit::Forms::Init({}, {Kit::ControlKind::BusyIndicator, Kit::ControlKind::ComboBox,
                              Kit::ControlKind::TextInputLayout, Kit::ControlKind::Chart});
        Kit::CultureInfo::SetCurrentUICulture(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void init() { UiTest::Warnings::Clear(); }
    void cleanup()
    {
        Kit::CultureInfo::SetCurrentUICulture(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY2(UiTest::Warnings::All().isEmpty(), qPrintable(UiTest::Warnings::All().join('\n')));
    }

    // The forgotten-password link: a click on the label is the element's Tapped event.
    void labelClickIsATap()
    {
        Scene scene;
        QSignalSpy tapped(scene.page->forgotPassword(), &Kit::Label::Tapped);
        QQuickItem* link = scene.named("forgotPasswordLink");
        QVERIFY(link);
        QCOMPARE(link->property("text").toString(), QStringLiteral("Forgot your password?"));
        QVERIFY(link->property("font").value<QFont>().underline());
        clickItem(scene.window, link);
        QTRY_COMPARE(tapped.count(), 1);
        scene.page->forgotPassword()->SetIsEnabled(false);
        QTest::qWait(20);
        clickItem(scene.window, link);
        QTest::qWait(50);
        QCOMPARE(tapped.count(), 1);
    }

    // Rows are objects whose properties the row template binds; ItemsSource to null and back to
    // the (changed) list shows the new rows; a click selects.
    void listRowsFollowTheirObjectsAndSelect()
    {
        Scene scene;
        QQuickItem* menu = scene.named("menuList");
        QTRY_COMPARE(texts(findAllNamed(menu, "menuRowTitle")),
                     (QStringList{"Sensors", "Add sensor", "Settings"}));

        const QList<KitSamples::SampleRow*> rows = scene.page->Rows();
        rows[1]->SetTitle(QStringLiteral("Add a sensor"));
        QTRY_COMPARE(texts(findAllNamed(menu, "menuRowTitle")).at(1), QStringLiteral("Add a sensor"));

        Kit::ListView* list = scene.page->listView();
        list->SetItemsSource(nullptr);
        QTRY_COMPARE(findAllNamed(menu, "menuRow").size(), 0);
        list->SetItemsSource(QList<KitSamples::SampleRow*>{rows[2], rows[0]});
        QTRY_COMPARE(texts(findAllNamed(menu, "menuRowTitle")), (QStringList{"Settings", "Sensors"}));

        QSignalSpy selected(list, &Kit::ListView::ItemSelected);
        clickItem(scene.window, findAllNamed(menu, "menuRow").at(1));
        QTRY_COMPARE(selected.count(), 1);
        QCOMPARE(selected.first().at(0).value<QObject*>(), rows[0]);
        QCOMPARE(selected.first().at(1).toInt(), 1);
        QCOMPARE(list->SelectedItemIndex(), 1);
        QCOMPARE(menu->property("currentIndex").toInt(), 1);
    }

    // The overview's arrangement: cells side by side, scrolling horizontally, the scroll bar
    // always shown; the rows rebuilt on every read replace the old ones without a warning.
    void horizontalCellsKeepTheirScrollBar_data()
    {
        QTest::addColumn<int>("cells");
        QTest::addColumn<bool>("overflows");
        QTest::newRow("more than fit") << 10 << true;
        QTest::newRow("all fit") << 2 << false;
    }

    void horizontalCellsKeepTheirScrollBar()
    {
        QFETCH(int, cells);
        QFETCH(bool, overflows);
        Scene scene(cells);
        QQuickItem* list = scene.named("cellList");
        QTRY_VERIFY(list->property("contentWidth").toReal() > 0);
        QCOMPARE(list->property("contentWidth").toReal() > list->width(), overflows);
        QQuickItem* bar = findNamed(list, "horizontalScrollBar");
        QVERIFY2(bar, "the horizontal scroll bar is shown");
        QCOMPARE(bar->property("policy").toInt(), 2); // ScrollBar.AlwaysOn
        QVERIFY(bar->height() > 0);
        auto* handle = bar->property("contentItem").value<QQuickItem*>();
        QVERIFY(handle && handle->opacity() > 0);
        QCOMPARE(bar->property("size").toReal() < 1.0, overflows);
        QVERIFY(!findNamed(list, "verticalScrollBar") ||
                findNamed(list, "verticalScrollBar")->property("policy").toInt() == 1);

        // The second cell is offline: light gray, with its mark; its chart area is empty.
        const QList<QQuickItem*> shown = findAllNamed(list, "cell");
        QVERIFY(shown.size() >= 2);
        QCOMPARE(shown[1]->property("color").value<QColor>(), QColor(211, 211, 211));
        QVERIFY(child(shown[1], "cellOffline"));
        QVERIFY(!child(shown[0], "cellOffline"));
        QCOMPARE(seriesOf(child(shown[1], "cellChart"))->count(), 0);
        QCOMPARE(seriesOf(child(shown[0], "cellChart"))->count(), 60);

        // A read builds new rows; the list shows them, the old ones are gone.
        scene.page->Fill(cells, End.addSecs(60));
        QTRY_COMPARE(findAllNamed(list, "cell").size(), shown.size());
        QCOMPARE(texts(findAllNamed(list, "cellName")).first(), QStringLiteral("Room 1"));
        // The new rows' charts take their readings.
        for (QQuickItem* cell : findAllNamed(list, "cell"))
            if (!child(cell, "cellOffline"))
                QTRY_COMPARE(seriesOf(child(cell, "cellChart"))->count(), 60);
        QTest::qWait(200);
        scene.Shot(QStringLiteral("cells-") + QString::number(cells));
        if (overflows) {
            list->setProperty("contentX", list->property("contentWidth").toReal() - list->width());
            QTRY_VERIFY(findText(list, "cellName", QStringLiteral("Room %1").arg(cells)));
        }
    }

    void textInputLayoutsFloatHintsAndEditTheirEntries()
    {
        Scene scene;
        QQuickItem* email = scene.named("emailLayout");
        QQuickItem* plain = scene.named("plainLayout");
        QQuickItem* password = scene.named("passwordLayout");
        // Floated: the hint sits on the outline (its middle on the box's top edge), empty field
        // or not, focused or not. Not floated: in the middle of the box until there is text.
        auto hintOnOutline = [](QQuickItem* layout) {
            QQuickItem* hint = child(layout, "textInputHint");
            QQuickItem* box = child(layout, "textInputBox");
            return qAbs(hint->y() + hint->height() / 2 - box->y()) < 2;
        };
        QVERIFY(hintOnOutline(email));
        QVERIFY(hintOnOutline(password));
        QVERIFY(!hintOnOutline(plain));
        QQuickItem* emailField = child(email, "textInputField");
        QCOMPARE(emailField->property("placeholderText").toString(), QStringLiteral("name@example.com"));
        QCOMPARE(child(password, "textInputHelper")->property("text").toString(),
                 Resources::AppResources::STR_PASSWORD_HINT());
        QVERIFY(!child(email, "passwordToggle"));

        // Typing goes to the Entry element; the element's text goes to the field.
        clickItem(scene.window, emailField);
        QTRY_VERIFY(emailField->hasActiveFocus());
        UiTest::typeText(scene.window, QStringLiteral("a@b.jp"));
        QTRY_COMPARE(scene.page->InputEmail()->Text(), QStringLiteral("a@b.jp"));
        QSignalSpy completed(scene.page->InputEmail(), &Kit::Entry::Completed);
        QTest::keyClick(scene.window, Qt::Key_Return);
        QTRY_COMPARE(completed.count(), 1);
        scene.page->InputEmail()->SetText(QStringLiteral("stored@example.com"));
        QTRY_COMPARE(emailField->property("text").toString(), QStringLiteral("stored@example.com"));

        QQuickItem* plainField = child(plain, "textInputField");
        clickItem(scene.window, plainField);
        UiTest::typeText(scene.window, QStringLiteral("x"));
        QTRY_VERIFY(hintOnOutline(plain));

        // The password shows dots until its toggle is clicked.
        QQuickItem* passwordField = child(password, "textInputField");
        scene.page->InputPassword()->SetText(QStringLiteral("Secret12"));
        QTRY_COMPARE(passwordField->property("text").toString(), QStringLiteral("Secret12"));
        QCOMPARE(passwordField->property("echoMode").toInt(), 2); // TextInput.Password
        clickItem(scene.window, child(password, "passwordToggle"));
        QTRY_COMPARE(passwordField->property("echoMode").toInt(), 0);
        scene.Shot(QStringLiteral("text-inputs"));
    }

    // A chart draws its points as a line, with no axis, label or legend, and follows new points.
    void chartsDrawTheLineOnly()
    {
        Scene scene;
        QQuickItem* chart = scene.named("standaloneChart");
        QXYSeries* series = seriesOf(chart);
        QVERIFY(series);
        QCOMPARE(series->count(), 60);
        QVERIFY(!series->attachedAxes().isEmpty());
        for (QAbstractAxis* axis : series->attachedAxes())
            QVERIFY2(!axis->isVisible(), "no axis is drawn");
        QVERIFY(!chart->property("legend").value<QObject*>()->property("visible").toBool());
        QCOMPARE(series->color(), QColor(Qt::black));
        QImage shot = scene.Shot(QStringLiteral("charts"));
        QVERIFY2(darkPixels(shot, chart) > 100, "the line is drawn");
        QCOMPARE(pixelAt(shot, chart, 3, chart->height() - 3), QColor(Qt::white)); // no axis there

        // A change shows in the very next frame: no event is handled between the change and
        // the shot.
        scene.page->co2Chart()->Clear();
        QCOMPARE(series->count(), 0);
        QCOMPARE(darkPixels(scene.window->grabWindow(), chart), 0);
        scene.page->co2Chart()->SetPoints(KitSamplePage::HourOfReadings(End, 500).mid(0, 20));
        QCOMPARE(series->count(), 20);
        QVERIFY2(darkPixels(scene.window->grabWindow(), chart) > 50, "the new line is drawn at once");
        QTest::qWait(100);
        QVERIFY(darkPixels(scene.window->grabWindow(), chart) > 50);
    }

    // Texts by key follow the user-interface language at once, with real Japanese glyphs.
    void textsFollowTheLanguageOfTheMoment()
    {
        Scene scene;
        QQuickItem* offline = findNamed(scene.named("cellList"), "cellOffline");
        const QString english = Resources::AppResources::STR_OFFLINE();
        QCOMPARE(offline->property("text").toString(), english);
        const QRect area =
            offline->mapRectToScene(QRectF(0, 0, offline->width(), offline->height())).toRect();
        const QImage before = scene.Shot(QStringLiteral("texts-en")).copy(area);
        Kit::CultureInfo::SetCurrentUICulture(QLocale(QLocale::Japanese, QLocale::Japan));
        const QString japanese = Resources::AppResources::STR_OFFLINE();
        QVERIFY(japanese != english);
        QTRY_COMPARE(offline->property("text").toString(), japanese);
        QCOMPARE(child(scene.named("passwordLayout"), "textInputHint")->property("text").toString(),
                 Resources::AppResources::STR_PASSWORD());
        QTest::qWait(50);
        QVERIFY2(!QFontDatabase::families(QFontDatabase::Japanese).isEmpty(), "a font with Japanese glyphs");
        QVERIFY(scene.Shot(QStringLiteral("texts-ja")).copy(area) != before);
        Kit::CultureInfo::SetCurrentUICulture(QLocale(QLocale::English, QLocale::UnitedStates));
        QTRY_COMPARE(offline->property("text").toString(), english);
    }

    void themeColoursFollowTheRequestedTheme()
    {
        Scene scene;
        QQuickItem* chart = scene.named("standaloneChart");
        QQuickItem* list = scene.named("cellList");
        auto background = [&] { return pixelAt(scene.window->grabWindow(), list, list->width() - 3, 3); };
        QCOMPARE(background(), QColor(Qt::white));
        QCOMPARE(chart->property("backgroundColor").value<QColor>(), QColor(Qt::white));
        scene.app.SetUserAppTheme(Kit::AppTheme::Dark);
        QTRY_COMPARE(chart->property("backgroundColor").value<QColor>(), QColor(Qt::black));
        QTRY_COMPARE(background(), QColor(Qt::black));
        scene.Shot(QStringLiteral("theme-dark"));
        scene.app.SetUserAppTheme(Kit::AppTheme::Light);
        QTRY_COMPARE(background(), QColor(Qt::white));

        // Without a theme of the user's own, the desktop's palette decides, also when it changes.
        scene.app.SetUserAppTheme(Kit::AppTheme::Unspecified);
        const QPalette desktop = QGuiApplication::palette();
        QSignalSpy changed(&scene.app, &Kit::Application::RequestedThemeChanged);
        QPalette dark = desktop;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        QGuiApplication::setPalette(dark);
        QTRY_VERIFY(changed.count() > 0);
        QCOMPARE(scene.app.RequestedTheme(), Kit::AppTheme::Dark);
        QTRY_COMPARE(background(), QColor(Qt::black));
        QGuiApplication::setPalette(desktop);
        QTRY_COMPARE(background(), QColor(Qt::white));
    }

    // "Assets/kit_test.svg" (the design's path text) loads from qrc:/Assets.
    void imagesLoadByTheirDesignPath()
    {
        Scene scene;
        QQuickItem* logo = scene.named("logo");
        QCOMPARE(logo->property("source").toUrl(), QUrl(QStringLiteral("Assets/kit_test.svg")));
        QTRY_COMPARE(logo->property("status").toInt(), 1); // Image.Ready
        QTest::qWait(50);
        QVERIFY(near(pixelAt(scene.window->grabWindow(), logo, 16, 16), QColor(255, 0, 255)));
        for (QQuickItem* icon : findAllNamed(scene.named("menuList"), "menuRow"))
            QCOMPARE(icon->childItems().first()->property("status").toInt(), 1);
    }

    // The gray box over the whole page takes the clicks; the indicator steps a few times a
    // second while shown and stands still once hidden.
    void busyOverlayCoversThePage()
    {
        Scene scene;
        QQuickItem* overlay = findAllNamed(scene.root(), "busyOverlay").value(0);
        QVERIFY(!overlay);
        scene.page->SetIsBusy(true);
        QTRY_VERIFY(scene.named("busyOverlay"));
        QQuickItem* spinner = scene.named("busyIndicator");
        QVERIFY(spinner);
        QCOMPARE(scene.named("busyStatus")->property("text").toString(),
                 Resources::AppResources::STR_LOADING());
        QTest::qWait(50);
        QImage shot = scene.Shot(QStringLiteral("busy"));
        // Gray 128 at 0.8 over the white page.
        QVERIFY2(near(shot.pixelColor(scene.window->width() - 5, scene.window->height() - 5),
                      QColor(153, 153, 153), 3),
                 qPrintable(shot.pixelColor(scene.window->width() - 5, scene.window->height() - 5).name()));
        const int first = spinner->property("step").toInt();
        QTRY_VERIFY(spinner->property("step").toInt() != first);

        QSignalSpy tapped(scene.page->forgotPassword(), &Kit::Label::Tapped);
        clickItem(scene.window, scene.named("forgotPasswordLink"));
        QTest::qWait(50);
        QCOMPARE(tapped.count(), 0);

        scene.page->SetIsBusy(false);
        QTRY_VERIFY(!scene.named("busyOverlay"));
        const int stopped = spinner->property("step").toInt();
        QTest::qWait(400);
        QCOMPARE(spinner->property("step").toInt(), stopped);
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication a(argc, argv); // Qt Charts
    ControlsTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_controls.moc"
