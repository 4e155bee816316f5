#pragma once
#include "kit/Containers.h"
#include "kit/Elements.h"
#include "kit/Page.h"
#include "kit/Pickers.h"
#include "records/DataClass.h"
#include "viewmodels/ThresholdViewModel.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// The CO2 thresholds that colour the overview (kept on this device) and the cloud's warning mails:
// a temperature and a CO2 notification written to every sensor, and the addresses that get them.
// The address rows are the page's only copy of the list until it is saved.
class ChangeThresholdPage : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::View* barGrid READ barGrid CONSTANT)
    Q_PROPERTY(Velmora::Kit::Image* barImage READ barImage CONSTANT)
    Q_PROPERTY(Velmora::Kit::Entry* InputLow READ InputLow CONSTANT)
    Q_PROPERTY(Velmora::Kit::Stepper* stepperLow READ stepperLow CONSTANT)
    Q_PROPERTY(Velmora::Kit::Entry* InputHigh READ InputHigh CONSTANT)
    Q_PROPERTY(Velmora::Kit::Stepper* stepperHigh READ stepperHigh CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* defaultButton READ defaultButton CONSTANT)
    Q_PROPERTY(Velmora::Kit::Switch* mailSwitch READ mailSwitch CONSTANT)
    Q_PROPERTY(Velmora::Kit::Entry* tempNotificationValue READ tempNotificationValue CONSTANT)
    Q_PROPERTY(Velmora::Kit::Entry* tempDurationEntry READ tempDurationEntry CONSTANT)
    Q_PROPERTY(Velmora::Kit::Switch* tempSwitch READ tempSwitch CONSTANT)
    Q_PROPERTY(Velmora::Kit::Label* co2NotificationValue READ co2NotificationValue CONSTANT)
    Q_PROPERTY(Velmora::Kit::Entry* co2DurationEntry READ co2DurationEntry CONSTANT)
    Q_PROPERTY(Velmora::Kit::Switch* co2Switch READ co2Switch CONSTANT)
    Q_PROPERTY(Velmora::Kit::Entry* mailAddressEntry READ mailAddressEntry CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* addMailButton READ addMailButton CONSTANT)
    Q_PROPERTY(Velmora::Kit::StackLayout* mailAddressStack READ mailAddressStack CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* saveButton READ saveButton CONSTANT)
    Q_PROPERTY(Velmora::Kit::View* busyScreen READ busyScreen CONSTANT)
    Q_PROPERTY(Velmora::Kit::BusyIndicator* busyIndicator READ busyIndicator CONSTANT)
public:
    using mailInfo = ViewModel::DataClass::mailInfo;

    // The largest threshold (in hundreds of ppm) whose value in ppm fits a 32-bit integer.
    static constexpr int StepperMaximum = 21474836;
    // The cloud's approval value of an address that followed its confirmation link.
    static constexpr char ApprovedValue[] = "承認";
    // Rows at most, the administrator's included.
    static constexpr int MaxMailRows = 10;
    // The layout's colour bar of the three CO2 levels.
    static constexpr char BarImageSource[] = "Assets/bar2.png";

    explicit ChangeThresholdPage(QObject* parent = nullptr);
    QUrl Layout() const override;

    ViewModel::ThresholdViewModel* ViewModel() { return &vm; }
    Kit::View* barGrid() { return &barGrid_; }
    Kit::Image* barImage() { return &barImage_; }
    Kit::Entry* InputLow() { return &InputLow_; }
    Kit::Stepper* stepperLow() { return &stepperLow_; }
    Kit::Entry* InputHigh() { return &InputHigh_; }
    Kit::Stepper* stepperHigh() { return &stepperHigh_; }
    Kit::Button* defaultButton() { return &defaultButton_; }
    Kit::Switch* mailSwitch() { return &mailSwitch_; }
    Kit::Entry* tempNotificationValue() { return &tempNotificationValue_; }
    Kit::Entry* tempDurationEntry() { return &tempDurationEntry_; }
    Kit::Switch* tempSwitch() { return &tempSwitch_; }
    Kit::Label* co2NotificationValue() { return &co2NotificationValue_; }
    Kit::Entry* co2DurationEntry() { return &co2DurationEntry_; }
    Kit::Switch* co2Switch() { return &co2Switch_; }
    Kit::Entry* mailAddressEntry() { return &mailAddressEntry_; }
    Kit::Button* addMailButton() { return &addMailButton_; }
    Kit::StackLayout* mailAddressStack() { return &mailAddressStack_; }
    Kit::Button* saveButton() { return &saveButton_; }
    Kit::View* busyScreen() { return &busyScreen_; }
    Kit::BusyIndicator* busyIndicator() { return &busyIndicator_; }

    // The handlers (started by their elements' events).
    QCoro::Task<> save_button_Clicked();
    void default_Button_Clicked();
    void MailSwitch_Toggled(bool value);
    void tempSwitch_Toggled(bool value);
    void Co2Switch_Toggled(bool value);
    void toggleMailItems();
    QCoro::Task<> addButton_Clicked();
    QCoro::Task<> sendMail_Button_Clicked(Kit::Button* sender);
    void deleteMail_Button_Clicked(Kit::Button* sender);

    // The rows: building one, the address test over every label, and reading them back.
    void addMailAddressRow(const mailInfo& mail, bool addSend);
    bool haveTheSameMailAddress(const QString& address) const;
    QList<mailInfo> getDisplayMailAddresses() const;
    // The row's element with that AutomationId ("admin", "mailAddress", "approval"), else null.
    static Kit::View* RowElement(const Kit::StackLayout* row, const QString& automationId);

    // Whether the loading of OnAppearing has finished (tests wait for it).
    bool IsLoaded() const { return loaded_; }

