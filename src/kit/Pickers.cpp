/*
 * Keeps a number and a date inside their ranges and tells listeners when they move. Setters
 * validate first and throw before anything is stored; then every change of value goes through
 * SetValue or applyDate, which limits, compares, stores and only then emits. Moving an end of a
 * range sends the current value down the same path. User actions take it too, but inside
 * ReportErrors and only while the element is enabled and visible.
 */
#include "Pickers.h"
#include "CultureInfo.h"
#include "DebugLog.h"
#include "Timing.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Velmora::Kit {

// ---- Stepper ------------------------------------------------------------------------------

double Stepper::limited(double value) const
{
    // Rounding comes before clamping, so it cannot push the result past an end: with 4 digits and
    // a maximum of 2.00006, 2.00006 rounds to 2.0001 and is clamped back.
    const double scale = std::pow(10.0, digits_);
    const double rounded = std::round(value * scale) / scale;
    // The scaling can overflow for huge values; the unrounded value is clamped instead, so
    // infinity lands on Maximum.
    return std::clamp(std::isfinite(rounded) ? rounded : value, minimum_, maximum_);
}

void Stepper::SetValue(double value)
{
    // NaN would pass through std::clamp unchanged, since every comparison with it is false.
    if (std::isnan(value))
        throw std::invalid_argument("Stepper.Value: not a number");
    const double next = limited(value);
    if (next == value_)
        return;
    const double old = value_;
    // Both flags are computed from value_, so they must be read before it changes. Going from 99
    // to 100 with a maximum of 100 flips CanStepUp and emits LimitsReached; 50 to 51 does not.
    const bool couldUp = CanStepUp(), couldDown = CanStepDown();
    value_ = next;
    emit ValueChanged(old, next);
    if (couldUp != CanStepUp() || couldDown != CanStepDown())
        emit LimitsReached();
}

void Stepper::SetMinimum(double minimum)
{
    // The negated comparison also rejects NaN.
    if (!(minimum < maximum_))
        throw std::invalid_argument("Stepper.Minimum must be below Maximum");
    if (minimum == minimum_)
        return;
    minimum_ = minimum;
    emit MinimumChanged();
    SetValue(value_);
    // Needed even if the value stays: with the value at 5, raising the minimum from 0 to 5 makes
    // SetValue return early, yet CanStepDown turns false.
    emit LimitsReached();
}

void Stepper::SetMaximum(double maximum)
{
    if (!(maximum > minimum_))
        throw std::invalid_argument("Stepper.Maximum must be above Minimum");
    if (maximum == maximum_)
        return;
    maximum_ = maximum;
    emit MaximumChanged();
    SetValue(value_);
    emit LimitsReached();
}

void Stepper::SetIncrement(double increment)
{
    if (!(increment > 0) || !std::isfinite(increment))
        throw std::invalid_argument("Stepper.Increment must be positive");
    if (increment == increment_)
        return;
    increment_ = increment;
    // Keeps about four digits beyond the increment's own magnitude: 1 gives 4, 0.25 gives 4 (4.6
    // truncated), 1000 gives 1.
    digits_ = std::clamp(static_cast<int>(-std::log10(increment) + 4), 1, 15);
    emit IncrementChanged();
}

void Stepper::step(double by, const char* where)
{
    if (IsEnabled() && IsVisible())
        ReportErrors(where, [this, by] { SetValue(value_ + by); });
}

void Stepper::StepUp()
{
    step(increment_, "Stepper.ValueChanged");
}

void Stepper::StepDown()
{
    step(-increment_, "Stepper.ValueChanged");
}

// ---- DatePicker ---------------------------------------------------------------------------

DatePicker::DatePicker(const QString& name, QObject* parent) : View(name, parent)
{
    date_ = std::clamp(Clock::Now().date(), minimum_, maximum_);
    // DisplayText is computed on each read, so a culture change only has to announce it.
    if (QCoreApplication::instance())
        connect(CultureInfo::Instance(), &CultureInfo::CurrentUICultureChanged, this,
                &DatePicker::DisplayTextChanged);
}

