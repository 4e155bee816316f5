#pragma once
#include "Elements.h"

#include <QLocale>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <limits>

namespace Velmora::Kit {

// The numeric validation behaviour of an entry: the entry's text is valid when it reads as a
// number of the current culture (ASCII digits, an optional sign, the culture's decimal and group
// separators, an exponent) within [MinimumValue, MaximumValue], with between
// MinimumDecimalPlaces and MaximumDecimalPlaces digits after the decimal separator (none at all,
// not even a bare separator, when the maximum is 0). An empty text is not valid.
//
// It marks the text and leaves it as typed: what an invalid text means is the page's decision
// (the threshold page checks its entries when saving and names the fault itself).
class NumericValidationBehavior : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(NumericValidationBehavior)
    QML_UNCREATABLE("behaviours are attached by page code")
    Q_PROPERTY(bool IsValid READ IsValid NOTIFY IsValidChanged)
    Q_PROPERTY(bool IsNotValid READ IsNotValid NOTIFY IsValidChanged)
public:
    // Attaches to `entry` (which owns the behaviour from then on) and checks its text now and on
    // every change.
    explicit NumericValidationBehavior(Entry* entry);
    static NumericValidationBehavior* Of(const Entry* entry); // the first one attached, else null

    double MinimumValue() const { return minimumValue_; }
    void SetMinimumValue(double v);
    double MaximumValue() const { return maximumValue_; }
    void SetMaximumValue(double v);
    int MinimumDecimalPlaces() const { return minimumDecimals_; }
    void SetMinimumDecimalPlaces(int n);
    int MaximumDecimalPlaces() const { return maximumDecimals_; }
    void SetMaximumDecimalPlaces(int n);

    bool IsValid() const { return valid_; }
    bool IsNotValid() const { return !valid_; }
    // The rule itself, for a text in `culture`.
    bool Validate(const QString& text, const QLocale& culture) const;

signals:
    void IsValidChanged();

private:
    void revalidate();
    Entry* entry_;
    double minimumValue_ = -std::numeric_limits<double>::infinity();
    double maximumValue_ = std::numeric_limits<double>::infinity();
    int minimumDecimals_ = 0;
    int maximumDecimals_ = std::numeric_limits<int>::max();
    bool valid_ = false;
};

} // namespace Velmora::Kit
