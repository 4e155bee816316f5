/*
 * Stores the page's values and announces changes, and converts stepper values to integers. The
 * setters store first and then go through RaisePropertyChanged, so listeners read the new value.
 * ObjectConverter takes numbers through their text form, which ties TextOf and Convert to the same
 * default locale.
 */
#include "ThresholdViewModel.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace Velmora::ViewModel {

ThresholdViewModel::ThresholdViewModel(QObject* parent) : QObject(parent) {}

void ThresholdViewModel::setLowValue(double value)
{
    lowValue_ = value;
    RaisePropertyChanged(QStringLiteral("LowValue"));
}

void ThresholdViewModel::setHighValue(double value)
{
    highValue_ = value;
    RaisePropertyChanged(QStringLiteral("HighValue"));
}

void ThresholdViewModel::setIsBusy(bool value)
{
    isBusy_ = value;
    RaisePropertyChanged(QStringLiteral("IsBusy"));
}

void ThresholdViewModel::RaisePropertyChanged(const QString& propertyname)
{
    // The name selects the property's own signal, which a QML binding listens to; an unlisted name
    // raises only PropertyChanged.
    if (propertyname == QLatin1String("LowValue"))
        emit LowValueChanged();
    else if (propertyname == QLatin1String("HighValue"))
        emit HighValueChanged();
    else if (propertyname == QLatin1String("IsBusy"))
        emit IsBusyChanged();
    emit PropertyChanged(propertyname);
}

QString ObjectConverter::TextOf(double value)
{
    // The shortest text that reads back as the same number, without group separators.
    QLocale culture;
    culture.setNumberOptions(QLocale::OmitGroupSeparator);
    return culture.toString(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<int> ObjectConverter::Convert(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    QString text;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        text = TextOf(value.toDouble());
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        text = QString::number(value.toLongLong());
        break;
    default:
        text = value.toString();
    }
    bool ok = false;
    // Parsed in the locale TextOf wrote with, so 10.5 written as "10,5" reads back as 10.5 and is
    // cut to 10; -1.7 becomes -1.
    const double number = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || std::isnan(number))
        return std::nullopt;
    const double cut = std::trunc(number);
    // Casting a double outside the int range is undefined, so the ends are handled before the
    // cast: 3000000000 gives 2147483647.
    if (cut >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (cut <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(cut);
}

} // namespace Velmora::ViewModel
