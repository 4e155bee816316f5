// Element objects the layouts bind: the tappable label, the list view's rows and selection, the
// chart's points and how they reach a Qt Charts series, and the design's image paths.
#include "KitTest.h"
#include "kit/Elements.h"
#include "kit/ImageSources.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QChart>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QSignalSpy>
#include <QValueAxis>
#include <QtTest>

using namespace Velmora;

namespace {

// A row as the overview or the menu has them: an object whose properties the row template binds.
class Row : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title NOTIFY TitleChanged)
public:
    explicit Row(const QString& title) : title_(title) {}
    QString Title() const { return title_; }

signals:
    void TitleChanged();

private:
    QString title_;
};

QStringList titles(Kit::ItemsModel* model)
{
    QStringList list;
    const int role = model->roleNames().key("item");
    for (int i = 0; i < model->rowCount(); ++i)
        list << model->data(model->index(i, 0), role).value<QObject*>()->property("Title").toString();
    return list;
}

QDateTime at(int minute)
{
    return QDateTime(QDate(2024, 5, 1), QTime(9, minute), Qt::UTC);
}

} // namespace

class ElementsTest : public QObject {
    Q_OBJECT
private slots:
    void labelTapIsAnEvent_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("taps");
        QTest::newRow("shown and enabled") << true << true << 1;
        QTest::newRow("disabled") << false << true << 0;
        QTest::newRow("hidden") << true << false << 0;
    }

    void labelTapIsAnEvent()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, visible);
        QFETCH(int, taps);
        Kit::Label link(QStringLiteral("forgotPassword"));
        link.SetIsEnabled(enabled);
        link.SetIsVisible(visible);
        QSignalSpy tapped(&link, &Kit::Label::Tapped);
        link.Tap();
        QCOMPARE(tapped.count(), taps);
    }

    void labelTapHandlerErrorIsReported()
    {
        Kit::Label link;
        QObject::connect(&link, &Kit::Label::Tapped, [] { throw std::runtime_error("no prompt"); });
        QTest::ignoreMessage(QtCriticalMsg, "Label.Tapped failed: no prompt");
        link.Tap(); // does not throw into the window
    }

    // The menu's rebuild: the list is filled in place, then ItemsSource goes to null and back to
    // the list, and the layout reads every row again.
    void itemsSourceNullThenListRereadsTheRows()
    {
        Kit::ListView list(QStringLiteral("listView"));
        QAbstractItemModelTester tester(list.Rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(list.Rows(), &QAbstractItemModel::modelReset);
        QVERIFY(!list.HasItemsSource());
        QCOMPARE(list.Rows()->roleNames().values(), QList<QByteArray>{"item"});

        Row sensors(QStringLiteral("Sensors")), add(QStringLiteral("Add sensor")),
            settings(QStringLiteral("Settings"));
        QList<Row*> rows{&add, &settings};
        list.SetItemsSource(rows);
        QVERIFY(list.HasItemsSource());
        QCOMPARE(titles(list.Rows()), (QStringList{"Add sensor", "Settings"}));

        rows.prepend(&sensors); // the plain list changed; the view has not been told
        QCOMPARE(list.Rows()->rowCount(), 2);
        list.SetItemsSource(nullptr);
        QVERIFY(!list.HasItemsSource());
        QCOMPARE(list.Rows()->rowCount(), 0);
        list.SetItemsSource(rows);
        QCOMPARE(titles(list.Rows()), (QStringList{"Sensors", "Add sensor", "Settings"}));
        QCOMPARE(list.ItemsSource(), (QList<QObject*>{&sensors, &add, &settings}));
        QCOMPARE(resets.count(), 3);

        // Setting the same list again re-reads it too, and clears the selection. As many rows as
        // before are read again in place (views keep their row items): every row changes.
        list.Select(2);
        QSignalSpy selection(&list, &Kit::ListView::SelectedItemChanged);
        QSignalSpy changes(list.Rows(), &QAbstractItemModel::dataChanged);
        list.SetItemsSource(rows);
        QCOMPARE(resets.count(), 3);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(changes.first().at(1).toModelIndex().row(), 2);
        QCOMPARE(list.SelectedItemIndex(), -1);
        QCOMPARE(list.SelectedItem(), nullptr);
        QCOMPARE(selection.count(), 1);
    }

    // The overview's view model builds new rows on every read and drops the old ones: a row that
    // is destroyed leaves the list instead of leaving a dangling row behind.
    void destroyedRowsLeaveTheList()
    {
        Kit::ListView list;
        QAbstractItemModelTester tester(list.Rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto* a = new Row(QStringLiteral("a"));
        auto* b = new Row(QStringLiteral("b"));
        auto* c = new Row(QStringLiteral("c"));
        list.SetItemsSource(QList<Row*>{a, b, c});
        list.Select(2);
        QSignalSpy selected(&list, &Kit::ListView::ItemSelected);

        delete a;
        QCOMPARE(titles(list.Rows()), (QStringList{"b", "c"}));
        QCOMPARE(list.SelectedItemIndex(), 1);
        QCOMPARE(list.SelectedItem(), c);
        delete c;
        QCOMPARE(titles(list.Rows()), QStringList{"b"});
        QCOMPARE(list.SelectedItemIndex(), -1);
        QCOMPARE(list.SelectedItem(), nullptr);
        QCOMPARE(selected.count(), 0); // no selection by the user
        QCOMPARE(list.ItemsSource(), QList<QObject*>{b});
        delete b;
        QCOMPARE(list.Rows()->rowCount(), 0);
    }

    void selectionCarriesItemAndIndex()
    {
        Kit::ListView list;
        Row first(QStringLiteral("first")), second(QStringLiteral("second"));
        list.SetItemsSource(QList<Row*>{&first, &second});
        QSignalSpy selected(&list, &Kit::ListView::ItemSelected);
        list.SelectRow(1);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().at(0).value<QObject*>(), &second);
        QCOMPARE(selected.first().at(1).toInt(), 1);
        QCOMPARE(list.property("SelectedItemIndex").toInt(), 1);
        QCOMPARE(list.property("SelectedItem").value<QObject*>(), &second);
    }

    void chartPointsAreSortedOnce()
    {
        Kit::Chart chart(QStringLiteral("co2Chart"));
        QSignalSpy changed(&chart, &Kit::Chart::PointsChanged);
        chart.SetPoints({{at(10), 600}, {at(0), 400}, {QDateTime(), 999}, {at(5), 500}});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(chart.PointCount(), 3); // a point without a time is not drawn
        QCOMPARE(chart.Points().first(), QPointF(at(0).toMSecsSinceEpoch(), 400));
        QCOMPARE(chart.Points().last(), QPointF(at(10).toMSecsSinceEpoch(), 600));
        chart.SetPoints({{at(0), 400}, {at(5), 500}, {at(10), 600}});
        QCOMPARE(changed.count(), 1); // the same points: nothing to draw again
        chart.Clear();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(chart.PointCount(), 0);
    }

    // What the LineChart control does with the series of its ChartView: the points in one step,
    // hidden axes whose range holds every point with a margin above and below.
    void chartFeedsASeriesAndItsHiddenAxes()
    {
        QChart view;
        QLineSeries series;
        view.addSeries(&series);
        auto* x = new QDateTimeAxis;
        auto* y = new QValueAxis;
        view.addAxis(x, Qt::AlignBottom);
        view.addAxis(y, Qt::AlignLeft);
        series.attachAxis(x);
        series.attachAxis(y);

        Kit::Chart chart;
        chart.SetPoints({{at(0), 400}, {at(30), 1200}, {at(59), 800}});
        chart.Feed(&series);
        QCOMPARE(series.count(), 3);
        QCOMPARE(series.at(1), QPointF(at(30).toMSecsSinceEpoch(), 1200));
        QVERIFY(!x->isVisible());
        QVERIFY(!y->isVisible());
        QCOMPARE(x->min(), at(0));
        QCOMPARE(x->max(), at(59));
        QVERIFY2(y->min() < 400 && y->min() > 300, qPrintable(QString::number(y->min())));
        QVERIFY2(y->max() > 1200 && y->max() < 1300, qPrintable(QString::number(y->max())));

        // One reading: a range around it, not an empty one.
        chart.SetPoints({{at(20), 500}});
        chart.Feed(&series);
        QCOMPARE(series.count(), 1);
        QVERIFY(x->min() < at(20) && x->max() > at(20));
        QVERIFY(y->min() < 500 && y->max() > 500);

        chart.Clear();
        chart.Feed(&series);
        QCOMPARE(series.count(), 0);
        QObject notASeries;
        chart.Feed(&notASeries); // ignored
        chart.Feed(nullptr);
    }

    // What "Assets/x.png" in a layout becomes once resolved against the layout's own URL, and
    // what must stay as it is.
    void imageSourcesMapToTheAssets_data()
    {
        QTest::addColumn<QUrl>("resolved");
        QTest::addColumn<QUrl>("loaded");
        QTest::newRow("beside a product layout")
            << QUrl("qrc:/qt/qml/Velmora/pages/Assets/face_great.png") << QUrl("qrc:/Assets/face_great.png");
        QTest::newRow("beside a test layout")
            << QUrl("qrc:/test/Assets/none.png") << QUrl("qrc:/Assets/none.png");
        QTest::newRow("subfolder") << QUrl("qrc:/qt/qml/Velmora/Assets/setup/MAC.jpg")
                                   << QUrl("qrc:/Assets/setup/MAC.jpg");
        QTest::newRow("already the asset") << QUrl("qrc:/Assets/none.png") << QUrl("qrc:/Assets/none.png");
        QTest::newRow("other resource")
            << QUrl("qrc:/qt/qml/Velmora/icons/a.png") << QUrl("qrc:/qt/qml/Velmora/icons/a.png");
        QTest::newRow("a file") << QUrl("file:///home/u/Assets/a.png") << QUrl("file:///home/u/Assets/a.png");
        QTest::newRow("the web") << QUrl("https://example.com/Assets/a.png")
                                 << QUrl("https://example.com/Assets/a.png");
        QTest::newRow("empty") << QUrl() << QUrl();
    }

    void imageSourcesMapToTheAssets()
    {
        QFETCH(QUrl, resolved);
        QFETCH(QUrl, loaded);
        QCOMPARE(Kit::ImageSources::Map(resolved), loaded);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv); // Qt Charts
    ElementsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_elements.moc"
