// The combo box of the layouts bound to a ComboBox element, driven by real key and mouse events
// in an offscreen window.
#include "kit/Elements.h"
#include "kit/Forms.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QtTest>

// Checks the binding in both directions: setters on the element must reach the box's properties,
// and a choice made by key or mouse must come back through SelectionChanged. One element, one view
// and one box serve the whole run, so a test starts from what the one before it left and first
// sets its own list of items. Warnings gathered along the way are judged once, in cleanupTestCase.
Q_IMPORT_QML_PLUGIN(VelmoraPlugin)

using namespace Velmora;

namespace {

QStringList warnings;
QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    // Warnings, criticals and fatals are kept; a single one fails cleanupTestCase.
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << msg;
    if (previousHandler)
        previousHandler(type, ctx, msg);
}

// Depth first, an item before its children, first match wins. A hidden item ends the search of its
// whole subtree, so null can also mean that the match exists but is not shown.
QQuickItem* findVisible(QQuickItem* root, const std::function<bool(QQuickItem*)>& match)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (match(root))
        return root;
    for (QQuickItem* child : root->childItems())
        if (auto* found = findVisible(child, match))
            return found;
    return nullptr;
}

// Mouse events take window coordinates, hence the mapping: an unscaled 100 by 40 item at scene
// position (10, 20) gives (60, 40).
QPoint centreOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

class BoundComboBoxTest : public QObject {
    Q_OBJECT
    Kit::ComboBox element{QStringLiteral("SsidComboBox")};
    std::unique_ptr<QQuickView> view;
    // Owned by the view's item tree, so not to be used after view.reset().
    QQuickItem* box = nullptr;
    QList<std::pair<QString, int>> changes;

    // The popup's row showing `text`.
    QQuickItem* row(const QString& text)
    {
        // The search starts at the window's content item because an open popup lives in the
        // window's overlay, not below the box. Asking for a button skips the text item inside a
        // row, which can carry the same string.
        return findVisible(view->contentItem(), [&](QQuickItem* i) {
            return i != box && i->inherits("QQuickAbstractButton") && i->property("text").toString() == text;
        });
    }

private slots:
    void initTestCase()
    {
        // Installed before the layout loads, so that QML loading warnings count too.
        previousHandler = qInstallMessageHandler(collect);
        connect(&element, &Kit::ComboBox::SelectionChanged, this, [this](const QVariant& value, int index) {
            changes.append({value.toString(), index});
        });
        QQuickStyle::setStyle(QStringLiteral("Universal")); // the application's style
        view = std::make_unique<QQuickView>();
        Kit::ShellWindow::Prepare(*view->engine());
        // Initial properties are applied while the root object is created, so they must be set
        // before setSource.
        view->setInitialProperties({{QStringLiteral("element"), QVariant::fromValue<QObject*>(&element)}});
        view->setSource(QUrl(QStringLiteral("qrc:/test/ComboBoxLayout.qml")));
        QCOMPARE(view->status(), QQuickView::Ready);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        box = view->rootObject()->findChild<QQuickItem*>(QStringLiteral("SsidComboBox"));
        QVERIFY2(box, "the combo box takes the element's name");
    }

    void cleanupTestCase()
    {
        // The view goes while the handler is still in place, so warnings from the teardown are
        // counted as well.
        view.reset();
        qInstallMessageHandler(previousHandler);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void showsTheElementAndTakesTheUsersChoice()
    {
        element.SetItemsSource(
            {QStringLiteral("HomeNet"), QStringLiteral("Office"), QStringLiteral("会議室")});
        QCOMPARE(box->property("count").toInt(), 3);
        QTRY_COMPARE(box->property("currentIndex").toInt(), -1);
        element.SetSelectedIndex(0);
        // Compared without waiting: the setter has to reach the box synchronously.
        QCOMPARE(box->property("currentIndex").toInt(), 0);
        QCOMPARE(box->property("displayText").toString(), QStringLiteral("HomeNet"));
        changes.clear();

        // The keyboard: the next item.
        QMetaObject::invokeMethod(box, "forceActiveFocus");
        QTest::keyClick(view.get(), Qt::Key_Down);
        // The whole list is compared, so a second signal echoed back by the element would fail
        // here.
        QCOMPARE(changes, (QList<std::pair<QString, int>>{{QStringLiteral("Office"), 1}}));
        QCOMPARE(element.SelectedIndex(), 1);

        // Page code selects after the user did: the box follows the element again.
        element.SetSelectedIndex(2);
        QCOMPARE(box->property("currentIndex").toInt(), 2);
        QCOMPARE(box->property("displayText").toString(), QStringLiteral("会議室"));

        // The mouse: open the list and pick a row.
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(box));
        auto* popup = box->property("popup").value<QObject*>();
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool()); // in place, its opening transition done
        QQuickItem* homeRow = nullptr;
        // The assignment sits inside the polled expression, so the search is repeated until the
        // row exists.
        QTRY_VERIFY((homeRow = row(QStringLiteral("HomeNet"))) != nullptr);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(homeRow));
        QTRY_COMPARE(element.SelectedIndex(), 0);
        // Only the last entry is compared, as the list still holds the keyboard's change.
        QCOMPARE(changes.last(), (std::pair<QString, int>{QStringLiteral("HomeNet"), 0}));
        QTRY_VERIFY(!popup->property("visible").toBool()); // the list has closed
        QCOMPARE(box->property("displayText").toString(), QStringLiteral("HomeNet"));
    }

    void disabledAndHiddenFollowTheElement()
    {
        element.SetItemsSource({QStringLiteral("A"), QStringLiteral("B")});
        QTRY_COMPARE(box->property("currentIndex").toInt(), -1); // a new list selects nothing by itself
        element.SetSelectedIndex(0);
        changes.clear();
        element.SetIsEnabled(false);
        QVERIFY(!box->isEnabled());
        QMetaObject::invokeMethod(box, "forceActiveFocus");
        QTest::keyClick(view.get(), Qt::Key_Down);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(box));
        // Leaves time for a late reaction; without it the list could be empty merely because
        // nothing had arrived yet.
        QTest::qWait(50);
        QVERIFY(changes.isEmpty());
        QCOMPARE(element.SelectedIndex(), 0);
        element.SetIsEnabled(true);
        element.SetIsVisible(false);
        QVERIFY(!box->isVisible());
        element.SetIsVisible(true);
    }
};

QTEST_MAIN(BoundComboBoxTest)
#include "tst_boundcombobox.moc"
