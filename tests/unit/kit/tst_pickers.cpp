// The stepper and the date picker: values kept in their range, the events pages handle, the
// window's presses and picks.
#include "KitTest.h"
#include "kit/CultureInfo.h"
#include "kit/Pickers.h"
#include "kit/Timing.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Velmora;

class PickersTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        Kit::Clock::Set(nullptr);
        Kit::CultureInfo::SetCurrentUICulture(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Values set from code land inside the range, rounded to the increment's precision; every
    // change raises ValueChanged once with the old and the new value.
    void stepperKeepsItsValueInRange_data()
    {
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("set");
        QTest::addColumn<double>("expected");
        QTest::newRow("inside") << 100.0 << 42.0 << 42.0;
        QTest::newRow("above the maximum") << 100.0 << 150.0 << 100.0;
        QTest::newRow("below the minimum") << 100.0 << -5.0 << 0.0;
        // The threshold page's limit: the largest hundredfold that still fits 32 bits.
        QTest::newRow("threshold limit") << 21474836.0 << 21474837.0 << 21474836.0;
        QTest::newRow("rounded to the increment's digits") << 100.0 << 2.000004 << 2.0;
    }
    void stepperKeepsItsValueInRange()
    {
        QFETCH(double, maximum);
        QFETCH(double, set);
        QFETCH(double, expected);
        Kit::Stepper stepper(QStringLiteral("stepperLow"));
        stepper.SetMaximum(maximum);
        stepper.SetValue(50);
        QSignalSpy changed(&stepper, &Kit::Stepper::ValueChanged);
        stepper.SetValue(set);
        QCOMPARE(stepper.Value(), expected);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toDouble(), 50.0);
        QCOMPARE(changed.at(0).at(1).toDouble(), expected);
        stepper.SetValue(set); // the same value again: no event
        QCOMPARE(changed.size(), 1);
    }

    void stepperRangeStaysOrdered()
    {
        Kit::Stepper stepper;
        stepper.SetValue(80);
        QSignalSpy changed(&stepper, &Kit::Stepper::ValueChanged);
        KIT_VERIFY_LOGIC_ERROR(KitTest::call([&] { stepper.SetMinimum(100); }), "below Maximum");
        QCOMPARE(stepper.Minimum(), 0.0);
        KIT_VERIFY_LOGIC_ERROR(KitTest::call([&] { stepper.SetMaximum(0); }), "above Minimum");
        QCOMPARE(stepper.Maximum(), 100.0);
        KIT_VERIFY_LOGIC_ERROR(KitTest::call([&] { stepper.SetIncrement(0); }), "positive");
        QCOMPARE(changed.size(), 0);

        // A range that moves past the value takes the value with it.
        stepper.SetMaximum(50);
        QCOMPARE(stepper.Value(), 50.0);
        stepper.SetMaximum(70);
        stepper.SetMinimum(60);
        QCOMPARE(stepper.Value(), 60.0);
        QCOMPARE(changed.size(), 2);
    }

    // The plus and minus buttons: one increment per press, nothing past the ends, nothing while
    // disabled; a tenth increment adds up without drifting.
    void stepperButtonsStep()
    {
        Kit::Stepper stepper;
        stepper.SetMaximum(2);
        QVERIFY(!stepper.CanStepDown());
        stepper.StepDown();
        QCOMPARE(stepper.Value(), 0.0);
        stepper.StepUp();
        stepper.StepUp();
        QCOMPARE(stepper.Value(), 2.0);
        QVERIFY(!stepper.CanStepUp());
        stepper.StepUp();
        QCOMPARE(stepper.Value(), 2.0);
        stepper.SetIsEnabled(false);
        stepper.StepDown();
        QCOMPARE(stepper.Value(), 2.0);

        Kit::Stepper fine;
        fine.SetIncrement(0.1);
        for (int i = 0; i < 10; ++i)
            fine.StepUp();
        QCOMPARE(fine.Value(), 1.0); // not 0.9999999999999999
        for (int i = 0; i < 3; ++i)
            fine.StepDown();
        QCOMPARE(fine.Value(), 0.7);
    }

    void stepperHandlerErrorsAreReported()
    {
        Kit::Stepper stepper;
        connect(&stepper, &Kit::Stepper::ValueChanged, &stepper, [] { throw std::runtime_error("boom"); });
        QTest::ignoreMessage(QtCriticalMsg, "Stepper.ValueChanged failed: boom");
        stepper.StepUp(); // from the window: reported, not thrown
        QCOMPARE(stepper.Value(), 1.0);
        // Page code setting the value itself gets the error.
        QCOMPARE(KitTest::call([&] { stepper.SetValue(5); }).kind, KitTest::Outcome::OtherError);
    }

    void datePickerStartsTodayInItsRange()
    {
        Kit::Clock::Set([] { return QDateTime(QDate(2024, 5, 10), QTime(23, 30), Qt::UTC); });
        Kit::DatePicker picker;
        QCOMPARE(picker.Date(), Kit::Clock::Now().date()); // today where the user is
        QCOMPARE(picker.Date().year(), 2024);
        QCOMPARE(picker.MinimumDate(), QDate(1900, 1, 1));
        QCOMPARE(picker.MaximumDate(), QDate(2100, 12, 31));
        QCOMPARE(picker.Format(), QStringLiteral("d"));
    }

    // Dates outside the range land on its nearer end; DateSelected carries the old and the new
    // date once per change; the range's ends keep their order.
    void datePickerKeepsItsDateInRange()
    {
        Kit::DatePicker picker;
        picker.SetDate(QDate(2024, 5, 1));
        QSignalSpy selected(&picker, &Kit::DatePicker::DateSelected);
        picker.SetMaximumDate(QDate(2024, 4, 30)); // pulls the date back
        QCOMPARE(picker.Date(), QDate(2024, 4, 30));
        picker.SetDate(QDate(2030, 1, 1));
        QCOMPARE(picker.Date(), QDate(2024, 4, 30));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0).at(0).toDate(), QDate(2024, 5, 1));
        QCOMPARE(selected.at(0).at(1).toDate(), QDate(2024, 4, 30));

        KIT_VERIFY_LOGIC_ERROR(KitTest::call([&] { picker.SetMinimumDate(QDate(2024, 5, 1)); }),
                               "MinimumDate");
        KIT_VERIFY_LOGIC_ERROR(KitTest::call([&] { picker.SetDate(QDate()); }), "valid");
        QCOMPARE(picker.MinimumDate(), QDate(1900, 1, 1));
        picker.SetMinimumDate(QDate(2024, 4, 30)); // one day: allowed
        QCOMPARE(picker.Date(), QDate(2024, 4, 30));
        QCOMPARE(selected.size(), 1);
    }

    // The month view's questions and its pick.
    void datePickerMonthView()
    {
        Kit::DatePicker picker;
        picker.SetDate(QDate(2024, 3, 15));
        picker.SetMinimumDate(QDate(2024, 3, 10));
        picker.SetMaximumDate(QDate(2024, 4, 5));
        QVERIFY(!picker.IsSelectable(2024, 3, 9));
        QVERIFY(picker.IsSelectable(2024, 3, 10));
        QVERIFY(picker.IsSelectable(2024, 4, 5));
        QVERIFY(!picker.IsSelectable(2024, 2, 30)); // no such day
        QVERIFY(!picker.HasSelectableDayIn(2024, 2));
        QVERIFY(picker.HasSelectableDayIn(2024, 3));
        QVERIFY(picker.HasSelectableDayIn(2024, 4));
        QVERIFY(!picker.HasSelectableDayIn(2024, 5));

        QSignalSpy selected(&picker, &Kit::DatePicker::DateSelected);
        picker.SelectDay(2024, 3, 9); // outside: ignored
        picker.SelectDay(2024, 4, 2);
        QCOMPARE(picker.Date(), QDate(2024, 4, 2));
        QCOMPARE(QList<int>({picker.Year(), picker.Month(), picker.Day()}), QList<int>({2024, 4, 2}));
        picker.SetIsEnabled(false);
        picker.SelectDay(2024, 4, 3);
        QCOMPARE(picker.Date(), QDate(2024, 4, 2));
        QCOMPARE(selected.size(), 1);
    }

    void datePickerFormats_data()
    {
        QTest::addColumn<QString>("culture");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // "d" is the culture's short date with a four-digit year, as the design's platform writes it.
        QTest::newRow("d en-US") << "en_US"
                                 << "d"
                                 << "5/1/2024";
        QTest::newRow("d ja-JP") << "ja_JP"
                                 << "d"
                                 << "2024/05/01";
        QTest::newRow("d de-DE") << "de_DE"
                                 << "d"
                                 << "01.05.2024";
        QTest::newRow("empty is d") << "en_US"
                                    << ""
                                    << "5/1/2024";
        QTest::newRow("D en-US") << "en_US"
                                 << "D"
                                 << "Wednesday, May 1, 2024";
        QTest::newRow("custom") << "en_US"
                                << "yyyy-MM-dd"
                                << "2024-05-01";
    }
    void datePickerFormats()
    {
        QFETCH(QString, culture);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        Kit::DatePicker picker;
        picker.SetDate(QDate(2024, 5, 1));
        picker.SetFormat(format);
        Kit::CultureInfo::SetCurrentUICulture(QLocale(culture));
        QCOMPARE(picker.DisplayText(), expected);
    }

    void datePickerTextFollowsTheCulture()
    {
        Kit::CultureInfo::SetCurrentUICulture(QLocale(QLocale::English, QLocale::UnitedStates));
        Kit::DatePicker picker;
        picker.SetDate(QDate(2024, 5, 1));
        QSignalSpy text(&picker, &Kit::DatePicker::DisplayTextChanged);
        Kit::CultureInfo::SetCurrentUICulture(QLocale(QLocale::Japanese, QLocale::Japan));
        QVERIFY(text.size() >= 1);
        QCOMPARE(picker.DisplayText(), QStringLiteral("2024/05/01"));
    }
};

QTEST_GUILESS_MAIN(PickersTest)
#include "tst_pickers.moc"
