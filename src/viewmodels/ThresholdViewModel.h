#pragma once
// The view model of the threshold page: the two CO2 thresholds in hundreds of ppm (10 reads as
// 1000 ppm) and the busy mark of the save, and the converter of the page's steppers.
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

namespace Velmora::ViewModel {

class ThresholdViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double LowValue READ LowValue WRITE setLowValue NOTIFY LowValueChanged)
    Q_PROPERTY(double HighValue READ HighValue WRITE setHighValue NOTIFY HighValueChanged)
    Q_PROPERTY(bool IsBusy READ IsBusy WRITE setIsBusy NOTIFY IsBusyChanged)

public:
    explicit ThresholdViewModel(QObject* parent = nullptr);

    double LowValue() const { return lowValue_; }
    double HighValue() const { return highValue_; }
    bool IsBusy() const { return isBusy_; }
    // Every setter stores the value and announces it, also when it did not change.
    void setLowValue(double value);
    void setHighValue(double value);
    void setIsBusy(bool value);

    void RaisePropertyChanged(const QString& propertyname);

signals:
    // With the property's name ("LowValue", "HighValue", "IsBusy").
    void PropertyChanged(const QString& propertyName);
    void LowValueChanged();
    void HighValueChanged();
    void IsBusyChanged();

private:
    double lowValue_ = 10;
    double highValue_ = 20;
    bool isBusy_ = false;
};

// The steppers' converter, the same both ways: the value's text in the current culture read as a
// number, cut toward zero to a 32-bit integer (outside that range: its nearer end). A value whose
// text is not a number gives nothing, and the binding then leaves its target as it is.
class ObjectConverter {
public:
    static std::optional<int> Convert(const QVariant& value);
    static std::optional<int> ConvertBack(const QVariant& value) { return Convert(value); }
    // The text form of a value in the current culture, as a bound text shows it (10 gives "10",
    // 10.5 gives "10.5" or "10,5").
    static QString TextOf(double value);
};

} // namespace Velmora::ViewModel
