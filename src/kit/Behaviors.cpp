/*
 * Keeps one validity flag for an entry's text in step with the text, the UI culture and the four
 * limits. A change to any of them ends in revalidate, which runs Validate on the current text and
 * signals only when the result flips. Validate reads nothing but its arguments and the limits, so
 * it can also judge a text that is not in the entry.
 */
#include "Behaviors.h"
#include "CultureInfo.h"

#include <QCoreApplication>
#include <cmath>

namespace Velmora::Kit {

NumericValidationBehavior::NumericValidationBehavior(Entry* entry) : QObject(entry), entry_(entry)
{
    connect(entry, &Entry::TextChanged, this, &NumericValidationBehavior::revalidate);
    // Without an application object the culture signal is not connected: later culture changes
    // then leave the flag as it is until the text or a limit changes.
    if (QCoreApplication::instance())
        connect(CultureInfo::Instance(), &CultureInfo::CurrentUICultureChanged, this,
                &NumericValidationBehavior::revalidate);
    revalidate();
}

NumericValidationBehavior* NumericValidationBehavior::Of(const Entry* entry)
{
    return entry ? entry->findChild<NumericValidationBehavior*>(QString(), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

#define VELMORA_RULE_SETTER(Name, Type, member)                                                              \
    void NumericValidationBehavior::Set##Name(Type v)                                                        \
    {                                                                                                        \
        member = v;                                                                                          \
        revalidate();                                                                                        \
    }
// Each setter checks again at once, so moving two limits one after the other can signal for the
// state in between.
VELMORA_RULE_SETTER(MinimumValue, double, minimumValue_)
VELMORA_RULE_SETTER(MaximumValue, double, maximumValue_)
VELMORA_RULE_SETTER(MinimumDecimalPlaces, int, minimumDecimals_)
VELMORA_RULE_SETTER(MaximumDecimalPlaces, int, maximumDecimals_)
#undef VELMORA_RULE_SETTER

bool NumericValidationBehavior::Validate(const QString& text, const QLocale& culture) const
{
    // Only ASCII digits count as digits (full-width ones do not read as a number).
    for (QChar c : text)
        if (c.isDigit() && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return false;
    const QString number = text.trimmed();
    bool ok = false;
    const double value = culture.toDouble(number, &ok);
    // NaN needs its own test because it compares false with both limits and would pass as in
    // range. The limits themselves are valid values.
    if (!ok || std::isnan(value) || value < minimumValue_ || value > maximumValue_)
        return false;
    const qsizetype separator = number.indexOf(culture.decimalPoint());
    if (separator >= 0 && maximumDecimals_ == 0)
        return false; // "14." and ".5" are not whole numbers
    // In a culture with a decimal point, "12.50" has size 5 and its separator at 2, which gives 5
    // - 2 - 1 = 2 places; "12" has no separator and gives 0.
    const qsizetype decimals = separator >= 0 ? number.size() - separator - 1 : 0;
    return decimals >= minimumDecimals_ && decimals <= maximumDecimals_;
}

void NumericValidationBehavior::revalidate()
{
    const bool next = Validate(entry_->Text(), CultureInfo::CurrentUICulture());
    if (next == valid_)
        return;
    valid_ = next;
    emit IsValidChanged();
}

} // namespace Velmora::Kit