// The single place where the date changes after construction. DateSelected goes last, when the new
// date is stored and the property notifications are out.
void DatePicker::applyDate(const QDate& date)
{
    const QDate next = std::clamp(date, minimum_, maximum_);
    if (next == date_)
        return;
    const QDate old = date_;
    date_ = next;
    emit DateChanged();
    emit DisplayTextChanged();
    emit DateSelected(old, next);
}

void DatePicker::SetDate(const QDate& date)
{
    if (!date.isValid())
        throw std::invalid_argument("DatePicker.Date: not a valid date");
    applyDate(date);
}

void DatePicker::SetMinimumDate(const QDate& date)
{
    // Equal ends are allowed, unlike in Stepper: they leave a range of one day.
    if (!date.isValid() || date > maximum_)
        throw std::invalid_argument("DatePicker.MinimumDate must be a date not after MaximumDate");
    if (date == minimum_)
        return;
    minimum_ = date;
    emit MinimumDateChanged();
    applyDate(date_);
}

void DatePicker::SetMaximumDate(const QDate& date)
{
    if (!date.isValid() || date < minimum_)
        throw std::invalid_argument("DatePicker.MaximumDate must be a date not before MinimumDate");
    if (date == maximum_)
        return;
    maximum_ = date;
    emit MaximumDateChanged();
    applyDate(date_);
}

void DatePicker::SetFormat(const QString& format)
{
    if (format == format_)
        return;
    format_ = format;
    emit FormatChanged();
    emit DisplayTextChanged();
}

void DatePicker::SetTextColor(const QColor& c)
{
    if (c == textColor_)
        return;
    textColor_ = c;
    emit TextColorChanged();
}

void DatePicker::SetFontSize(const QString& named)
{
    if (named == fontSize_)
        return;
    fontSize_ = named;
    emit FontSizeChanged();
}

QString DatePicker::FormatDate(const QDate& date, const QString& format, const QLocale& culture)
{
    // Must be caught before the custom patterns, where Qt reads a lone "d" as the day number.
    if (format.isEmpty() || format == QLatin1String("d")) {
        // The culture's short date; .NET writes its year with four digits where the culture
        // data has two ("M/d/yy" reads "M/d/yyyy").
        QString pattern = culture.dateFormat(QLocale::ShortFormat);
        if (!pattern.contains(QLatin1String("yyyy")))
            pattern.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
        return culture.toString(date, pattern);
    }
    if (format == QLatin1String("D"))
        return culture.toString(date, QLocale::LongFormat);
    // Custom patterns: the date letters (d, dd, ddd, dddd, M .. MMMM, yy, yyyy) and quoted
    // literals read the same in both notations.
    return culture.toString(date, format);
}

QString DatePicker::DisplayText() const
{
    return FormatDate(date_, format_, CultureInfo::CurrentUICulture());
}

bool DatePicker::IsSelectable(int year, int month, int day) const
{
    const QDate d(year, month, day);
    return d.isValid() && d >= minimum_ && d <= maximum_;
}

bool DatePicker::HasSelectableDayIn(int year, int month) const
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return false;
    // Stepping a month on and a day back finds the month's length: February 2024 ends on the 29th.
    // The month counts if it overlaps the range at all.
    const QDate last = first.addMonths(1).addDays(-1);
    return last >= minimum_ && first <= maximum_;
}

void DatePicker::SelectDay(int year, int month, int day)
{
    // A day outside the range is dropped here, not moved to the nearer end as SetDate does.
    if (!IsEnabled() || !IsVisible() || !IsSelectable(year, month, day))
        return;
    const QDate picked(year, month, day);
    ReportErrors("DatePicker.DateSelected", [this, picked] { applyDate(picked); });
}

} // namespace Velmora::Kit
