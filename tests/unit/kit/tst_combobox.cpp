// The ComboBox element: items, selection and SelectionChanged, as page code and the window use it.
#include "KitTest.h"
#include "kit/Elements.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Velmora;

class ComboBoxTest : public QObject {
    Q_OBJECT
private slots:
    void selectionRaisesSelectionChanged()
    {
        Kit::ComboBox box(QStringLiteral("SsidComboBox"));
        QList<std::pair<QVariant, int>> changes;
        connect(&box, &Kit::ComboBox::SelectionChanged, this, [&](const QVariant& value, int index) {
            changes.append({value, index});
        });
        QSignalSpy notified(&box, &Kit::ComboBox::SelectedItemChanged);

        box.SetItemsSource({QStringLiteral("HomeNet"), QStringLiteral("Office"), QStringLiteral("HomeNet")});
        QCOMPARE(box.SelectedIndex(), -1);
        QVERIFY(!box.SelectedItem().isValid());
        QVERIFY(changes.isEmpty());

        box.SetSelectedIndex(0);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.last().first.toString(), QStringLiteral("HomeNet"));
        QCOMPARE(changes.last().second, 0);
        box.SetSelectedIndex(0); // no change, no event
        QCOMPARE(changes.size(), 1);

        box.SetSelectedIndex(2); // the same text at another index is a change
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.last().second, 2);
        QCOMPARE(box.SelectedItem().toString(), QStringLiteral("HomeNet"));

        QVERIFY_THROWS_EXCEPTION(std::out_of_range, box.SetSelectedIndex(3));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, box.SetSelectedIndex(-2));
        QCOMPARE(box.SelectedIndex(), 2);
        QCOMPARE(changes.size(), 2);

        box.SetSelectedIndex(-1);
        QCOMPARE(changes.size(), 3);
        QVERIFY(!changes.last().first.isValid());
        QCOMPARE(changes.last().second, -1);

        // A new list clears the selection quietly: the property notice only.
        box.SetSelectedIndex(1);
        const int notices = int(notified.size());
        box.SetItemsSource({QStringLiteral("Late")});
        QCOMPARE(box.SelectedIndex(), -1);
        QCOMPARE(changes.size(), 4);
        QCOMPARE(notified.size(), notices + 1);
        box.SetSelectedIndex(0);
        QCOMPARE(changes.last().first.toString(), QStringLiteral("Late"));
    }

    // The window's choice never lets an error escape into Qt; page code still gets it.
    void windowSelectionReportsErrors()
    {
        Kit::ComboBox box;
        box.SetItemsSource({1, 2});
        connect(&box, &Kit::ComboBox::SelectionChanged, this, [](const QVariant&, int index) {
            if (index == 0)
                throw std::runtime_error("handler failed");
        });
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ComboBox.SelectionChanged failed: .*5"));
        box.SelectRow(5);
        QCOMPARE(box.SelectedIndex(), -1);
        QTest::ignoreMessage(QtCriticalMsg, "ComboBox.SelectionChanged failed: handler failed");
        box.SelectRow(0);
        QCOMPARE(box.SelectedIndex(), 0); // the selection stands; only the handler failed
        box.SelectRow(1);
        QCOMPARE(box.SelectedIndex(), 1);
    }
};

QTEST_GUILESS_MAIN(ComboBoxTest)
#include "tst_combobox.moc"
