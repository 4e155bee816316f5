// Layouts whose children page code adds and removes at run time (the threshold page's mail rows),
// and the list's taps (the sensor list acts on every tap, the same row again included).
#include "KitTest.h"
#include "kit/Containers.h"
#include "kit/Elements.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace Velmora;

namespace {

// A page's own label type: drawn as a label, but not a label of the exact type.
class HeadingLabel : public Kit::Label {
    Q_OBJECT
public:
    using Label::Label;
};

Kit::Label* label(const QString& automationId, const QString& text)
{
    auto* l = new Kit::Label();
    l->SetAutomationId(automationId);
    l->SetText(text);
    return l;
}

// One mail row as the threshold page builds it: admin mark, address, approval, delete button.
Kit::StackLayout* mailRow(const QString& address, Kit::Button** deleteButton = nullptr)
{
    auto* row = new Kit::StackLayout();
    row->SetOrientation(QStringLiteral("Horizontal"));
    row->SetHorizontalOptions(QStringLiteral("Center"));
    row->SetWidthRequest(1000);
    row->Add(label(QStringLiteral("admin"), QString()));
    row->Add(label(QStringLiteral("mailAddress"), address));
    row->Add(label(QStringLiteral("approval"), QString()));
    auto* button = new Kit::Button();
    button->SetText(QStringLiteral("Delete"));
    row->Add(button);
    if (deleteButton)
        *deleteButton = button;
    return row;
}

QString addressOf(const Kit::View* row)
{
    for (Kit::Label* l : qobject_cast<const Kit::StackLayout*>(row)->ChildrenOfExactType<Kit::Label>())
        if (l->AutomationId() == QLatin1String("mailAddress"))
            return l->Text();
    return {};
}

QStringList addresses(const Kit::StackLayout& stack)
{
    QStringList list;
    for (Kit::View* row : stack.Children())
        list << addressOf(row);
    return list;
}

} // namespace

