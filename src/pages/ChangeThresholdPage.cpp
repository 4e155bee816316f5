/*
 * Edits the CO2 thresholds, the alarm settings and the mailing list, and saves them to the local
 * settings and the cloud. The thresholds are held in hundreds of ppm in a view model, which a pair
 * of bindings keeps in step with an entry and a stepper each. LoadAsync fills the controls on
 * appearing; the mail rows themselves are the only store of the edited list and are read back when
 * saving. Saving first validates the input, then stores the thresholds, updates the sensors, posts
 * the mailing list and asks for confirmation mails, in that order.
 */
#include "ChangeThresholdPage.h"
#include "App.h"
#include "PageFlow.h"
#include "PageHelpers.h"

#include "kit/Application.h"
#include "kit/Behaviors.h"
#include "kit/PageTypes.h"
#include "services/AWSHelper.h"
#include "services/Thresholds.h"
#include "services/UserDataModel.h"
#include "services/Uty.h"
#include "texts/AppResources.h"

#include <QLocale>
#include <QRegularExpression>
#include <limits>
#include <optional>
#include <vector>

namespace Velmora {

using CS::AWSHelper;
using CS::UserDataModel;
using CS::Uty;
using Resources::AppResources;
using ViewModel::ObjectConverter;
using ViewModel::ThresholdViewModel;
using namespace ViewModel::DataClass;

namespace {

const QColor SteelBlue(70, 130, 180);

// The text of a settings threshold in ppm as a number, else `fallback` (also below 400 ppm).
int storedThreshold(const char* key, int fallback)
{
    // An empty, unreadable or too small setting gives the fallback: "1250" is returned as 1250,
    // while "399" and "abc" are replaced.
    bool ok = false;
    const int value = Uty::LoadParam(QString::fromLatin1(key)).trimmed().toInt(&ok);
    return ok && value >= 400 ? value : fallback;
}

// The number of an entry that holds only ASCII digits; null when it does not fit 64 bits.
std::optional<qint64> digitsValue(const Kit::Entry& entry)
{
    // The digits are the caller's to check, since toLongLong also accepts a sign: "-5" would come
    // back as -5. After the digit check in validate(), a null result can only mean that the number
    // is too large.
    bool ok = false;
    const qint64 value = entry.Text().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Used before values are narrowed to int when saving, so that those casts cannot change a number.
bool fitsInt32(qint64 value)
{
    return value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max();
}

// The entries show the number as a bound text does: the invariant culture, no group separator.
QString entryText(double value)
{
    // The shortest form drops needless decimals: 12.0 is shown as "12" and 12.5 as "12.5".
    return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
}

// A label's text as the rows send it: never none.
QString sentText(const Kit::Label* label)
{
    // A missing label and a null text end in the same fallback, so the caller need not tell them
    // apart.
    const QString text = label ? label->Text() : QString();
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// Compares the exact type, which makes the static_cast valid. A null view, another kind of view or
// a subclass of Label gives null.
Kit::Label* rowLabel(Kit::View* view)
{
    return view && view->metaObject() == &Kit::Label::staticMetaObject ? static_cast<Kit::Label*>(view)
                                                                       : nullptr;
}

} // namespace

ChangeThresholdPage::ChangeThresholdPage(QObject* parent) : Kit::ContentPage(parent)
{
    // Layout.
    barImage_.SetSource(QString::fromLatin1(BarImageSource));
    // Thresholds are whole hundreds of ppm, so no decimals are accepted. The rule is checked again
    // in validate(), because the text of an entry can be something other than a number while it is
    // being typed.
    for (Kit::Entry* e : {&InputLow_, &InputHigh_}) {
        auto* numeric = new Kit::NumericValidationBehavior(e);
        numeric->SetMinimumDecimalPlaces(0);
        numeric->SetMaximumDecimalPlaces(0);
    }
    for (Kit::Stepper* s : {&stepperLow_, &stepperHigh_}) {
        s->SetBackgroundColor(QColor(173, 216, 230));
        s->SetIncrement(1);
    }
    defaultButton_.SetText(AppResources::STR_DEFAULT());
    defaultButton_.SetBackgroundColor(SteelBlue);
    defaultButton_.SetTextColor(Qt::white);
    tempNotificationValue_.SetKeyboard(Kit::Keyboard::Numeric);
    // Two characters limit the temperature to 99, and the three below limit the durations to 999.
    tempNotificationValue_.SetMaxLength(2);
    for (Kit::Entry* e : {&tempDurationEntry_, &co2DurationEntry_}) {
        e->SetKeyboard(Kit::Keyboard::Numeric);
        e->SetMaxLength(3);
    }
    co2NotificationValue_.SetHorizontalTextAlignment(QStringLiteral("End"));
    mailAddressEntry_.SetPlaceholder(AppResources::STR_MAILADDRESS());
    mailAddressEntry_.SetKeyboard(Kit::Keyboard::Email);
    mailAddressEntry_.SetIsSpellCheckEnabled(false);
    mailAddressEntry_.SetIsTextPredictionEnabled(false);
    addMailButton_.SetText(AppResources::STR_ADD());
    addMailButton_.SetBackgroundColor(SteelBlue);
    addMailButton_.SetTextColor(Qt::white);
    mailAddressStack_.SetHorizontalOptions(QStringLiteral("Center"));
    saveButton_.SetText(AppResources::STR_SAVE());
    saveButton_.SetBackgroundColor(SteelBlue);
    saveButton_.SetTextColor(Qt::white);
    busyScreen_.SetBackgroundColor(QColor(128, 128, 128));
    busyScreen_.SetOpacity(0.8);

    SetBindingContext(&vm);
    // The steppers reach the largest threshold whose hundredfold still fits 32 bits.
    stepperLow_.SetMaximum(StepperMaximum);
    stepperHigh_.SetMaximum(StepperMaximum);
    // Both bindings must be filled in before bind() is called, since it reads the value and writes
    // to the controls straight away.
    low_ = {&InputLow_, &stepperLow_, &ThresholdViewModel::LowValue, &ThresholdViewModel::setLowValue};
    high_ = {&InputHigh_, &stepperHigh_, &ThresholdViewModel::HighValue, &ThresholdViewModel::setHighValue};
    bind(low_, &ThresholdViewModel::LowValueChanged);
    bind(high_, &ThresholdViewModel::HighValueChanged);
    // The CO2 alarm has no entry of its own: its level is the high threshold, shown here as a
    // label and sent in ppm when saving. The signal covers later changes, so the first text is set
    // separately below.
    connect(&vm, &ThresholdViewModel::HighValueChanged, this,
            [this] { co2NotificationValue_.SetText(entryText(vm.HighValue())); });
    co2NotificationValue_.SetText(entryText(vm.HighValue()));
    connect(&vm, &ThresholdViewModel::IsBusyChanged, this, [this] { showBusy(vm.IsBusy()); });
    // Shows the present state once, as the connection above reports changes only.
    showBusy(vm.IsBusy());

    connect(&saveButton_, &Kit::Button::Clicked, this, [this] { StartHandler(save_button_Clicked()); });
    connect(&defaultButton_, &Kit::Button::Clicked, this, &ChangeThresholdPage::default_Button_Clicked);
    connect(&mailSwitch_, &Kit::Switch::Toggled, this, &ChangeThresholdPage::MailSwitch_Toggled);
    connect(&tempSwitch_, &Kit::Switch::Toggled, this, &ChangeThresholdPage::tempSwitch_Toggled);
    connect(&co2Switch_, &Kit::Switch::Toggled, this, &ChangeThresholdPage::Co2Switch_Toggled);
    connect(&addMailButton_, &Kit::Button::Clicked, this, [this] { StartHandler(addButton_Clicked()); });
}

QUrl ChangeThresholdPage::Layout() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/pages/ChangeThresholdPage.qml"));
}

// ---- entry, stepper and view model in step ----

void ChangeThresholdPage::bind(ThresholdBinding& b, void (ThresholdViewModel::*changed)())
{
    // The lambdas keep a pointer to the binding rather than a copy, so that they share its
    // updating and from marks. The binding must therefore live as long as the connections.
    ThresholdBinding* binding = &b;
    connect(&vm, changed, this, [this, binding] { sourceChanged(*binding); });
    connect(b.entry, &Kit::Entry::TextChanged, this, [this, binding](const QString&, const QString& text) {
        // A text that is not a number leaves the value as it was (the save names the fault).
        bool ok = false;
        const double value = QLocale::c().toDouble(text.trimmed(), &ok);
        if (ok)
            targetChanged(*binding, ThresholdBinding::From::Entry, value);
    });
    // A stepper value that ConvertBack cannot turn into an int is ignored, and the view model
    // keeps what it had.
    connect(b.stepper, &Kit::Stepper::ValueChanged, this, [this, binding](double, double value) {
        if (const std::optional<int> converted = ObjectConverter::ConvertBack(value))
            targetChanged(*binding, ThresholdBinding::From::Stepper, *converted);
    });
    // Brings both controls to the view model's present value, which no signal would do at this
    // point.
    sourceChanged(b);
}

void ChangeThresholdPage::targetChanged(ThresholdBinding& b, ThresholdBinding::From from, double value)
{
    // A change this binding makes itself does not come back to it.
    if (b.updating)
        return;
    // Typing "12" sets from to Entry and the view model to 12. Its change signal runs
    // sourceChanged, which leaves the entry alone and moves the stepper to 12; the stepper's own
    // signal then comes back here and stops at the updating test. Both marks must be set before
    // the setter is called.
    b.updating = true;
    b.from = from;
    (vm.*b.set)(value);
    b.from = ThresholdBinding::From::None;
    b.updating = false;
}

void ChangeThresholdPage::sourceChanged(ThresholdBinding& b)
{
    // A change made in code, such as a load, arrives with updating unset, so this call sets the
    // mark and clears it again. When called from within targetChanged it leaves the mark standing,
    // because the outer call still needs it.
    const bool outer = !b.updating;
    b.updating = true;
    const double value = (vm.*b.get)();
    // The control the user changed keeps what it shows (a stepper at its end, a text as typed).
    if (b.from != ThresholdBinding::From::Entry)
        b.entry->SetText(entryText(value));
    // With from at None both controls are written. A value that Convert cannot turn into an int
    // leaves the stepper where it was.
    if (b.from != ThresholdBinding::From::Stepper)
        if (const std::optional<int> converted = ObjectConverter::Convert(value))
            b.stepper->SetValue(*converted);
    if (outer)
        b.updating = false;
}

void ChangeThresholdPage::showBusy(bool busy)
{
    busyScreen_.SetIsVisible(busy);
    busyIndicator_.SetIsBusy(busy);
}

// ---- appearing ----

void ChangeThresholdPage::OnAppearing()
{
    StartHandler(LoadAsync());
}

// Fills the page from the local settings, the cloud's mailing list and the sensors in the shared
// model. A failed list request does not stop it: the page is completed first, and the alert comes
// at the end.
QCoro::Task<> ChangeThresholdPage::LoadAsync()
{
    loaded_ = false;
    const int low = storedThreshold(CS::SettingsKey::ThresholdLow, CS::DEFAULT_THRESHOLD_LOW);
    const int high = storedThreshold(CS::SettingsKey::ThresholdHigh, CS::DEFAULT_THRESHOLD_HIGH);
    // Integer division drops the rest below a hundred: a stored 1250 ppm is shown as 12, and
    // saving then writes 1200.
    vm.setLowValue(low / 100);
    vm.setHighValue(high / 100);

    auto call = AWSHelper::API::GetMailAddressUser();
    const auto listed = co_await PageFlow::Attempt(std::move(call));
    const std::optional<GetMailAddressResponse>& reply = listed.reply;
    // The rows are built afresh each time: the list is the cloud's, not the rows' of last time.
    mailAddressStack_.Clear();
    // No first entry (also a failed request): an empty list, which is the administrator alone.
    List<mailInfo> list;
    if (reply && reply->listSensor && !reply->listSensor->isEmpty())
        list = reply->listSensor->first().mailingList;
    // A null list and an empty one are treated alike. The administrator's address then comes from
    // the local settings, and the row gets no resend button.
    if (!list || list->isEmpty()) {
        mailInfo admin;
        admin.mailAddress = Uty::LoadParam(QString::fromLatin1(CS::SettingsKey::UserMailAddress));
        admin.admin = true;
        addMailAddressRow(admin, false);
    } else {
        for (const mailInfo& m : *list)
            addMailAddressRow(m, true);
    }

    // These stand when there are no sensors; otherwise the first sensor's values replace them
    // below.
    tempDurationEntry_.SetText(QStringLiteral("10"));
    co2DurationEntry_.SetText(QStringLiteral("10"));
    const CS::SensorSettingsList sensors = UserDataModel::Instance().SensorList();
    if (!sensors.isEmpty()) {
        // Saving sends the same notification settings to the whole list, so the first sensor can
        // stand for the others.
        const SensorSettings& first = *sensors.first();
        tempNotificationValue_.SetIsEnabled(first.notify_temp_on);
        // Zero counts as not set and is replaced by a usable default, since validate() refuses
        // numbers below 1. The durations below follow the same rule with 10.
        tempNotificationValue_.SetText(first.notify_temp == 0 ? QStringLiteral("28")
                                                              : QString::number(first.notify_temp));
        tempDurationEntry_.SetIsEnabled(first.notify_temp_on);
        tempSwitch_.SetIsToggled(first.notify_temp_on);
        co2DurationEntry_.SetIsEnabled(first.notify_co2_on);
        co2Switch_.SetIsToggled(first.notify_co2_on);
        const bool mail = first.notify_temp_on || first.notify_co2_on;
        // Set after the two alarm switches, because their handlers can turn the mail switch off
        // while both alarms read off.
        mailSwitch_.SetIsToggled(mail);
        addMailButton_.SetIsEnabled(mail);
        mailAddressEntry_.SetIsEnabled(mail);
        // The rows were just built with their buttons as made, and the mail switch need not report
        // a change if it was off already, so they are disabled here directly.
        if (!mail)
            setRowButtonsEnabled(false);
        co2DurationEntry_.SetText(first.notify_co2_time == 0 ? QStringLiteral("10")
                                                             : QString::number(first.notify_co2_time));
        tempDurationEntry_.SetText(first.notify_temp_time == 0 ? QStringLiteral("10")
                                                               : QString::number(first.notify_temp_time));
    }
    // Set before the alert, so the page counts as loaded without waiting for the user to dismiss
    // it.
    loaded_ = true;
    emit Loaded();

    if (listed.failed) {
        App::DebugLog(QStringLiteral("ChangeThresholdPage/mailingList=") + listed.failure);
        const QString title = AppResources::STR_ERR();
        const QString message = AppResources::INVALID_NETWORK();
        co_await ShowAlert(this, title, message);
    }
}

// ---- switches ----

void ChangeThresholdPage::tempSwitch_Toggled(bool value)
{
    tempNotificationValue_.SetIsEnabled(value);
    tempDurationEntry_.SetIsEnabled(value);
    toggleMailItems();
}

void ChangeThresholdPage::Co2Switch_Toggled(bool value)
{
    co2DurationEntry_.SetIsEnabled(value);
    toggleMailItems();
}

// Mail without an alarm has nothing to report, so switching off the last alarm also switches off
// mail. The mail handler then disables both alarm switches, and mail must be switched on again
// before an alarm can be.
void ChangeThresholdPage::toggleMailItems()
{
    if (!tempSwitch_.IsToggled() && !co2Switch_.IsToggled())
        mailSwitch_.SetIsToggled(false);
}

void ChangeThresholdPage::MailSwitch_Toggled(bool value)
{
    tempSwitch_.SetIsEnabled(value);
    co2Switch_.SetIsEnabled(value);
    // Switching off clears both alarms and their fields. Switching on does not bring them back:
    // the alarm switches become usable, and each one enables its own fields when it is turned on.
    if (!value) {
        tempNotificationValue_.SetIsEnabled(false);
        tempDurationEntry_.SetIsEnabled(false);
        co2DurationEntry_.SetIsEnabled(false);
        tempSwitch_.SetIsToggled(false);
        co2Switch_.SetIsToggled(false);
    }
    addMailButton_.SetIsEnabled(value);
    mailAddressEntry_.SetIsEnabled(value);
    setRowButtonsEnabled(value);
}

// The texts are in hundreds of ppm, so 10 and 20 stand for 1000 and 2000 ppm. For a moment the low
// value may exceed the high one; that is harmless here, as the two are compared only when saving.
void ChangeThresholdPage::default_Button_Clicked()
{
    // The bindings carry the texts to the view model and the steppers; nothing is stored yet.
    InputLow_.SetText(QStringLiteral("10"));
    InputHigh_.SetText(QStringLiteral("20"));
}

// ---- rows ----

QList<Kit::StackLayout*> ChangeThresholdPage::rows() const
{
    return mailAddressStack_.ChildrenOfExactType<Kit::StackLayout>();
}

// Finds a part of a row by the automation id it was given in addMailAddressRow. A null row or an
// unknown id gives null, and of several matches the first is taken.
Kit::View* ChangeThresholdPage::RowElement(const Kit::StackLayout* row, const QString& automationId)
{
    if (!row)
        return nullptr;
    for (Kit::View* v : row->Children())
        if (v->AutomationId() == automationId)
            return v;
    return nullptr;
}

void ChangeThresholdPage::setRowButtonsEnabled(bool enabled)
{
    for (Kit::StackLayout* row : rows())
        for (Kit::Button* b : row->ChildrenOfExactType<Kit::Button>())
            b->SetIsEnabled(enabled);
}

// Builds one line of the mailing list. The labels with an automation id are also its data:
// getDisplayMailAddresses and sendMail_Button_Clicked read them back, so the ids must stay the
// same in all three places. addSend decides whether an address without approval gets a resend
// button.
void ChangeThresholdPage::addMailAddressRow(const mailInfo& mail, bool addSend)
{
    auto* row = new Kit::StackLayout();
    row->SetOrientation(QStringLiteral("Horizontal"));
    row->SetHorizontalOptions(QStringLiteral("Center"));
    // The width is the sum of the columns: 100 for the administrator mark, 600 for the address,
    // 150 for approval or resend and 150 for delete. Blank labels of 150 stand in for absent
    // buttons so that the columns line up between rows.
    row->SetWidthRequest(1000);
    const auto label = [row](const QString& automationId, const QString& text, const QString& alignment,
                             qreal width) {
        auto* l = new Kit::Label();
        l->SetAutomationId(automationId);
        l->SetText(text);
        l->SetHorizontalTextAlignment(alignment);
        l->SetWidthRequest(width);
        row->Add(l);
        return l;
    };
    const auto button = [row](const QString& text) {
        auto* b = new Kit::Button();
        b->SetText(text);
        b->SetWidthRequest(150);
        b->SetBackgroundColor(SteelBlue);
        b->SetTextColor(Qt::white);
        row->Add(b);
        return b;
    };
    const QString center = QStringLiteral("Center");
    label(QStringLiteral("admin"), mail.admin ? AppResources::STR_ADMIN() : QString(), center, 100);
    label(QStringLiteral("mailAddress"), mail.mailAddress.value_or(QString()), QStringLiteral("Start"), 600);
    if (mail.approval && *mail.approval == QString::fromUtf8(ApprovedValue)) {
        label(QStringLiteral("approval"), AppResources::STR_APPROVAL(), center, 150);
    } else {
        // The label exists even without approval, hidden and with no width, so that reading the
        // row back finds a blank approval.
        label(QStringLiteral("approval"), QString(), center, 0)->SetIsVisible(false);
        if (addSend) {
            Kit::Button* resend = button(AppResources::STR_RESEND());
            // The handler holds a guarded pointer, which turns null if the button is destroyed,
            // and the click is then dropped.
            const QPointer<Kit::Button> sender = resend;
            connect(resend, &Kit::Button::Clicked, this, [this, sender] {
                if (sender)
                    StartHandler(sendMail_Button_Clicked(sender));
            });
        } else {
            label(QString(), QString(), center, 150);
        }
    }
    // The administrator's row has no delete button, so it cannot be removed from the list here.
    if (mail.admin) {
        label(QString(), QString(), center, 150);
    } else {
        Kit::Button* remove = button(AppResources::STR_DELETE());
        const QPointer<Kit::Button> sender = remove;
        connect(remove, &Kit::Button::Clicked, this, [this, sender] {
            if (sender)
                deleteMail_Button_Clicked(sender);
        });
    }
    mailAddressStack_.Add(row);
}

// Expects a non-empty address, which addButton_Clicked checks beforehand: an empty one would match
// the blank labels that rows contain.
bool ChangeThresholdPage::haveTheSameMailAddress(const QString& address) const
{
    // Every label of a row counts, not only the address.
    for (Kit::StackLayout* row : rows())
        for (Kit::Label* l : row->ChildrenOfExactType<Kit::Label>())
            if (l->Text() == address)
                return true;
    return false;
}

// Turns the rows on screen back into the list to be sent, including additions and deletions not
// yet saved.
QList<ChangeThresholdPage::mailInfo> ChangeThresholdPage::getDisplayMailAddresses() const
{
    QList<mailInfo> list;
    const QString adminText = AppResources::STR_ADMIN();
    for (Kit::StackLayout* row : rows()) {
        mailInfo m;
        const Kit::Label* admin = rowLabel(RowElement(row, QStringLiteral("admin")));
        const Kit::Label* address = rowLabel(RowElement(row, QStringLiteral("mailAddress")));
        const Kit::Label* approval = rowLabel(RowElement(row, QStringLiteral("approval")));
        // The administrator is recognised by the displayed text, so this must be the same resource
        // that addMailAddressRow writes.
        m.admin = admin && admin->Text() == adminText;
        m.mailAddress = sentText(address);
        // The approval goes back as the cloud's own value, whatever the label says in this
        // language; an address not yet approved goes back without one.
        m.approval = approval && !approval->Text().isEmpty() ? QString::fromUtf8(ApprovedValue)
                                                             : QString(QLatin1String(""));
        list.append(m);
    }
    return list;
}

void ChangeThresholdPage::deleteMail_Button_Clicked(Kit::Button* sender)
{
    // Only the row goes; nothing is sent before saving.
    if (Kit::StackLayout* row = Kit::StackLayout::ParentOf(sender))
        mailAddressStack_.Remove(row);
}

// Asks the cloud to send the confirmation mail for one row again. The address is copied into the
// request before the first wait, so the row may disappear meanwhile without harm.
QCoro::Task<> ChangeThresholdPage::sendMail_Button_Clicked(Kit::Button* sender)
{
    const Kit::StackLayout* row = Kit::StackLayout::ParentOf(sender);
    const Kit::Label* label = rowLabel(RowElement(row, QStringLiteral("mailAddress")));
    if (!label)
        co_return;
    PostConfirmMailAddressRequest confirm;
    confirm.mailAddress = QList<QString>{label->Text()};
    const std::optional<PostConfirmMailAddressRequest> request = confirm;
    auto call = AWSHelper::API::PostConfirmMailAddressUser(request);
    const auto sent = co_await PageFlow::Attempt(std::move(call));
    if (sent.failed)
        App::DebugLog(QStringLiteral("sendMail/failed=") + sent.failure);
    const QString title;
    // Success needs more than a request that got through: a reply that does not count as a success
    // also gives the failure message.
    const QString message =
        sent.Succeeded() ? AppResources::STR_SEND_MAIL() : AppResources::STR_SEND_MAIL_FAIL();
    co_await ShowAlert(this, title, message);
}

QCoro::Task<> ChangeThresholdPage::addButton_Clicked()
{
    const QString address = mailAddressEntry_.Text();
    // The checks form one chain, so a single fault is reported and the duplicate search is reached
    // with a valid address only. The row limit includes the administrator's row.
    QString fault;
    if (address.isEmpty())
        fault = AppResources::STR_EMPTY_MAIL();
    else if (!Uty::IsValidMailAddress(address))
        fault = AppResources::STR_INVALID_MAIL();
    else if (mailAddressStack_.Count() >= MaxMailRows)
        fault = AppResources::STR_TOO_MANY_MAIL();
    else if (haveTheSameMailAddress(address))
        fault = AppResources::STR_SAME_MAIL();
    if (!fault.isEmpty()) {
        const QString title = AppResources::STR_ERR();
        co_await ShowAlert(this, title, fault);
        co_return;
    }
    mailInfo mail;
    mail.mailAddress = address;
    mail.approval = QString(QLatin1String(""));
    mail.admin = false;
    // The cloud does not know the address until the list is saved, so the row has no resend
    // button; the save itself requests the confirmation mail.
    addMailAddressRow(mail, false);
    mailAddressEntry_.SetText(QString());
}

// ---- saving ----

QString ChangeThresholdPage::validate() const
{
    const QList<const Kit::Entry*> filled{&tempDurationEntry_, &tempNotificationValue_, &co2DurationEntry_,
                                          &InputLow_, &InputHigh_};
    for (const Kit::Entry* e : filled)
        if (e->Text().isEmpty())
            return AppResources::STR_NOT_INPUT();
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QList<const Kit::Entry*> numbers{&InputLow_, &InputHigh_, &tempNotificationValue_,
                                           &tempDurationEntry_, &co2DurationEntry_};
    for (const Kit::Entry* e : numbers) {
        // The whole text (a final line break would satisfy "$").
        const QRegularExpressionMatch m = digits.match(e->Text());
        // "12" followed by a line break matches with a captured length of 2 against a text size of
        // 3, and is refused.
        if (!m.hasMatch() || m.capturedLength() != e->Text().size())
            return AppResources::STR_ERR_INPUT_HALF_SIZE_NUMBER();
    }
    // Every number must fit what it is sent or stored as: the thresholds in ppm, the rest as is.
    for (const Kit::Entry* e : {&InputLow_, &InputHigh_}) {
        const std::optional<qint64> hundreds = digitsValue(*e);
        // The division comes before the multiplication so that the product cannot overflow 64
        // bits. An entry of 21474836 passes, as 2147483600 fits 32 bits; 21474837 gives 2147483700
        // and is refused.
        if (!hundreds || *hundreds > std::numeric_limits<qint64>::max() / 100 || !fitsInt32(*hundreds * 100))
            return AppResources::STR_TOO_LARGE();
    }
    // The view model is checked as well as the texts, since the stored thresholds come from it
    // while the CO2 alarm level comes from the entry. The negated comparison also refuses a value
    // that is not a number.
    for (double hundreds : {vm.LowValue(), vm.HighValue()})
        if (!(hundreds * 100 <= double(std::numeric_limits<qint32>::max())))
            return AppResources::STR_TOO_LARGE();
    for (const Kit::Entry* e : {&tempNotificationValue_, &tempDurationEntry_, &co2DurationEntry_}) {
        const std::optional<qint64> value = digitsValue(*e);
        if (!value || !fitsInt32(*value))
            return AppResources::STR_TOO_LARGE();
    }
    if (vm.LowValue() >= vm.HighValue())
        return AppResources::STR_THRESHOLD_SIZE_ERR();
    // Four hundreds are 400 ppm, the same lower limit that storedThreshold applies when reading
    // the settings.
    if (vm.LowValue() < 4)
        return AppResources::STR_TOO_SMALL();
    if (mailSwitch_.IsToggled() && !co2Switch_.IsToggled() && !tempSwitch_.IsToggled())
        return AppResources::STR_MAIL_NOT_SET();
    // The digit check lets "0" through, so zero is caught here. This holds for fields of an alarm
    // that is switched off too.
    for (const Kit::Entry* e : {&tempNotificationValue_, &co2DurationEntry_, &tempDurationEntry_})
        if (digitsValue(*e).value_or(0) < 1)
            return AppResources::STR_NOT_POSITIVE();
    return {};
}

namespace {

// One sensor's update; true when the cloud took it.
QCoro::Task<bool> patchSensor(QString sensorId, std::optional<PatchSensorSettingsRequest> request)
{
    auto call = AWSHelper::API::PatchSensorSettings(sensorId, request);
    const auto patched = co_await PageFlow::Attempt(std::move(call));
    if (!patched.Succeeded())
        App::DebugLog(QStringLiteral("save/patch=") + sensorId + QLatin1Char(' ') +
                      (patched.failed ? patched.failure
                                      : QStringLiteral("errorCode ") +
                                            QString::number(patched.reply ? patched.reply->errorCode : 0)));
    co_return patched.Succeeded();
}

} // namespace

// Saves the whole page. Alerts are awaited outside the catch blocks, as C++ does not allow
// co_await inside a handler, so the steps leave their outcome in saved and mailSent for the
// message at the end.
QCoro::Task<> ChangeThresholdPage::save_button_Clicked()
{
    // A second click while a save is still running ends here.
    if (saving_)
        co_return;
    const QString fault = validate();
    if (!fault.isEmpty()) {
        const QString title = AppResources::STR_ERR();
        co_await ShowAlert(this, title, fault);
        co_return;
    }
    PageFlow::BusyFlag running(saving_);
    vm.setIsBusy(true);
    bool saved = true;
    bool mailSent = false;
    try {
        // The checks above keep both products within 32 bits.
        const qint64 lowPpm = static_cast<qint64>(vm.LowValue() * 100);
        const qint64 highPpm = static_cast<qint64>(vm.HighValue() * 100);
        // The local settings are written before the cloud is asked, so the new thresholds remain
        // on this device even if a later step fails.
        Uty::StoreParam(QString::fromLatin1(CS::SettingsKey::ThresholdLow), QString::number(lowPpm));
        Uty::StoreParam(QString::fromLatin1(CS::SettingsKey::ThresholdHigh), QString::number(highPpm));
        if (Kit::Application* app = Kit::Application::Current())
            co_await app->SavePropertiesAsync();

        // The same notification settings go to every sensor, all at once.
        const int notifyTemp = static_cast<int>(digitsValue(tempNotificationValue_).value_or(0));
        const int notifyTempTime = static_cast<int>(digitsValue(tempDurationEntry_).value_or(0));
        // The entry is in hundreds and the request in ppm: "20" is sent as 2000. validate() has
        // already made sure that the product fits an int.
        const int notifyCo2 = static_cast<int>(digitsValue(InputHigh_).value_or(0) * 100);
        const int notifyCo2Time = static_cast<int>(digitsValue(co2DurationEntry_).value_or(0));
        std::vector<QCoro::Task<bool>> updates;
        const CS::SensorSettingsList sensors = UserDataModel::Instance().SensorList();
        for (const CS::SensorSettingsPtr& s : sensors) {
            PatchSensorSettingsRequest request;
            // The fields this page does not edit are copied from the known sensor, so the update
            // carries its present values.
            request.name = s->name;
            request.sensorId = s->sensorId;
            request.snsEndpointArn = QString(QLatin1String(""));
            request.certificateId = s->certificateId;
            request.interval = s->interval;
            request.times = s->times;
            request.state = s->state;
            request.notify_temp = notifyTemp;
            request.notify_temp_time = notifyTempTime;
            request.notify_temp_on = tempSwitch_.IsToggled();
            request.notify_co2 = notifyCo2;
            request.notify_co2_time = notifyCo2Time;
            request.notify_co2_on = co2Switch_.IsToggled();
            // A QCoro task starts running when it is called, so the requests are under way before
            // the loop below waits for the first.
            updates.push_back(patchSensor(s->sensorId.value_or(QString()), request));
        }
        for (QCoro::Task<bool>& update : updates) {
            // Awaited on its own line, not inside the && expression, which would skip the
            // remaining updates after a failure. Without sensors the loop does nothing and saved
            // stays true.
            const bool done = co_await std::move(update);
            saved = saved && done;
        }
        // Refreshes the shared model with the settings just sent. A failure is logged but does not
        // turn the save into a failed one.
        try {
            co_await UserDataModel::Instance().GetSensors();
        } catch (...) {
            App::DebugLog(QStringLiteral("save/reload=") + PageFlow::DescribeError(std::current_exception()));
        }

        const QList<mailInfo> shown = getDisplayMailAddresses();
        PostAddMailAddressRequest addition;
        addition.mailingList = shown;
        const std::optional<PostAddMailAddressRequest> listRequest = addition;
        const std::optional<CommonResponse> listed =
            co_await AWSHelper::API::PostAddMailAddressUser(listRequest);
        bool confirmed = false;
        QList<QString> toConfirm;
        // Confirmation mails are requested only once the cloud has accepted the list; a refused
        // list leaves confirmed false and so fails the save.
        if (listed && listed->IsSuccess()) {
            // New and not yet approved addresses (the administrator's too) get a confirmation mail.
            for (const mailInfo& m : shown)
                if (!m.mailAddress.value_or(QString()).isEmpty() && m.approval.value_or(QString()).isEmpty())
                    toConfirm.append(*m.mailAddress);
            PostConfirmMailAddressRequest confirm;
            confirm.mailAddress = toConfirm;
            const std::optional<PostConfirmMailAddressRequest> confirmRequest = confirm;
            const std::optional<CommonResponse> reply =
                co_await AWSHelper::API::PostConfirmMailAddressUser(confirmRequest);
            confirmed = reply && reply->IsSuccess();
        } else {
            App::DebugLog(QStringLiteral("save/mailingList=errorCode ") +
                          QString::number(listed ? listed->errorCode : 0));
        }
        saved = saved && confirmed;
        // Decides whether the closing message mentions mail: the request must have succeeded with
        // at least one address in it, and the mail switch must be on.
        mailSent = confirmed && mailSwitch_.IsToggled() && !toConfirm.isEmpty();
    } catch (...) {
        // An exception from a step above skips the remaining ones and gives the failure message.
        // The busy screen is removed before that alert, whereas the normal path keeps it until the
        // alert has been dismissed.
        saved = false;
        vm.setIsBusy(false);
        App::DebugLog(QStringLiteral("save/failed=") + PageFlow::DescribeError(std::current_exception()));
    }

    const QString title = AppResources::STR_SAVE();
    QString message = AppResources::STR_CHANGE_THRESHOLD_FAIL();
    if (saved) {
        message = AppResources::STR_SAVED_THRESHOLD();
        if (mailSent)
            message += QStringLiteral("\r\n\r\n") + AppResources::STR_SEND_MAIL();
    }
    co_await ShowAlert(this, title, message);
    vm.setIsBusy(false);
    // The page is left after a failed save as well; only a validation fault keeps the user on it.
    co_await PageFlow::PopIfShown(this);
}

// With one row of each kind, so that the check sees every part of a row.
VELMORA_PAGE_TYPE_MADE_BY(ChangeThresholdPage, []() -> Kit::Page* {
    auto* page = new ChangeThresholdPage();
    // The administrator without approval gives the row with two blank columns in place of the
    // buttons.
    ChangeThresholdPage::mailInfo admin;
    admin.mailAddress = QStringLiteral("admin@example.com");
    admin.admin = true;
    page->addMailAddressRow(admin, false);
    // An approved address gives the approval label and a delete button.
    ChangeThresholdPage::mailInfo approved;
    approved.mailAddress = QStringLiteral("approved@example.com");
    approved.approval = QString::fromUtf8(ChangeThresholdPage::ApprovedValue);
    page->addMailAddressRow(approved, true);
    // No approval together with addSend gives the resend button, the hidden approval label and a
    // delete button.
    ChangeThresholdPage::mailInfo pending;
    pending.mailAddress = QStringLiteral("pending@example.com");
    page->addMailAddressRow(pending, true);
    return page;
})

} // namespace Velmora
