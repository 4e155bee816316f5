// Numeric entries, labels made of tappable spans, and values that follow the light or dark theme.
#include "KitTest.h"
#include "kit/Application.h"
#include "kit/Behaviors.h"
#include "kit/CultureInfo.h"
#include "kit/Elements.h"
#include "kit/Essentials.h"
#include "kit/FormattedText.h"
#include "kit/ThemeBinding.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Velmora;

// Drives the kit's entry, label and span objects directly, without a window, and checks what they
// report after each change. Text goes into an entry and its validation behaviour is read back;
// taps go to spans by index or by pointer and end in commands or signals; theme changes go through
// the application object and show up in a label's colours. The culture and the launcher's handler
// are shared by the whole process, so tests that change them depend on their being put back.
class LabelsEntriesTest : public QObject {
    Q_OBJECT
private slots:
    // The data rows switch to Japanese and German; without this, a later test that types "2.5"
    // would be read by German rules, where the point groups digits.
    void cleanup()
    {
        Kit::CultureInfo::SetCurrentUICulture(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // The threshold page's entries: whole numbers only (no decimal places at all).
    void wholeNumbers_data()
    {
        QTest::addColumn<QString>("culture");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("digits") << "en_US"
                                << "15" << true;
        QTest::newRow("zero") << "en_US"
                              << "0" << true;
        QTest::newRow("large") << "en_US"
                               << "21474837" << true; // the page's own check catches it
        QTest::newRow("empty") << "en_US"
                               << "" << false;
        QTest::newRow("letters") << "en_US"
                                 << "abc" << false;
        QTest::newRow("decimal") << "en_US"
                                 << "10.5" << false;
        QTest::newRow("bare separator") << "en_US"
                                        << "14." << false;
        QTest::newRow("leading separator") << "en_US"
                                           << ".5" << false;
        QTest::newRow("full-width digits") << "ja_JP" << QString::fromUtf8("１５") << false;
        // The comma starts a decimal part here, and with zero decimal places allowed "10,5" fails
        // just as "10.5" does in English.
        QTest::newRow("comma is the separator in German") << "de_DE"
                                                          << "10,5" << false;
        // The same point that makes "10.5" a decimal in English is a group mark here, so the text
        // reads as one thousand, a whole number.
        QTest::newRow("point groups in German") << "de_DE"
                                                << "1.000" << true;
    }
    void wholeNumbers()
    {
        QFETCH(QString, culture);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // Set before the text is entered, so that the behaviour judges the text by the row's own
        // culture.
        Kit::CultureInfo::SetCurrentUICulture(QLocale(culture));
        Kit::Entry entry(QStringLiteral("InputLow"));
        entry.SetKeyboard(Kit::Keyboard::Numeric);
        auto* numeric = new Kit::NumericValidationBehavior(&entry);
        // Minimum and maximum both at 0 rule out even a separator with nothing after it, as in
        // "14.".
        numeric->SetMinimumDecimalPlaces(0);
        numeric->SetMaximumDecimalPlaces(0);
        entry.SetText(text);
        QCOMPARE(numeric->IsValid(), valid);
        // The behaviour can be found again from its entry alone, so other code need not keep the
        // pointer.
        QCOMPARE(Kit::NumericValidationBehavior::Of(&entry), numeric);
    }

    // The behaviour follows the text as it is typed, and never changes it.
    void validityFollowsTheText()
    {
        Kit::Entry entry;
        auto* numeric = new Kit::NumericValidationBehavior(&entry);
        numeric->SetMaximumDecimalPlaces(1);
        numeric->SetMinimumValue(0);
        numeric->SetMaximumValue(50);
        // An empty entry counts as not valid, so the first valid text is already a change.
        QVERIFY(numeric->IsNotValid());
        QSignalSpy changes(numeric, &Kit::NumericValidationBehavior::IsValidChanged);
        entry.SetText(QStringLiteral("2"));
        QVERIFY(numeric->IsValid());
        entry.SetText(QStringLiteral("2.5"));
        QVERIFY(numeric->IsValid());
        // Within 0 to 50, but two decimal places exceed the limit of one.
        entry.SetText(QStringLiteral("2.55"));
        QVERIFY(numeric->IsNotValid());
        // No decimals this time: 51 fails on the maximum of 50. The state was already not valid,
        // so no signal follows.
        entry.SetText(QStringLiteral("51"));
        QVERIFY(numeric->IsNotValid());
        QCOMPARE(entry.Text(), QStringLiteral("51"));
        // Signals mark changes of state, not keystrokes: four texts give two, as "2.5" stays valid
        // and "51" stays not valid.
        QCOMPARE(changes.size(), 2); // valid at "2", not valid again at "2.55"
    }

    // Each span taps alone: its own handler and command, with its own parameter.
    void spansTapAlone()
    {
        Kit::Label list(QStringLiteral("licenses"));
        auto* text = new Kit::FormattedString();
        list.SetFormattedText(text);
        text->Add(QStringLiteral("Qt"));
        text->Add(QStringLiteral("\n"));
        QStringList opened;
        auto link = [&](const QString& shown, const QString& address) {
            Kit::Span* span = text->Add(shown);
            span->SetTextColor(Qt::blue);
            span->SetTextDecorations(QStringLiteral("Underline"));
            span->SetCommandParameter(address);
            // The command is handed the span's own parameter at the tap, so one kind of handler
            // serves every link.
            span->SetCommand([&opened](const QVariant& p) { opened << p.toString(); });
            return span;
        };
        Kit::Span* lgpl = link(QStringLiteral("LGPL"), QStringLiteral("https://licenses.example/lgpl"));
        text->Add(QStringLiteral("\n"));
        Kit::Span* mit = link(QStringLiteral("MIT License"), QStringLiteral("https://licenses.example/mit"));

        QCOMPARE(text->ToString(), QStringLiteral("Qt\nLGPL\nMIT License"));
        // Neither a command nor a listener is attached yet, so this span is plain text.
        QVERIFY(!text->Spans().at(0)->IsTappable());
        QVERIFY(lgpl->IsTappable());
        text->TapSpan(0); // a library name: nothing
        // Indexes count every span, line breaks included: 0 is "Qt", 1 a break, 2 "LGPL", 3 a
        // break and 4 "MIT License".
        text->TapSpan(4);
        text->TapSpan(4); // again: again
        text->TapSpan(2);
        QCOMPARE(opened, (QStringList{"https://licenses.example/mit", "https://licenses.example/mit",
                                      "https://licenses.example/lgpl"}));

        // A listener makes a span a link as well; a hidden label takes no taps.
        Kit::Span* name = text->Spans().at(0);
        // Has to be watching before the next line, because connecting a listener to Tapped is
        // itself what triggers Changed.
        QSignalSpy changed(text, &Kit::FormattedString::Changed);
        QSignalSpy tapped(name, &Kit::Span::Tapped);
        QVERIFY(name->IsTappable());
        QVERIFY(changed.size() >= 1);
        text->TapSpan(0);
        QCOMPARE(tapped.size(), 1);
        list.SetIsVisible(false);
        // Tapping the span directly gets no further than tapping through the text: the hidden
        // label stops it, and the three earlier openings remain the total.
        mit->Tap();
        QCOMPARE(opened.size(), 3);

        // An unknown decoration name is refused with an error instead of being ignored.
        KIT_VERIFY_LOGIC_ERROR(KitTest::call([&] { mit->SetTextDecorations(QStringLiteral("Blink")); }),
                               "Underline");
    }

    // The licence links open through the kit's launcher; a failing handler is reported.
    void spanOpensThroughTheLauncher()
    {
        QList<QUrl> launched;
        // Stands in for the system's browser, so the test records the address instead of opening
        // it.
        Kit::Launcher::SetHandler([&launched](const QUrl& url) {
            launched << url;
            return true;
        });
        Kit::FormattedString text;
        Kit::Span* span = text.Add(QStringLiteral("Apache License"));
        span->SetCommandParameter(QStringLiteral("https://licenses.example/apache"));
        span->SetCommand([](const QVariant& address) { Kit::Launcher::OpenAsync(QUrl(address.toString())); });
        span->Tap();
        // Waits with the event loop running, so the launch may also arrive after Tap has returned.
        QTRY_COMPARE(launched, QList<QUrl>{QUrl(QStringLiteral("https://licenses.example/apache"))});
        // The handler refers to a local list and would outlive it, so it is taken away before the
        // test ends.
        Kit::Launcher::SetHandler(nullptr);

        connect(span, &Kit::Span::Tapped, span, [] { throw std::runtime_error("no browser"); });
        QTest::ignoreMessage(QtCriticalMsg, "Span.Tapped failed: no browser");
        span->Tap();
    }

    // Values bound to the theme follow the application's theme and stop with their target.
    void themeBindingFollowsTheTheme()
    {
        Kit::Application app;
        // Chosen before binding, so the first colours do not depend on the system's own theme.
        app.SetUserAppTheme(Kit::AppTheme::Light);
        auto title = std::make_unique<Kit::Label>(QStringLiteral("PageTitle"));
        // The light value comes first, the dark one second; the setter is what the binding calls
        // at each change.
        Kit::AppThemeBinding::Bind(title.get(), &Kit::Label::SetTextColor, QColor(Qt::black),
                                   QColor(Qt::white));
        // A second binding on the same label with another setter: both have to follow the theme
        // side by side.
        Kit::AppThemeBinding::Bind(title.get(), &Kit::View::SetBackgroundColor, QColor(Qt::white),
                                   QColor(Qt::black));
        // Binding applies the current theme's value at once, without waiting for a change.
        QCOMPARE(title->TextColor(), QColor(Qt::black));
        QCOMPARE(title->BackgroundColor(), QColor(Qt::white));
        app.SetUserAppTheme(Kit::AppTheme::Dark);
        QCOMPARE(title->TextColor(), QColor(Qt::white));
        QCOMPARE(title->BackgroundColor(), QColor(Qt::black));
        app.SetUserAppTheme(Kit::AppTheme::Light);
        QCOMPARE(title->TextColor(), QColor(Qt::black));
        title.reset();
        // Nothing is left to compare; a binding still holding the label would call a setter on a
        // destroyed object here.
        app.SetUserAppTheme(Kit::AppTheme::Dark); // the binding went with its label
    }
};

// Supplies the application object whose event loop the waiting macro in the launcher test runs.
QTEST_MAIN(LabelsEntriesTest)
#include "tst_labelsentries.moc"
