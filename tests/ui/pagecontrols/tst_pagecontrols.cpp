// The kit's controls in a real (offscreen) window, driven by mouse and keys: the stepper beside
// its entry, the date picker's month view, run-time rows of a layout, list taps, a label of
// tappable spans and the light and dark themes. Screenshots land in the build folder.
#include "kit/Containers.h"
#include "kit/CultureInfo.h"
#include "kit/Elements.h"
#include "kit/Essentials.h"
#include "kit/FormattedText.h"
#include "kit/Pickers.h"
#include "kit/ThemeBinding.h"
#include "ui/ShellScene.h"
#include "ui/UiTest.h"

#include <QApplication>
#include <QPointer>
#include <QQmlExtensionPlugin>
#include <QSignalSpy>

#include "VelmoraQmlPlugins.h" // the project's static QML modules

using namespace Velmora;
using UiTest::findNamed;
using UiTest::findText;

namespace {

class ControlsPage : public Kit::ContentPage {
    Q_OBJECT
    Q_PROPERTY(QObject* stepperLow READ stepperLowObject CONSTANT)
    Q_PROPERTY(QObject* InputLow READ inputLowObject CONSTANT)
    Q_PROPERTY(QObject* startDatePicker READ startDatePickerObject CONSTANT)
    Q_PROPERTY(QObject* licenses READ licensesObject CONSTANT)
    Q_PROPERTY(QObject* mailAddressStack READ mailAddressStackObject CONSTANT)
    Q_PROPERTY(QObject* sensorList READ sensorListObject CONSTANT)
    Q_PROPERTY(QObject* PageTitle READ pageTitleObject CONSTANT)
public:
    QUrl Layout() const override { return QUrl(QStringLiteral("qrc:/test/ControlsLayout.qml")); }
    Kit::Stepper stepperLow{QStringLiteral("stepperLow")};
    Kit::Entry InputLow{QStringLiteral("InputLow")};
    Kit::DatePicker startDatePicker{QStringLiteral("startDatePicker")};
    Kit::Label licenses{QStringLiteral("licenses")};
    Kit::StackLayout mailAddressStack{QStringLiteral("mailAddressStack")};
    Kit::ListView sensorList{QStringLiteral("sensorList")};
    Kit::Label PageTitle{QStringLiteral("PageTitle")};

private:
    QObject* stepperLowObject() { return &stepperLow; }
    QObject* inputLowObject() { return &InputLow; }
    QObject* startDatePickerObject() { return &startDatePicker; }
    QObject* licensesObject() { return &licenses; }
    QObject* mailAddressStackObject() { return &mailAddressStack; }
    QObject* sensorListObject() { return &sensorList; }
    QObject* pageTitleObject() { return &PageTitle; }
};

// A point of a rich text item whose link is `link` (the text item's own hit test).
std::optional<QPoint> pointOfLink(QQuickItem* text, const QString& link)
{
    for (qreal y = 1; y < text->height(); y += 2)
        for (qreal x = 1; x < text->width(); x += 2) {
            QString found;
            QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, found), Q_ARG(qreal, x),
                                      Q_ARG(qreal, y));
            if (found == link)
                return text->mapToScene(QPointF(x, y)).toPoint();
        }
    return std::nullopt;
}

} // namespace

class PageControlsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTest::ShellScene> scene;
    ControlsPage* page = nullptr;
    QQuickWindow* window = nullptr;
    QQuickItem* root = nullptr;

    // A click where the item is drawn now: the window is laid out and rendered first (rows and
    // popups that just came may still move).
    void press(QQuickItem* item)
    {
        QVERIFY(item);
        UiTest::render(window);
        UiTest::clickItem(window, item);
    }