class ContainersTest : public QObject {
    Q_OBJECT
private slots:
    // Rows come and go one at a time; a row's own button removes its row from inside its
    // handler, and the row is deleted only after the handler has returned.
    void rowsAreAddedAndRemoved()
    {
        Kit::StackLayout stack(QStringLiteral("mailAddressStack"));
        QAbstractItemModelTester tester(stack.ChildrenModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(stack.ChildrenModel(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(stack.ChildrenModel(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(stack.ChildrenModel(), &QAbstractItemModel::modelReset);

        Kit::Button* second = nullptr;
        stack.Add(mailRow(QStringLiteral("a@example.com")));
        stack.Add(mailRow(QStringLiteral("b@example.com"), &second));
        stack.Insert(0, mailRow(QStringLiteral("first@example.com")));
        QCOMPARE(addresses(stack), (QStringList{"first@example.com", "a@example.com", "b@example.com"}));
        QCOMPARE(inserted.size(), 3);

        // The design's delete handler: the row that holds the sender leaves the stack.
        QPointer<Kit::View> row = Kit::StackLayout::ParentOf(second);
        QVERIFY(row);
        QString addressInHandler;
        connect(second, &Kit::Button::Clicked, &stack, [&stack, second, &addressInHandler] {
            Kit::StackLayout* holder = Kit::StackLayout::ParentOf(second);
            QVERIFY(stack.Remove(holder));
            addressInHandler = addressOf(holder); // still alive inside the handler
        });
        second->Click();
        QCOMPARE(addressInHandler, QStringLiteral("b@example.com"));
        QCOMPARE(addresses(stack), (QStringList{"first@example.com", "a@example.com"}));
        QCOMPARE(removed.size(), 1);
        QVERIFY(row); // deleted later, not under the handler
        KitTest::flushDeletes();
        QVERIFY(!row);
        QVERIFY(!stack.Remove(nullptr)); // not a child: nothing happens

        QList<QPointer<Kit::View>> rows;
        for (Kit::View* v : stack.Children())
            rows << v;
        stack.Clear();
        QCOMPARE(stack.Count(), 0);
        QCOMPARE(resets.size(), 1);
        KitTest::flushDeletes();
        for (const auto& r : rows)
            QVERIFY(!r);
        stack.Add(mailRow(QStringLiteral("again@example.com"))); // filled anew after clearing
        QCOMPARE(addresses(stack), QStringList{"again@example.com"});
    }

    // Enumeration as the design's pages use it: children in order, children of exactly one type,
    // everything inside, and the kind the layout draws each child as.
    void childrenAreEnumerated()
    {
        Kit::StackLayout stack;
        Kit::Button* button = nullptr;
        auto* row = mailRow(QStringLiteral("x@example.com"), &button);
        stack.Add(row);
        auto* heading = new HeadingLabel();
        heading->SetText(QStringLiteral("x@example.com"));
        row->Add(heading);

        QCOMPARE(row->Count(), 5);
        QCOMPARE(row->ChildrenOfExactType<Kit::Label>().size(), 3); // the heading is not one
        QCOMPARE(row->ChildrenOfExactType<Kit::Button>(), QList<Kit::Button*>{button});
        QCOMPARE(stack.Descendants().size(), 6);
        QCOMPARE(stack.Descendants().first(), row);
        QCOMPARE(Kit::StackLayout::ParentOf(heading), row);
        QCOMPARE(row->IndexOf(button), 3);

        Kit::ViewsModel* model = row->ChildrenModel();
        const int kind = model->roleNames().key("kind");
        QCOMPARE(model->data(model->index(3), kind).toString(), QStringLiteral("Button"));
        QCOMPARE(model->data(model->index(4), kind).toString(), QStringLiteral("Label")); // drawn as a label
        QCOMPARE(stack.ChildrenModel()->data(stack.ChildrenModel()->index(0), kind).toString(),
                 QStringLiteral("StackLayout"));
    }

    // Misuse changes nothing.
    void misuseFails()
    {
        Kit::StackLayout stack;
        auto* row = mailRow(QStringLiteral("x@example.com"));
        stack.Add(row);
        Kit::View* inRow = row->ChildAt(0);
        Kit::StackLayout other;
        KIT_VERIFY_LOGIC_ERROR(KitTest::call([&] { other.Add(inRow); }), "already");
        auto outer = std::make_unique<Kit::StackLayout>();
        auto* inner = new Kit::StackLayout();
        outer->Add(inner);
        KIT_VERIFY_LOGIC_ERROR(KitTest::call([&] { outer->Add(outer.get()); }), "itself");
        KIT_VERIFY_LOGIC_ERROR(KitTest::call([&] { inner->Add(outer.get()); }), "holds it");
        KIT_VERIFY_LOGIC_ERROR(KitTest::call([&] { row->Add(nullptr); }), "null");
        KIT_VERIFY_LOGIC_ERROR(KitTest::call([&] { stack.RemoveAt(1); }), "no child");
        KIT_VERIFY_LOGIC_ERROR(KitTest::call([&] { stack.Insert(3, new Kit::Label(QString(), &stack)); }),
                               "no place");
        QCOMPARE(stack.Count(), 1);
        QCOMPARE(row->Count(), 4);
        QCOMPARE(other.Count(), 0);
        KIT_VERIFY_LOGIC_ERROR(KitTest::call([&] { stack.SetOrientation(QStringLiteral("Diagonal")); }),
                               "Vertical or Horizontal");

        // Taken out, a child is the caller's and may go elsewhere.
        std::unique_ptr<Kit::View> taken(stack.Take(row));
        QVERIFY(!Kit::StackLayout::ParentOf(taken.get()));
        other.Add(taken.release());
        QCOMPARE(other.Count(), 1);

        // A child deleted by someone else leaves the list.
        delete other.ChildAt(0);
        QCOMPARE(other.Count(), 0);
    }

    // Every tap raises ItemTapped with the row, after the selection (raised only when it
    // changes); tapping the selected row again taps again.
    void listTapsEveryTime()
    {
        Kit::ListView list(QStringLiteral("sensorList"));
        QObject a, b, c;
        list.SetItemsSource(QList<QObject*>{&a, &b, &c});
        QStringList events;
        connect(&list, &Kit::ListView::ItemSelected, &list, [&](QObject* item, int index) {
            events << QStringLiteral("selected %1 %2").arg(index).arg(item == &b ? "b" : item ? "?" : "null");
        });
        connect(&list, &Kit::ListView::ItemTapped, &list, [&](QObject* item, int index) {
            events << QStringLiteral("tapped %1 %2").arg(index).arg(item == &b ? "b" : item ? "?" : "null");
        });
        list.Tap(1);
        list.Tap(1);
        QCOMPARE(events, (QStringList{"selected 1 b", "tapped 1 b", "tapped 1 b"}));

        // The sensor list clears its selection after each tap; the next tap selects again.
        events.clear();
        list.Select(-1);
        list.Tap(1);
        QCOMPARE(events, (QStringList{"selected -1 null", "selected 1 b", "tapped 1 b"}));

        events.clear();
        list.SetIsEnabled(false);
        list.Tap(0);
        QVERIFY(events.isEmpty());
        list.SetIsEnabled(true);
        KIT_VERIFY_COMPLETED(KitTest::call([&] { list.Tap(2); }));
        KIT_VERIFY_LOGIC_ERROR(KitTest::call([&] { list.Tap(3); }), "no row 3");
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ListView.ItemTapped failed: .*7"));
        list.TapRow(7); // from the window: reported
    }

    // A selection handler that replaces the rows does not change which row was tapped.
    void tappedRowSurvivesASelectionHandler()
    {
        Kit::ListView list;
        QObject a, b, fresh;
        list.SetItemsSource(QList<QObject*>{&a, &b});
        connect(&list, &Kit::ListView::ItemSelected, &list, [&](QObject* item, int) {
            if (item)
                list.SetItemsSource(QList<QObject*>{&fresh});
        });
        QObject* tapped = nullptr;
        connect(&list, &Kit::ListView::ItemTapped, &list, [&](QObject* item, int) { tapped = item; });
        list.Tap(1);
        QCOMPARE(tapped, &b);
    }
};

QTEST_GUILESS_MAIN(ContainersTest)
#include "tst_containers.moc"
