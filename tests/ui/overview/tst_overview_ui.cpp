// The overview's layout rendered offscreen through the kit's shell, with three sensors (one of
// them offline), in both layouts, in English and in Japanese: every bound value is checked on the
// visible items by objectName, and each view is written to a PNG under the build folder.
#include "pages/overview/OverviewWorld.h"

#include "kit/CultureInfo.h"
#include "kit/Forms.h"
#include "texts/AppResources.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

#include "VelmoraQmlPlugins.h" // the project's static QML modules

using namespace Velmora;
using namespace Velmora::Testing;
using Resources::AppResources;

namespace {

QStringList warnings;
QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << message;
    if (previousHandler)
        previousHandler(type, context, message);
}

// Every visible item of that name under `root`, in scene order (left to right, then down).
QList<QQuickItem*> visibleNamed(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    if (!root || !root->isVisible())
        return found;
    if (root->objectName() == name)
        found.append(root);
    for (QQuickItem* child : root->childItems())
        found.append(visibleNamed(child, name));
    return found;
}

QQuickItem* visibleOne(QQuickItem* root, const QString& name)
{
    const QList<QQuickItem*> all = visibleNamed(root, name);
    return all.size() == 1 ? all.first() : nullptr;
}

// Any item of that name, shown or not (for the offline mark of an online cell).
QQuickItem* anyNamed(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = anyNamed(child, name))
            return found;
    return nullptr;
}

QString textOf(QQuickItem* cell, const QString& name)
{
    QQuickItem* item = visibleOne(cell, name);
    return item ? item->property("text").toString() : QStringLiteral("<no single visible %1>").arg(name);
}

// The cells of the visible list, keyed by the sensor name they show.
QMap<QString, QQuickItem*> cellsOf(QQuickItem* list)
{
    QMap<QString, QQuickItem*> cells;
    for (QQuickItem* cell : visibleNamed(list, QStringLiteral("ParentGrid")))
        cells.insert(textOf(cell, QStringLiteral("SensorName")), cell);
    return cells;
}

bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8 && qAbs(a.blue() - b.blue()) < 8;
}

// Dark pixels (a line, a text) in the item's area.
int darkIn(const QImage& shot, QQuickItem* item)
{
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    int dark = 0;
    for (int y = int(area.top()); y < int(area.bottom()); ++y)
        for (int x = int(area.left()); x < int(area.right()); ++x)
            if (QRect(QPoint(0, 0), shot.size()).contains(x, y) && shot.pixelColor(x, y).lightness() < 110)
                ++dark;
    return dark;
}

// Pixels in the item's area (scene coordinates) that differ clearly from `background`.
int inkIn(const QImage& shot, QQuickItem* item, QColor background)
{
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const qreal dpr = shot.devicePixelRatio();
    int ink = 0;
    for (int y = int(area.top() * dpr); y < int(area.bottom() * dpr); ++y)
        for (int x = int(area.left() * dpr); x < int(area.right() * dpr); ++x)
            if (QRect(QPoint(0, 0), shot.size()).contains(x, y) && !near(shot.pixelColor(x, y), background))
                ++ink;
    return ink;
}

const QString Long = QStringLiteral("Bedroom on the second floor, by the window");

QList<CloudSensor> ThreeSensors()
{
    CloudSensor a{QStringLiteral("A"), QStringLiteral("Living room"), 100, 1500, 23.46, 100.0};
    a.time = OverviewNow().addSecs(-30); // today: 11:59:30
    for (int i = 0; i < 60; ++i)
        a.hour.append(900 + 10 * i);
    CloudSensor b{QStringLiteral("B"), Long, 200, 650, 18.0, 40.0};
    b.time = QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59), Qt::UTC); // yesterday
    for (int i = 0; i < 60; ++i)
        b.hour.append(700 - 2 * i);
    CloudSensor c{QStringLiteral("C"), QStringLiteral("Garage"), 300, std::nullopt};
    return {a, b, c};
}

} // namespace

class OverviewUiTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        previousHandler = qInstallMessageHandler(collect);
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        Kit::Forms::Init({}, {Kit::ControlKind::BusyIndicator, Kit::ControlKind::ComboBox,
                              Kit::ControlKind::TextInputLayout, Kit::ControlKind::Chart});
        // Japanese needs a font that has its glyphs.
        bool cjk = false;
        for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese))
            cjk = cjk || QFontMetrics(QFont(family)).inFontUcs4(0x6E29); // 温
        QVERIFY2(cjk, "no font with Japanese glyphs is installed");
    }
    void init() { warnings.clear(); }
    void cleanup()
    {
        Kit::CultureInfo::SetCurrentUICulture(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void rendersBothLayouts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Japanese") << "ja";
    }
    void rendersBothLayouts()
    {
        QFETCH(QString, language);
        Kit::CultureInfo::SetCurrentUICulture(language == "ja"
                                                  ? QLocale(QLocale::Japanese, QLocale::Japan)
                                                  : QLocale(QLocale::English, QLocale::UnitedStates));
        OverviewWorld world;
        Kit::Timing::SetScale(1.0); // no tick rebuilds the cells while they are looked at
        world.Play(ThreeSensors());
        world.LoadSensors();
        auto* page = new SensorDataPage();
        auto* navigation = new Kit::NavigationPage(page);
        navigation->SetBarBackgroundColor(QColor(0x15, 0x13, 0x3c));
        world.app.SetMainPage(navigation);

        Kit::ShellWindow shell;
        QQuickWindow* window = shell.Window();
        window->resize(1280, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(OverviewWorld::WaitAppeared(page));
        QQuickItem* root = window->contentItem();
        QTRY_VERIFY(visibleOne(root, QStringLiteral("largeList")));
        QTest::qWait(100);
        QVERIFY(window->grabWindow().save(QStringLiteral(SCREENSHOT_DIR "/overview-debug.png")));

        // The summary line in the bar, shortened in the middle when the bar is too narrow.
        QQuickItem* title = visibleOne(root, QStringLiteral("navigationTitle"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(),
                 Resources::Format(AppResources::STR_CO2_BAD_MSG(), {"1000"}));
        QCOMPARE(title->property("elide").toInt(), int(Qt::ElideMiddle));

        for (const bool large : {true, false}) {
            const QString layout = large ? QStringLiteral("large") : QStringLiteral("small");
            QQuickItem* list =
                visibleOne(root, large ? QStringLiteral("largeList") : QStringLiteral("smallList"));
            QVERIFY2(list, qPrintable(layout));
            QVERIFY(!visibleOne(root, large ? QStringLiteral("smallList") : QStringLiteral("largeList")));
            QTRY_COMPARE(cellsOf(list).size(), 3);
            const QMap<QString, QQuickItem*> cells = cellsOf(list);

            // Registration order, the button texts.
            QCOMPARE(textOf(root, QStringLiteral("sortButton")), AppResources::STR_SORT_CO2());
            QCOMPARE(textOf(root, QStringLiteral("sizeButton")),
                     large ? AppResources::STR_DISPLAY_SMALL() : AppResources::STR_DISPLAY_LARGE());
            QList<qreal> xs;
            for (const QString& name : {QStringLiteral("Living room"), Long, QStringLiteral("Garage")})
                xs.append(cells.value(name)->mapToScene(QPointF(0, 0)).x());
            QVERIFY(xs[0] < xs[1] && xs[1] < xs[2]);
            QCOMPARE(cells.first()->width(), large ? 300.0 : 100.0);

            // The offline sensor: zeros, no time, the unknown face in black, the mark, light gray.
            QQuickItem* garage = cells.value(QStringLiteral("Garage"));
            QCOMPARE(textOf(garage, "CO2"), QStringLiteral("0"));
            QCOMPARE(visibleOne(garage, "CO2")->property("color").value<QColor>(), QColor(Qt::black));
            QCOMPARE(textOf(garage, "Temperature"), QStringLiteral("0.0"));
            QCOMPARE(textOf(garage, "Humidity"), QStringLiteral("0.0"));
            QCOMPARE(textOf(garage, "datetimeStr"), QStringLiteral("--/-- --:--:--"));
            QCOMPARE(textOf(garage, "EnvAdvisorStr"), AppResources::STR_UNKNOWN());
            QCOMPARE(textOf(garage, "WBGT"), AppResources::STR_WBGT_OUT_OF_RANGE());
            QCOMPARE(textOf(garage, "trend"), QString());
            QVERIFY(visibleOne(garage, "Co2Image")
                        ->property("source")
                        .toUrl()
                        .toString()
                        .endsWith("face_unknown.png"));
            QCOMPARE(visibleOne(garage, "WbgtImage")->property("source").toUrl(), QUrl());
            QCOMPARE(textOf(garage, "offlineMark"), AppResources::STR_OFFLINE());
            QCOMPARE(visibleOne(garage, "offlineMark")->property("color").value<QColor>(),
                     QColor(255, 69, 0));
            QCOMPARE(garage->property("color").value<QColor>(), QColor(0xd3, 0xd3, 0xd3));

            // Online sensors: one decimal, today's and yesterday's time, white cells, no mark.
            QQuickItem* living = cells.value(QStringLiteral("Living room"));
            QCOMPARE(textOf(living, "CO2"), QStringLiteral("1500"));
            QCOMPARE(visibleOne(living, "CO2")->property("color").value<QColor>(), QColor(0xff, 0xa5, 0x00));
            QCOMPARE(textOf(living, "Temperature"), QStringLiteral("23.5"));
            QCOMPARE(textOf(living, "Humidity"), QStringLiteral("100.0"));
            QCOMPARE(textOf(living, "datetimeStr"), QStringLiteral("11:59:30"));
            QCOMPARE(textOf(living, "EnvAdvisorStr"), AppResources::STR_CO2_NOT_GOOD());
            QCOMPARE(textOf(living, "trend"), AppResources::STR_UPWARD());
            QVERIFY(visibleOne(living, "Co2Image")
                        ->property("source")
                        .toUrl()
                        .toString()
                        .endsWith("face_not_good.png"));
            QVERIFY(visibleOne(living, "WbgtImage")
                        ->property("source")
                        .toUrl()
                        .toString()
                        .contains("Assets/wbgt_"));
            QVERIFY(!anyNamed(living, "offlineMark")->isVisible());
            QCOMPARE(living->property("color").value<QColor>(), QColor(Qt::white));
            QQuickItem* bedroom = cells.value(Long);
            QCOMPARE(textOf(bedroom, "datetimeStr"), QStringLiteral("12/31 23:59:59"));
            QCOMPARE(textOf(bedroom, "trend"), AppResources::STR_FALLING());
            QCOMPARE(visibleOne(bedroom, "CO2")->property("color").value<QColor>(), QColor(0x00, 0x80, 0x00));
            // A long name is clipped at the cell, not wrapped.
            QQuickItem* name = visibleOne(bedroom, "SensorName");
            QCOMPARE(name->property("lineCount").toInt(), 1);
            QVERIFY(name->property("clip").toBool());
            QVERIFY(name->property("contentWidth").toReal() > name->width());
            // Every other text shows whole: the time, the trend and the WBGT text of the long
            // sensor are wider than a small cell at their own size.
            for (QQuickItem* cell : cells)
                for (const char* row : {"datetimeStr", "trend", "WBGT", "EnvAdvisorStr"}) {
                    QQuickItem* text = visibleOne(cell, row);
                    QVERIFY2(text, row);
                    QVERIFY2(!text->clip() && text->property("contentWidth").toReal() <= text->width() + 0.5,
                             qPrintable(
                                 QStringLiteral("%1 %2: \"%3\" is cut (%4 of %5)")
                                     .arg(layout, QString::fromLatin1(row), text->property("text").toString())
                                     .arg(text->property("contentWidth").toReal())
                                     .arg(text->width())));
                }

            // The list scrolls sideways with its bar always shown.
            QQuickItem* bar = visibleOne(list, QStringLiteral("horizontalScrollBar"));
            QVERIFY(bar);
            QCOMPARE(bar->property("policy").toInt(), 2); // ScrollBar.AlwaysOn

            // The picture: the cells' backgrounds, a chart with its line, Japanese titles drawn.
            QTest::qWait(200); // whatever is still to come (images, the scroll bar) has come
            const QImage shot = window->grabWindow();
            QVERIFY(shot.save(QStringLiteral(SCREENSHOT_DIR "/overview-%1-%2.png").arg(layout, language)));

            // Each title lies level with its rows of the cells.
            QQuickItem* titles =
                visibleOne(root, large ? QStringLiteral("largeTitles") : QStringLiteral("smallTitles"));
            QVERIFY(titles);
            const auto centreOf = [](QQuickItem* item) {
                return item->mapToScene(QPointF(0, item->height() / 2)).y();
            };
            QQuickItem* anyCell = cellsOf(list).first();
            for (const auto& [title, row] : {std::pair{AppResources::STR_TEMP(), "Temperature"},
                                             std::pair{AppResources::STR_HUMID(), "Humidity"},
                                             std::pair{AppResources::STR_MEASURED_AT(), "datetimeStr"}}) {
                QQuickItem* label = nullptr;
                for (QQuickItem* t : titles->childItems())
                    if (t->property("text").toString() == title)
                        label = t;
                QVERIFY2(label, qPrintable(title));
                QQuickItem* value = visibleOne(anyCell, row);
                // Large cells show a value beside its unit in one row; small ones a value row and a
                // unit row under it.
                const bool withUnit = QString(row) != "datetimeStr";
                const qreal valueCentre = !withUnit ? centreOf(value)
                                          : large   ? centreOf(value->parentItem()->parentItem())
                                                    : centreOf(value) + 12;
                QVERIFY2(qAbs(centreOf(label) - valueCentre) <= 1,
                         qPrintable(QStringLiteral("%1: %2 against %3")
                                        .arg(title)
                                        .arg(centreOf(label))
                                        .arg(valueCentre)));
            }

            const QPointF inGarage = garage->mapToScene(QPointF(garage->width() - 3, 3));
            QVERIFY(near(shot.pixelColor(inGarage.toPoint()), QColor(0xd3, 0xd3, 0xd3)));
            QQuickItem* chart = visibleOne(living, "chart");
            QVERIFY(chart);
            QVERIFY2(darkIn(shot, chart) > 40, "the chart draws its line");
            QVERIFY2(darkIn(shot, visibleOne(garage, "chart")) == 0, "no readings: an empty chart");
            QVERIFY(inkIn(shot, visibleOne(garage, "offlineMark"), QColor(0xd3, 0xd3, 0xd3)) > 20);
            QVERIFY(inkIn(shot, visibleOne(living, "Temperature"), QColor(Qt::white)) > 20);

            if (large) { // a real click on the size button
                QQuickItem* sizeButton = visibleOne(root, QStringLiteral("sizeButton"));
                QTest::mouseClick(
                    window, Qt::LeftButton, {},
                    sizeButton->mapToScene(QPointF(sizeButton->width() / 2, sizeButton->height() / 2))
                        .toPoint());
                QTRY_VERIFY(visibleOne(root, QStringLiteral("smallList")));
            }
        }

        // A refresh shows the new reading in the cells the list already has (nothing is built
        // again: the charts stay).
        {
            QQuickItem* list = visibleOne(root, QStringLiteral("smallList"));
            const QPointer<QQuickItem> living = cellsOf(list).value(QStringLiteral("Living room"));
            const QPointer<QQuickItem> chart = visibleOne(living, "chart");
            CS::UserDataModel::Instance().GetSelectedSensorDataNow(QStringLiteral("A"))->setCO2(2100);
            page->vm->AllReload();
            QTRY_COMPARE(textOf(living, "CO2"), QStringLiteral("2100"));
            QVERIFY(living && chart);
            QCOMPARE(visibleOne(living, "CO2")->property("color").value<QColor>(), QColor(Qt::red));
        }

        // While it waits, the gray screen covers the page and the indicator with its text shows.
        page->vm->setIsBusy(true);
        QTRY_VERIFY(visibleOne(root, QStringLiteral("busyScreen")));
        QQuickItem* status = visibleOne(root, QStringLiteral("busyStatus"));
        QVERIFY(status);
        QCOMPARE(status->property("text").toString(), AppResources::STR_LOADING());
        QTest::qWait(100);
        const QImage busy = window->grabWindow();
        QVERIFY(busy.save(QStringLiteral(SCREENSHOT_DIR "/overview-busy-%1.png").arg(language)));
        QVERIFY(inkIn(busy, status, QColor(0x80, 0x80, 0x80)) > 20);

        // A bar too narrow for the summary shortens it in the middle.
        page->vm->setIsBusy(false);
        window->resize(260, 800);
        QTRY_VERIFY(title->property("truncated").toBool());
        // More cells than fit: the list scrolls sideways, its bar showing the part in view.
        QQuickItem* list = visibleOne(root, QStringLiteral("smallList"));
        QTRY_VERIFY(list->property("contentWidth").toReal() > list->width());
        QQuickItem* bar = visibleOne(list, QStringLiteral("horizontalScrollBar"));
        QVERIFY(bar && bar->property("size").toReal() < 1.0);
        QVERIFY(window->grabWindow().save(
            QStringLiteral(SCREENSHOT_DIR "/overview-narrow-%1.png").arg(language)));
        world.app.SetMainPage(nullptr);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    OverviewUiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_overview_ui.moc"