private slots:
    void initTestCase()
    {
        UiTest::Warnings::Install();
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        Kit::Forms::Init({}, {Kit::ControlKind::BusyIndicator, Kit::ControlKind::ComboBox,
                              Kit::ControlKind::TextInputLayout, Kit::ControlKind::Chart});
    }
    void init()
    {
        UiTest::Warnings::Clear();
        scene = std::make_unique<UiTest::ShellScene>();
        QTRY_VERIFY(scene->loaded);
        scene->app.SetUserAppTheme(Kit::AppTheme::Light);
        page = new ControlsPage();
        scene->app.SetMainPage(page);
        window = scene->Show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window)); // keys go to the window that has the focus
        root = window->contentItem();
        QTRY_VERIFY(findNamed(root, "stepperLowControl"));
    }
    void cleanup()
    {
        scene.reset();
        QVERIFY2(UiTest::Warnings::All().isEmpty(), qPrintable(UiTest::Warnings::All().join('\n')));
    }

    // The stepper's buttons and the entry beside it, kept in step the way the threshold page's
    // view model keeps them: a press shows in the entry, a typed number moves the stepper.
    void stepperAndEntryStayInStep()
    {
        Kit::Stepper& stepper = page->stepperLow;
        Kit::Entry& entry = page->InputLow;
        stepper.SetMaximum(21474836);
        stepper.SetValue(10);
        entry.SetText(QStringLiteral("10"));
        connect(&stepper, &Kit::Stepper::ValueChanged, &entry,
                [&entry](double, double v) { entry.SetText(QString::number(static_cast<qint64>(v))); });
        connect(&entry, &Kit::Entry::TextChanged, &stepper, [&stepper](const QString&, const QString& t) {
            bool ok = false;
            const double v = t.toDouble(&ok);
            if (ok)
                stepper.SetValue(v);
        });

        QQuickItem* up = findNamed(root, "stepUp");
        QQuickItem* field = findNamed(root, "inputLowField");
        QVERIFY(up && field);
        press(up);
        QCOMPARE(stepper.Value(), 11.0);
        QTRY_COMPARE(field->property("text").toString(), QStringLiteral("11"));

        press(field);
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        UiTest::typeText(window, QStringLiteral("15"));
        QCOMPARE(entry.Text(), QStringLiteral("15"));
        QCOMPARE(stepper.Value(), 15.0);
        press(findNamed(root, "stepDown"));
        QTRY_COMPARE(field->property("text").toString(), QStringLiteral("14"));

        // At the end of the range the button stands disabled and a click does nothing.
        stepper.SetValue(21474836);
        QTRY_VERIFY(!up->isEnabled());
        press(up);
        QCOMPARE(stepper.Value(), 21474836.0);
    }

    // The month view: days outside the range cannot be picked, a picked day becomes the date
    // and closes the view, Escape closes it without a change.
    void datePickerMonthView()
    {
        Kit::CultureInfo::SetCurrentUICulture(QLocale(QLocale::English, QLocale::UnitedStates));
        Kit::DatePicker& picker = page->startDatePicker;
        picker.SetDate(QDate(2024, 5, 10));
        picker.SetMinimumDate(QDate(2024, 5, 3));
        picker.SetMaximumDate(QDate(2024, 5, 20));
        picker.SetTextColor(QColor(0, 0, 255));
        QSignalSpy selected(&picker, &Kit::DatePicker::DateSelected);
        QTRY_VERIFY(findText(root, "dateText", QStringLiteral("5/10/2024")));

        press(findNamed(root, "dateField"));
        QTRY_VERIFY(findNamed(root, "monthGrid"));
        QTRY_VERIFY(findText(root, "monthTitle", QStringLiteral("May 2024")));
        QTest::qWait(100);
        window->grabWindow().save(QStringLiteral(SCREENSHOT_DIR "/kit-datepicker.png"));
        QVERIFY(!findNamed(root, "nextMonth")->isEnabled()); // June has no day in range
        QVERIFY(!findNamed(root, "previousMonth")->isEnabled());

        press(findNamed(root, "day:2024-5-2")); // before the range: nothing
        QCOMPARE(selected.size(), 0);
        QVERIFY(findNamed(root, "monthGrid"));
        press(findNamed(root, "day:2024-5-15"));
        QCOMPARE(picker.Date(), QDate(2024, 5, 15));
        QCOMPARE(selected.size(), 1);
        QTRY_VERIFY(!findNamed(root, "monthGrid"));
        QTRY_VERIFY(findText(root, "dateText", QStringLiteral("5/15/2024")));

        press(findNamed(root, "dateField"));
        QTRY_VERIFY(findNamed(root, "monthGrid"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!findNamed(root, "monthGrid"));
        QCOMPARE(picker.Date(), QDate(2024, 5, 15));
        QCOMPARE(selected.size(), 1);
    }

    // Rows page code adds and removes while the page is shown: the other rows' controls stay as
    // they are (text being typed included), and a row's own button can remove the row.
    void layoutShowsRunTimeRows()
    {
        Kit::StackLayout& stack = page->mailAddressStack;
        QList<Kit::Entry*> notes;
        QList<Kit::CheckBox*> checks;
        auto addRow = [&](const QString& address) {
            auto* row = new Kit::StackLayout();
            row->SetOrientation(QStringLiteral("Horizontal"));
            auto* label = new Kit::Label();
            label->SetAutomationId(QStringLiteral("mailAddress"));
            label->SetText(address);
            label->SetWidthRequest(200);
            row->Add(label);
            auto* note = new Kit::Entry();
            note->SetAutomationId(QStringLiteral("note:") + address);
            note->SetWidthRequest(120);
            row->Add(note);
            auto* check = new Kit::CheckBox();
            check->SetAutomationId(QStringLiteral("check:") + address);
            row->Add(check);
            auto* remove = new Kit::Button();
            remove->SetAutomationId(QStringLiteral("delete:") + address);
            remove->SetText(QStringLiteral("Delete"));
            remove->SetBackgroundColor(QColor(70, 130, 180));
            remove->SetTextColor(Qt::white);
            row->Add(remove);
            connect(remove, &Kit::Button::Clicked, &stack,
                    [&stack, remove] { stack.Remove(Kit::StackLayout::ParentOf(remove)); });
            stack.Add(row);
            notes << note;
            checks << check;
        };
        addRow(QStringLiteral("a@example.com"));
        addRow(QStringLiteral("b@example.com"));
        addRow(QStringLiteral("c@example.com"));
        QTRY_VERIFY(UiTest::findShowing(root, QStringLiteral("c@example.com")));

        QPointer<QQuickItem> noteOfB = findNamed(root, "element:note:b@example.com");
        QVERIFY(noteOfB);
        QQuickItem* noteField =
            UiTest::findWhere(noteOfB, [](QQuickItem* i) { return i->inherits("QQuickTextField"); });
        QVERIFY(noteField);
        press(noteField);
        UiTest::typeText(window, QStringLiteral("hello"));
        QCOMPARE(notes[1]->Text(), QStringLiteral("hello"));
        press(findNamed(root, "element:check:c@example.com"));
        QVERIFY(checks[2]->IsChecked());
        window->grabWindow().save(QStringLiteral(SCREENSHOT_DIR "/kit-rows.png"));

        stack.RemoveAt(0); // from code
        QTRY_VERIFY(!UiTest::findShowing(root, QStringLiteral("a@example.com")));
        QVERIFY2(noteOfB, "the other rows keep their controls");
        QCOMPARE(noteField->property("text").toString(), QStringLiteral("hello"));

        press(findNamed(root, "element:delete:b@example.com")); // the row's own button
        QTRY_VERIFY(!UiTest::findShowing(root, QStringLiteral("b@example.com")));
        QCOMPARE(stack.Count(), 1);
        QVERIFY(UiTest::findShowing(root, QStringLiteral("c@example.com")));
        stack.Clear();
        QTRY_VERIFY(!UiTest::findShowing(root, QStringLiteral("c@example.com")));
    }

    // A click on a row taps it, every time; the selection is raised once.
    void listRowTappedTwice()
    {
        QObject first, second;
        first.setObjectName(QStringLiteral("Office"));
        second.setObjectName(QStringLiteral("Kitchen"));
        Kit::ListView& list = page->sensorList;
        list.SetItemsSource(QList<QObject*>{&first, &second});
        QSignalSpy tapped(&list, &Kit::ListView::ItemTapped);
        QSignalSpy selected(&list, &Kit::ListView::ItemSelected);
        QTRY_VERIFY(findNamed(root, "sensorRow1"));
        press(findNamed(root, "sensorRow1"));
        press(findNamed(root, "sensorRow1"));
        QCOMPARE(tapped.size(), 2);
        QCOMPARE(tapped.at(1).at(0).value<QObject*>(), &second);
        QCOMPARE(tapped.at(1).at(1).toInt(), 1);
        QCOMPARE(selected.size(), 1);
        list.SetItemsSource(nullptr);
    }

    // The licence list: only the licence spans are links, a click runs that span's command (which
    // opens its address through the launcher), and the links are drawn in their own colour.
    void formattedLabelTapsTheRightSpan()
    {
        QList<QUrl> launched;
        Kit::Launcher::SetHandler([&launched](const QUrl& url) {
            launched << url;
            return true;
        });
        auto* text = new Kit::FormattedString();
        page->licenses.SetFormattedText(text);
        page->licenses.SetIsBold(true);
        page->licenses.SetFontSize(QStringLiteral("Small"));
        auto line = [text](const QString& name) {
            text->Add(name);
            text->Add(QStringLiteral("\n"));
        };
        auto link = [text](const QString& shown, const QString& address) {
            Kit::Span* span = text->Add(shown);
            span->SetTextColor(QColor(0, 0, 255));
            span->SetTextDecorations(QStringLiteral("Underline"));
            span->SetCommandParameter(address);
            span->SetCommand([](const QVariant& a) { Kit::Launcher::OpenAsync(QUrl(a.toString())); });
        };
        line(QStringLiteral("Qt Quick"));
        link(QStringLiteral("GNU LGPL 3.0"), QStringLiteral("https://licenses.example/lgpl-3.0"));
        text->Add(QStringLiteral("\n"));
        text->Add(QStringLiteral("\n"));
        line(QStringLiteral("QCoro <async>")); // markup in a name stays text
        link(QStringLiteral("MIT License"), QStringLiteral("https://licenses.example/mit"));

        QQuickItem* label = findNamed(root, "licenseLabel");
        QTRY_VERIFY(label && label->property("text").toString().contains("MIT License"));
        QTRY_VERIFY(label->height() > 40);
        UiTest::render(window);
        QVERIFY(label->property("text").toString().contains("QCoro &lt;async&gt;"));
        const std::optional<QPoint> mit = pointOfLink(label, QStringLiteral("span:7"));
        const std::optional<QPoint> lgpl = pointOfLink(label, QStringLiteral("span:2"));
        QVERIFY(mit && lgpl);
        QVERIFY(!pointOfLink(label, QStringLiteral("span:0"))); // a library name is no link

        QTest::mouseClick(window, Qt::LeftButton, {}, *mit);
        QTRY_COMPARE(launched, QList<QUrl>{QUrl(QStringLiteral("https://licenses.example/mit"))});
        QTest::mouseClick(window, Qt::LeftButton, {},
                          UiTest::centreOf(label) - QPoint(0, label->height() / 2 - 4));
        QTest::mouseClick(window, Qt::LeftButton, {}, *lgpl);
        QTRY_COMPARE(launched.size(), 2);
        QCOMPARE(launched.at(1), QUrl(QStringLiteral("https://licenses.example/lgpl-3.0")));

        const QImage shot = window->grabWindow();
        shot.save(QStringLiteral(SCREENSHOT_DIR "/kit-spans.png"));
        // Somewhere along the link's line there is the span's blue.
        bool blue = false;
        const QPoint p = *mit * window->devicePixelRatio();
        for (int x = std::max(0, p.x() - 60); x < std::min(shot.width(), p.x() + 60) && !blue; ++x)
            for (int dy = -6; dy <= 6 && !blue; ++dy)
                blue = UiTest::near(shot.pixelColor(x, std::clamp(p.y() + dy, 0, shot.height() - 1)),
                                    QColor(0, 0, 255), 60);
        QVERIFY2(blue, "the link is drawn in its span's colour");
        Kit::Launcher::SetHandler(nullptr);
    }

    // Light and dark: the layout's themed colours and the page's theme-bound element colours
    // switch together.
    void followsTheTheme()
    {
        page->PageTitle.SetText(QStringLiteral("Open Source License"));
        Kit::AppThemeBinding::Bind(&page->PageTitle, &Kit::Label::SetTextColor, QColor(Qt::black),
                                   QColor(Qt::white));
        QQuickItem* title = findNamed(root, "themedTitle");
        QVERIFY(title);
        auto backgroundAt = [&] {
            return window->grabWindow().pixelColor(window->width() - 5, window->height() - 5);
        };
        QTRY_VERIFY(UiTest::near(backgroundAt(), Qt::white));
        QCOMPARE(title->property("color").value<QColor>(), QColor(Qt::black));
        window->grabWindow().save(QStringLiteral(SCREENSHOT_DIR "/kit-theme-light.png"));

        scene->app.SetUserAppTheme(Kit::AppTheme::Dark);
        QTRY_VERIFY(UiTest::near(backgroundAt(), Qt::black));
        QTRY_COMPARE(title->property("color").value<QColor>(), QColor(Qt::white));
        window->grabWindow().save(QStringLiteral(SCREENSHOT_DIR "/kit-theme-dark.png"));
        scene->app.SetUserAppTheme(Kit::AppTheme::Light);
        QTRY_VERIFY(UiTest::near(backgroundAt(), Qt::white));
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication a(argc, argv);
    PageControlsTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_pagecontrols.moc"