signals:
    void Loaded();

protected:
    void OnAppearing() override;

private:
    // One threshold's entry, stepper and view-model value kept in step, as two-way bindings do.
    struct ThresholdBinding {
        Kit::Entry* entry;
        Kit::Stepper* stepper;
        double (ViewModel::ThresholdViewModel::*get)() const;
        void (ViewModel::ThresholdViewModel::*set)(double);
        enum class From { None, Entry, Stepper } from = From::None;
        bool updating = false;
    };
    void bind(ThresholdBinding& b, void (ViewModel::ThresholdViewModel::*changed)());
    void sourceChanged(ThresholdBinding& b);
    void targetChanged(ThresholdBinding& b, ThresholdBinding::From from, double value);

    QCoro::Task<> LoadAsync();
    // The first failing check of the save as its message; empty when every check passes.
    QString validate() const;
    // Every button (exactly a Button) of every row enabled or disabled.
    void setRowButtonsEnabled(bool enabled);
    QList<Kit::StackLayout*> rows() const;
    void showBusy(bool busy);

    ViewModel::ThresholdViewModel vm;
    ThresholdBinding low_;
    ThresholdBinding high_;
    bool saving_ = false;
    bool loaded_ = false;
    Kit::View barGrid_{QStringLiteral("barGrid")};
    Kit::Image barImage_{QStringLiteral("barImage")};
    Kit::Entry InputLow_{QStringLiteral("InputLow")};
    Kit::Stepper stepperLow_{QStringLiteral("stepperLow")};
    Kit::Entry InputHigh_{QStringLiteral("InputHigh")};
    Kit::Stepper stepperHigh_{QStringLiteral("stepperHigh")};
    Kit::Button defaultButton_{QStringLiteral("defaultButton")};
    Kit::Switch mailSwitch_{QStringLiteral("mailSwitch")};
    Kit::Entry tempNotificationValue_{QStringLiteral("tempNotificationValue")};
    Kit::Entry tempDurationEntry_{QStringLiteral("tempDurationEntry")};
    Kit::Switch tempSwitch_{QStringLiteral("tempSwitch")};
    Kit::Label co2NotificationValue_{QStringLiteral("co2NotificationValue")};
    Kit::Entry co2DurationEntry_{QStringLiteral("co2DurationEntry")};
    Kit::Switch co2Switch_{QStringLiteral("co2Switch")};
    Kit::Entry mailAddressEntry_{QStringLiteral("mailAddressEntry")};
    Kit::Button addMailButton_{QStringLiteral("addMailButton")};
    Kit::StackLayout mailAddressStack_{QStringLiteral("mailAddressStack")};
    Kit::Button saveButton_{QStringLiteral("saveButton")};
    Kit::View busyScreen_{QStringLiteral("busyScreen")};
    Kit::BusyIndicator busyIndicator_{QStringLiteral("busyIndicator")};
};

} // namespace Velmora
