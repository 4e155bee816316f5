#pragma once
#include "Elements.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Velmora::Kit {

// A pair of buttons that step a number between Minimum and Maximum by Increment. Value always
// lies in [Minimum, Maximum] (setting it outside puts it on the nearer end) and is rounded to the
// precision of Increment, so that repeated steps do not drift. Minimum must stay below Maximum:
// a value that breaks that fails with std::invalid_argument and changes nothing.
class Stepper : public Velmora::Kit::View {
    Q_OBJECT
    QML_NAMED_ELEMENT(StepperElement)
    QML_UNCREATABLE("elements belong to their page")
    Q_PROPERTY(double Value READ Value WRITE SetValue NOTIFY ValueChanged)
    Q_PROPERTY(double Minimum READ Minimum WRITE SetMinimum NOTIFY MinimumChanged)
    Q_PROPERTY(double Maximum READ Maximum WRITE SetMaximum NOTIFY MaximumChanged)
    Q_PROPERTY(double Increment READ Increment WRITE SetIncrement NOTIFY IncrementChanged)
    Q_PROPERTY(bool CanStepUp READ CanStepUp NOTIFY LimitsReached)
    Q_PROPERTY(bool CanStepDown READ CanStepDown NOTIFY LimitsReached)
public:
    using View::View;
    double Value() const { return value_; }
    // Raises ValueChanged(old, new) when the (limited, rounded) value differs.
    void SetValue(double value);
    double Minimum() const { return minimum_; }
    void SetMinimum(double minimum); // must be below Maximum; Value follows into the range
    double Maximum() const { return maximum_; }
    void SetMaximum(double maximum); // must be above Minimum; Value follows into the range
    double Increment() const { return increment_; }
    void SetIncrement(double increment); // must be positive
    bool CanStepUp() const { return value_ < maximum_; }
    bool CanStepDown() const { return value_ > minimum_; }

    // The plus and minus buttons (the user or a test): one Increment up or down. Ignored while
    // the stepper is disabled or hidden; an error of a handler is reported, never thrown.
    Q_INVOKABLE void StepUp();
    Q_INVOKABLE void StepDown();

signals:
    void ValueChanged(double oldValue, double newValue);
    void MinimumChanged();
    void MaximumChanged();
    void IncrementChanged();
    void LimitsReached(); // CanStepUp or CanStepDown may have changed

private:
    double limited(double value) const;
    void step(double by, const char* where);
    double value_ = 0;
    double minimum_ = 0;
    double maximum_ = 100;
    double increment_ = 1;
    int digits_ = 4; // decimal places kept, from the increment
};

// A date field that opens a month view. Date always lies in [MinimumDate, MaximumDate] (a date
// outside is put on the nearer end); the range's ends must keep their order, or the call fails
// with std::invalid_argument and changes nothing. Format is a .NET-style date format: "d" (the
// culture's short date, with a four-digit year), "D" (long date) or a custom pattern such as
// "yyyy-MM-dd"; DisplayText is the date in that format and the current culture.
class DatePicker : public Velmora::Kit::View {
    Q_OBJECT
    QML_NAMED_ELEMENT(DatePickerElement)
    QML_UNCREATABLE("elements belong to their page")
    Q_PROPERTY(QDate Date READ Date WRITE SetDate NOTIFY DateChanged)
    Q_PROPERTY(QDate MinimumDate READ MinimumDate WRITE SetMinimumDate NOTIFY MinimumDateChanged)
    Q_PROPERTY(QDate MaximumDate READ MaximumDate WRITE SetMaximumDate NOTIFY MaximumDateChanged)
    Q_PROPERTY(QString Format READ Format WRITE SetFormat NOTIFY FormatChanged)
    Q_PROPERTY(QString DisplayText READ DisplayText NOTIFY DisplayTextChanged)
    Q_PROPERTY(QColor TextColor READ TextColor WRITE SetTextColor NOTIFY TextColorChanged)
    Q_PROPERTY(QString FontSize READ FontSize WRITE SetFontSize NOTIFY FontSizeChanged)
    // The date's parts for the month view (months 1 to 12).
    Q_PROPERTY(int Year READ Year NOTIFY DateChanged)
    Q_PROPERTY(int Month READ Month NOTIFY DateChanged)
    Q_PROPERTY(int Day READ Day NOTIFY DateChanged)
public:
    // Date starts as today (Clock), the range as 1900-01-01 to 2100-12-31, Format as "d".
    explicit DatePicker(const QString& name = {}, QObject* parent = nullptr);
    QDate Date() const { return date_; }
    // Raises DateSelected(old, new) when the (limited) date differs; an invalid date fails with
    // std::invalid_argument.
    void SetDate(const QDate& date);
    QDate MinimumDate() const { return minimum_; }
    void SetMinimumDate(const QDate& date);
    QDate MaximumDate() const { return maximum_; }
    void SetMaximumDate(const QDate& date);
    QString Format() const { return format_; }
    void SetFormat(const QString& format);
    QString DisplayText() const;
    QColor TextColor() const { return textColor_; }
    void SetTextColor(const QColor& c);
    QString FontSize() const { return fontSize_; }
    void SetFontSize(const QString& named);
    int Year() const { return date_.year(); }
    int Month() const { return date_.month(); }
    int Day() const { return date_.day(); }

    // The month view: whether a day may be picked, whether a month holds such a day, and the
    // user's pick (ignored while the picker is disabled or hidden, or for a day outside the
    // range; an error of a handler is reported, never thrown into the window).
    Q_INVOKABLE bool IsSelectable(int year, int month, int day) const;
    Q_INVOKABLE bool HasSelectableDayIn(int year, int month) const;
    Q_INVOKABLE void SelectDay(int year, int month, int day);

    // The text of `date` in a .NET-style `format` for `culture` (as DisplayText uses it).
    static QString FormatDate(const QDate& date, const QString& format, const QLocale& culture);

signals:
    void DateSelected(const QDate& oldDate, const QDate& newDate);
    void DateChanged();
    void MinimumDateChanged();
    void MaximumDateChanged();
    void FormatChanged();
    void DisplayTextChanged();
    void TextColorChanged();
    void FontSizeChanged();

private:
    void applyDate(const QDate& date);
    QDate date_;
    QDate minimum_{1900, 1, 1};
    QDate maximum_{2100, 12, 31};
    QString format_ = QStringLiteral("d");
    QColor textColor_{Qt::transparent};
    QString fontSize_ = QStringLiteral("Default");
};

} // namespace Velmora::Kit
