/*
 * Takes a sensor from its own Wi-Fi network to the user's router and registers it. When the page
 * first shows, it asks the sensor which networks it can see and fills the selection box. The
 * connect button then checks the input, hands the sensor its certificate and the router's name and
 * password, moves this device to the same router, waits for internet access, and polls until the
 * sensor reports a version before registering it. The handlers share the sensor address, the
 * certificate and the Wi-Fi service, which may be null. Failures on the way end with an alert, and
 * once the sensor has been contacted they also lead back to the main page.
 */
#include "ConnectRouterPage.h"
#include "App.h"

#include "kit/DependencyService.h"
#include "kit/PageTypes.h"
#include "kit/Timing.h"
#include "services/AWSHelper.h"
#include "services/QUELM.h"
#include "services/Uty.h"
#include "texts/AppResources.h"

#include <memory>
#include <typeinfo>

namespace Velmora {

using CS::QUELM;
using CS::Uty;
using Resources::AppResources;

namespace {

// With ProbeInterval this gives at least 20 × 2 s = 40 s of waiting before the internet counts as
// unreachable, plus the time the probes take.
constexpr int MaxInternetProbes = 20;
// With VersionInterval the last check starts no earlier than 10 × 7 s = 70 s after the polling
// began.
constexpr int MaxVersionChecks = 10;
constexpr std::chrono::milliseconds ProbeInterval{2000};
constexpr std::chrono::milliseconds SettleTime{1000};
constexpr std::chrono::milliseconds VersionInterval{7000};

// Builds a page filled with sample data, so that it can be laid out without a sensor. The address
// is null, so the constructor leaves sensorIpAddress untouched, and the box gets its items
// directly instead of from a scan. The page has no parent, so the caller has to take care of its
// lifetime.
ConnectRouterPage* pageForLayoutCheck()
{
    SensorSetup::GetCertResponse cert;
    cert.sensorId = QStringLiteral("zefra-001a2b3c4d5e");
    auto* page =
        new ConnectRouterPage(QStringLiteral("001a2b3c4d5e"), QHostAddress(), cert, QStringLiteral("Home"));
    page->SsidComboBox()->SetItemsSource({QStringLiteral("Home"), QStringLiteral("Office")});
    page->SsidComboBox()->SetSelectedIndex(0);
    return page;
}

} // namespace

VELMORA_PAGE_TYPE_MADE_BY(ConnectRouterPage, [] { return pageForLayoutCheck(); })

bool ConnectRouterPage::IsSensorNetwork(const QString& ssid)
{
    // Case-sensitive prefix tests: "ZEFRA-001a" is a sensor's own network, "Home" and "zefra-001a"
    // are not.
    return ssid.startsWith(QStringLiteral("ZEFRA")) || ssid.startsWith(QStringLiteral("TOVRIN2")) ||
           ssid.startsWith(QStringLiteral("QUELM2"));
}

// True when each UTF-16 unit is at most 0x7F. A full-width "Ａ" (U+FF21) fails; an empty text
// passes, so emptiness has to be tested separately.
bool ConnectRouterPage::IsAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

ConnectRouterPage::ConnectRouterPage(QString _macaddress, QHostAddress _sensorIpaddress,
                                     std::optional<GetCertResponse> _certResponse, QString _originalSsid,
                                     QObject* parent)
    : Kit::ContentPage(parent)
{
    ctrlWifiConnection = Kit::DependencyService::Get<CS::IChangeApService>();
    certResponse = std::move(_certResponse);
    macaddress = std::move(_macaddress);
    // The name stored by the last connection attempt that passed the input checks; see
    // OnStartConnectButtonClicked.
    EntrySensorName_.SetText(Uty::LoadParam(QString::fromLatin1(CS::SettingsKey::LastName)));
    // If the device was on a sensor's network, originalSsid is not taken over, and GetSsidList
    // then has no network to move to the front of the list.
    if (!IsSensorNetwork(_originalSsid))
        originalSsid = _originalSsid;
    // A null address is not an error here; OnAppearing reports it once the page can show an alert.
    if (!_sensorIpaddress.isNull())
        sensorIpAddress = _sensorIpaddress;

    SetBackgroundColor(Qt::white);
    ssidText_.SetText(QStringLiteral("SSID"));
    ssidText_.SetTextColor(Qt::black);
    reScanButton_.SetText(AppResources::STR_RESCAN());
    BackButton_.SetText(AppResources::STR_BACK_BUTTON());
    ConnectButton_.SetText(AppResources::STR_START_CONNECTION_BUTTON());
    for (Kit::Button* button : {&reScanButton_, &BackButton_, &ConnectButton_}) {
        button->SetTextColor(Qt::white);
        button->SetBackgroundColor(QColor(70, 130, 180));
    }
    StealthSsidLayout_.SetIsVisible(false);
    StealthSsidText_.SetPlaceholder(AppResources::STR_INPUT_SSID());
    PasswordLabel_.SetText(AppResources::STR_PASSWORD());
    PasswordLabel_.SetTextColor(Qt::black);
    InputPasswordText_.SetIsPassword(true);
    SwitchPasswordStore_.SetIsChecked(true);
    SensorNameLabel_.SetText(AppResources::STR_SENSOR_NAME());
    SensorNameLabel_.SetTextColor(Qt::black);
    busyScreen_.SetBackgroundColor(QColor(128, 128, 128));
    busyScreen_.SetOpacity(0.8);
    busyScreen_.SetIsVisible(false);
    busyIndicator_.SetIsVisible(false);
    busyStatusLabel_.SetTextColor(Qt::white);
    busyStatusLabel_.SetFontSize(QStringLiteral("Medium"));
    busyStatusLabel_.SetHorizontalTextAlignment(QStringLiteral("Center"));

    connect(&reScanButton_, &Kit::Button::Clicked, this, &ConnectRouterPage::ReScanButton_Clicked);
    // The handler is a coroutine, so its task goes through StartHandler; the plain handlers are
    // connected directly.
    connect(&ConnectButton_, &Kit::Button::Clicked, this,
            [this] { StartHandler(OnStartConnectButtonClicked()); });
    connect(&BackButton_, &Kit::Button::Clicked, this, &ConnectRouterPage::BackButton_Clicked);
    connect(&SwitchStealthSsid_, &Kit::CheckBox::CheckedChanged, this,
            &ConnectRouterPage::SwitchStealthSsid_CheckedChanged);
    connect(&StealthSsidText_, &Kit::Entry::TextChanged, this,
            [this](const QString&, const QString& newText) { StealthSsidText_TextChanged(newText); });
    connect(&SsidComboBox_, &Kit::ComboBox::SelectionChanged, this,
            [this] { OnComboBoxSelectedSsidChanged(); });
    Subscribe(Kit::Connectivity::Instance(), &Kit::Connectivity::ConnectivityChanged,
              [this] { StartHandler(OnNetworkConnectivityChanged()); });
    Subscribe(Kit::Connectivity::Instance(), &Kit::Connectivity::NetworkAddressChanged,
              [this] { NetworkChange_NetworkAddressChanged(); });
}

QUrl ConnectRouterPage::Layout() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/pages/ConnectRouterPage.qml"));
}

// Starts the scan only if both the certificate and the sensor address are there, since the later
// exchanges need them. The certificate is checked first, so if both are missing only its message
// appears.
void ConnectRouterPage::OnAppearing()
{
    // The page becomes the main page as soon as it is made; its work starts when it shows.
    if (started_)
        return;
    // Set before any work starts, so a page that appears again neither scans a second time nor
    // repeats the alert.
    started_ = true;
    if (!certResponse) {
        const QString title = AppResources::STR_ERR();
        const QString message = AppResources::STR_ERR_GETTING_CERTIFICATE();
        StartHandler(ShowAlertMessage(title, message));
    } else if (sensorIpAddress.isNull()) {
        const QString title = AppResources::STR_ERR();
        const QString message = AppResources::STR_ERR_GETTING_IPADDRESS();
        StartHandler(ShowAlertMessage(title, message));
    } else {
        StartHandler(GetSsidListFromSensor());
    }
}

void ConnectRouterPage::StartIndicator()
{
    busyIndicator_.SetIsVisible(true);
    busyScreen_.SetIsVisible(true);
}

void ConnectRouterPage::StopIndicator()
{
    busyIndicator_.SetIsVisible(false);
    busyScreen_.SetIsVisible(false);
}

// Takes four flags in the order box, connect, back, rescan. The stealth name, password and sensor
// name fields are not affected.
void ConnectRouterPage::SetControlsEnabled(bool combo, bool connect, bool back, bool rescan)
{
    SsidComboBox_.SetIsEnabled(combo);
    ConnectButton_.SetIsEnabled(connect);
    BackButton_.SetIsEnabled(back);
    reScanButton_.SetIsEnabled(rescan);
}

QCoro::Task<> ConnectRouterPage::ShowAlertMessage(QString title, QString msg)
{
    const QString ok = AppResources::STR_OK();
    co_await DisplayAlert(title, msg, ok);
}

QCoro::Task<> ConnectRouterPage::ShowError(QString message)
{
    const QString title = AppResources::STR_ERR();
    co_await ShowAlertMessage(title, message);
}

// Sends the sensor an SSID command with empty name and password. It is a best-effort step: a
// failed send or a standard exception is only logged, so callers can go on with their own
// clean-up.
QCoro::Task<> ConnectRouterPage::ClearRouterSettings()
{
    try {
        QUELM comm;
        const QString none = QStringLiteral("");
        const QByteArray frame = QUELM::SetSsidCmd(none, none, 2);
        const QHostAddress address = sensorIpAddress;
        const bool sent = co_await comm.CommTcp(address, frame);
        App::DebugLog(QStringLiteral("ConnectRouterPage/clearRouter=") + (sent ? "true" : "false"));
    } catch (const std::exception& e) {
        App::DebugLog(QStringLiteral("ConnectRouterPage/clearRouter=") + QString::fromUtf8(e.what()));
    }
}

// Runs one scan and shows its result. The controls are locked for its duration so that no second
// exchange with the sensor can be started from them. Success unlocks them all; failure clears the
// sensor's settings, drops its network, shows the alert and returns to the main page.
QCoro::Task<> ConnectRouterPage::GetSsidListFromSensor()
{
    busyStatusLabel_.SetText(AppResources::STR_INITIALIZING_SENSOR());
    StartIndicator();
    SetControlsEnabled(false, false, false, false);
    busyStatusLabel_.SetText(AppResources::STR_SENSOR_GETTING_SSID());
    bool ok = false;
    try {
        ok = co_await GetSsidList();
    } catch (const std::exception& e) {
        App::DebugLog(QStringLiteral("GetSsidList/failed=") + QString::fromUtf8(e.what()));
        // Only the flag is set here, because C++ does not allow co_await inside a catch block; the
        // awaited clean-up follows below.
        ok = false;
    }
    if (ok) {
        // Cleared first, so that the box reads the list again.
        SsidComboBox_.SetItemsSource({});
        QVariantList items;
        for (const QString& name : std::as_const(ssidList))
            items.append(name);
        SsidComboBox_.SetItemsSource(items);
        // Index 0 is the network in originalSsid if the scan found it. A scan without usable names
        // leaves nothing selected, and the connect handler then reports an empty SSID.
        if (!items.isEmpty())
            SsidComboBox_.SetSelectedIndex(0);
        SsidComboBox_.SetIsEnabled(true);
        ConnectButton_.SetIsEnabled(true);
        StopIndicator();
    } else {
        co_await ClearRouterSettings();
        if (ctrlWifiConnection)
            ctrlWifiConnection->DisconnectNetwork();
        const QString message = AppResources::STR_ERR_AND_RETRY();
        co_await ShowError(message);
        if (ctrlWifiConnection)
            co_await ctrlWifiConnection->removeNetworkInfo();
        if (App* app = App::Current())
            app->BackMainPage();
    }
    // Reached after success and failure alike, while the box and the connect button are unlocked
    // only after a success.
    reScanButton_.SetIsEnabled(true);
    BackButton_.SetIsEnabled(true);
}

// Rebuilds ssidList from the sensor's scan. The reply is read from the same QUELM object that made
// the exchange, so both must use one instance. False means that the exchange failed or brought no
// list, and the previous ssidList is kept; a list that turns out empty still counts as success.
QCoro::Task<bool> ConnectRouterPage::GetSsidList()
{
    QUELM comm;
    const QByteArray frame =
        QUELM::GetSendDataFromPayload(comm.CreatePayload(QUELM::CMD_GET_WIFI_SCAN_RESULT));
    const QHostAddress address = sensorIpAddress;
    const bool exchanged = co_await comm.CommTcp(address, frame);
    if (!exchanged || !comm.ssidList)
        co_return false;
    ssidList.clear();
    for (const QString& scanned : std::as_const(*comm.ssidList)) {
        const QString name = scanned.trimmed();
        if (name.isEmpty())
            continue;
        // The remembered network goes to the front, sensor networks are dropped and the rest keep
        // their order. With originalSsid "Home", a scan of "Office", " Home ", "ZEFRA-1" and ""
        // gives "Home", "Office". Repeated names are not merged.
        if (!originalSsid.isEmpty() && name == originalSsid)
            ssidList.prepend(name);
        else if (!IsSensorNetwork(name))
            ssidList.append(name);
    }
    co_return true;
}

void ConnectRouterPage::ReScanButton_Clicked()
{
    SetControlsEnabled(false, false, false, false);
    StartHandler(GetSsidListFromSensor());
}

// Puts the stored password of this network into the field. Without one, the field is emptied so
// that another network's password does not stay behind. The store switch follows: on if a password
// was found, off if not, so the user has to opt in for a new network.
void ConnectRouterPage::FillPassword(const QString& ssid)
{
    const QString pw = Uty::LoadSsidPassword(ssid);
    if (!pw.isEmpty()) {
        InputPasswordText_.SetText(pw);
        SwitchPasswordStore_.SetIsChecked(true);
    } else {
        InputPasswordText_.SetText(QStringLiteral(""));
        SwitchPasswordStore_.SetIsChecked(false);
    }
}

// The stealth name is returned as typed, the box's item trimmed. An empty result means that
// nothing was entered or selected.
QString ConnectRouterPage::ChosenSsid() const
{
    if (SwitchStealthSsid_.IsChecked())
        return StealthSsidText_.Text();
    const QVariant selected = SsidComboBox_.SelectedItem();
    return selected.isValid() ? selected.toString().trimmed() : QString();
}

void ConnectRouterPage::SwitchStealthSsid_CheckedChanged(bool checked)
{
    StealthSsidLayout_.SetIsVisible(checked);
    SsidComboBox_.SetIsVisible(!checked);
    // The password belongs to a network name, so it is looked up again for whichever source is now
    // in use.
    if (checked) {
        FillPassword(StealthSsidText_.Text());
    } else {
        const QVariant selected = SsidComboBox_.SelectedItem();
        FillPassword(selected.isValid() ? selected.toString() : QString());
    }
}

void ConnectRouterPage::StealthSsidText_TextChanged(const QString& newText)
{
    // Runs at each change of the text, so typing "Home" looks up "H", "Ho", "Hom" and "Home".
    // Emptying the field leaves the password as it is.
    if (!newText.isEmpty())
        FillPassword(newText);
}

void ConnectRouterPage::OnComboBoxSelectedSsidChanged()
{
    const QVariant selected = SsidComboBox_.SelectedItem();
    FillPassword(selected.isValid() ? selected.toString() : QString());
}

void ConnectRouterPage::NetworkChange_NetworkAddressChanged()
{
    App::DebugLog(QStringLiteral("NetworkChange_NetworkAddressChanged"));
}

QCoro::Task<> ConnectRouterPage::OnNetworkConnectivityChanged()
{
    if (!ctrlWifiConnection)
        co_return;
    QString ssid;
    try {
        ssid = co_await ctrlWifiConnection->GetSSID();
    } catch (const std::exception& e) {
        App::DebugLog(QStringLiteral("OnNetworkConnectivityChanged/failed=") + QString::fromUtf8(e.what()));
        co_return;
    }
    // The binding is released only when the device is known to be on a network whose name lacks
    // the sensor prefix. An empty SSID proves nothing, so the binding stays.
    if (!ssid.isEmpty() && !ssid.contains(QUELM::SSID_PREFIX))
        ctrlWifiConnection->unbindNetwork();
}

void ConnectRouterPage::BackButton_Clicked()
{
    if (ctrlWifiConnection) {
        ctrlWifiConnection->DisconnectNetwork();
        // Not awaited: the shell comes back at once.
        StartHandler(ctrlWifiConnection->removeNetworkInfo());
    }
    if (App* app = App::Current())
        app->BackMainPage();
}

// Takes the same way out as the page's own button, so the sensor's network is disconnected and
// removed in both cases.
bool ConnectRouterPage::OnBackButtonPressed()
{
    BackButton_Clicked();
    return true;
}

// Checks the input, then runs the whole set-up. The first failing check decides the message, and
// nothing has been stored or sent by then. Trimming serves only the checks: password and name are
// passed on as typed.
QCoro::Task<> ConnectRouterPage::OnStartConnectButtonClicked()
{
    // Read once before the first co_await, so the values that were checked are also the ones used
    // after it.
    const QString ssid = ChosenSsid();
    const QString pw = InputPasswordText_.Text();
    const QString name = EntrySensorName_.Text();
    QString problem;
    // No network chosen at all (a scan without names) counts as an empty stealth name.
    if (ssid.isEmpty())
        problem = AppResources::STR_ERR_STEALTH_SSID_IS_EMPTY();
    else if (pw.trimmed().isEmpty())
        problem = AppResources::STR_ERR_PASSWORD_ISEMPTY();
    else if (name.trimmed().isEmpty())
        problem = AppResources::STR_SENSOR_NAME_ERR();
    else if (!IsAscii(ssid) || !IsAscii(pw))
        // The sensor takes both as ASCII: anything else would arrive as "?".
        problem = AppResources::STR_SSID_ZENKAKU_ERROR();
    if (!problem.isEmpty()) {
        co_await ShowError(problem);
        co_return;
    }
    busyStatusLabel_.SetText(AppResources::STR_CONNECTING());
    StartIndicator();
    Uty::StoreParam(QString::fromLatin1(CS::SettingsKey::LastName), name);
    co_await SensorSetup::SaveSettings();
    busyStatusLabel_.SetText(AppResources::STR_CONNECTING_NETWORK());
    const bool done = co_await Connect(ssid, pw);
    // True means that Connect has dealt with the outcome itself, including failures it has already
    // shown to the user. Only an exception gives false and leads to the clean-up below.
    if (done)
        co_return;
    // Something failed outright: start over from a clean state.
    StopIndicator();
    const QString message = AppResources::STR_ERR_AND_RETRY();
    co_await ShowError(message);
    co_await ClearRouterSettings();
    if (ctrlWifiConnection)
        co_await ctrlWifiConnection->removeNetworkInfo();
    if (App* app = App::Current())
        app->BackMainPage();
}

// The order matters: the sensor has to get its certificate and the router's data while this device
// is still on the sensor's network, because afterwards the device moves to the router. Returns
// true when the outcome has been shown to the user, be it success or failure, and false after an
// exception, leaving alert and clean-up to the caller.
QCoro::Task<bool> ConnectRouterPage::Connect(QString ssid, QString pw)
{
    try {
        // Thrown inside the try block, so a missing service takes the same route as any other
        // standard exception.
        if (!ctrlWifiConnection)
            throw std::logic_error("no Wi-Fi service");
        QUELM comm;
        const QString mac = macaddress;
        const QHostAddress address = sensorIpAddress;
        const GetCertResponse cert = certResponse.value_or(GetCertResponse());
        const bool provisioned = co_await QUELM::InitializeTovrin2wSensor(mac, address, cert);
        // The result is only logged and the flow goes on; the internet probes and the version
        // check below decide the outcome. The same holds for backToRouter.
        App::DebugLog(QStringLiteral("ConnectRouterPage/provisioned=") + (provisioned ? "true" : "false"));

        busyStatusLabel_.SetText(AppResources::STR_CONNECTING_NETWORK() + QStringLiteral("/") + ssid);
        const QByteArray frame = QUELM::SetSsidCmd(ssid, pw, 1);
        const bool handed = co_await comm.CommTcpSetSsid(address, frame);
        // One more try with the same frame if the first was not accepted; its result does not
        // change the flow.
        if (!handed)
            co_await comm.CommTcpSetSsid(address, frame);

        busyStatusLabel_.SetText(AppResources::STR_CONNECTING_NETWORK() + QStringLiteral("(1/3)"));
        co_await ctrlWifiConnection->removeNetworkInfo();
        const bool back = co_await ctrlWifiConnection->ChangeWifiRouterAsync(ssid, pw);
        App::DebugLog(QStringLiteral("ConnectRouterPage/backToRouter=") + (back ? "true" : "false"));

        bool online = false;
        for (int i = 0; i < MaxInternetProbes; ++i) {
            busyStatusLabel_.SetText(AppResources::STR_CONNECTING_NETWORK() + QStringLiteral("(2/3)"));
            online = co_await CS::AWSHelper::IsInternetAccess();
            if (online)
                break;
            // Waits after each failed probe, the last one included, and not at all after a
            // success.
            co_await Kit::Timing::Delay(ProbeInterval);
        }
        if (!online) {
            const QString none = QStringLiteral("");
            const QByteArray clear = QUELM::SetSsidCmd(none, none, 2);
            co_await comm.CommTcp(address, clear);
            ctrlWifiConnection->DisconnectNetwork();
            StopIndicator();
            const QString message = AppResources::STR_UNEXPECTED_ERROR();
            co_await ShowError(message);
            if (App* app = App::Current())
                app->BackMainPage();
            // True although the set-up failed: the user has seen the alert, and false would make
            // the caller show a second one.
            co_return true;
        }

        busyStatusLabel_.SetText(AppResources::STR_CONNECTING_NETWORK() + QStringLiteral("(3/3)"));
        co_await Kit::Timing::Delay(SettleTime);
        // Stored only after a probe has found the internet, so an attempt that ends earlier leaves
        // the stored passwords alone. With the switch off, a password stored before is not
        // removed.
        if (SwitchPasswordStore_.IsChecked())
            Uty::StoreSsidPassword(ssid, pw);

        const QString version = co_await RegisteringSensor(mac, cert);
        if (version.isEmpty()) {
            StopIndicator();
            const QString message = AppResources::STR_ERR_CONNECTION_RETRY_AFTER_RESET();
            co_await ShowError(message);
            if (App* app = App::Current())
                app->BackMainPage();
            co_return true;
        }
        const QString sensorId = cert.sensorId.value_or(QString());
        // Comes after the registration, so a sensor that never reported or was refused is not
        // kept.
        co_await SensorSetup::KeepNewSensor(sensorId);
        StopIndicator();
        co_await SensorSetup::ShowCompleteAndReturn(this);
        co_return true;
    } catch (const std::exception& e) {
        // The message may name what was being sent: only its kind goes to the diagnostic line.
        App::DebugLog(QStringLiteral("OnStartConnectButtonClicked/failed=") +
                      QString::fromLatin1(typeid(e).name()));
    }
    // Reached only from the catch block; the paths in the try block return true.
    co_return false;
}

// Polls for the sensor's version and registers the sensor once there is one. An empty result
// stands for both failures, no version after the last attempt and a refused registration, and
// Connect treats them alike.
QCoro::Task<QString> ConnectRouterPage::RegisteringSensor(QString sensorMac, GetCertResponse sensorCert)
{
    QString version;
    for (int attempt = 1; attempt <= MaxVersionChecks; ++attempt) {
        // The wait comes first, giving the sensor time to join the router, so the first check
        // starts after 7 s and the third after at least 21 s.
        co_await Kit::Timing::Delay(VersionInterval);
        version = co_await GetSensorVersion();
        busyStatusLabel_.SetText(Resources::Format(AppResources::STR_CONNECTION_CONFIRMATION(), attempt));
        if (!version.isEmpty())
            break;
    }
    if (version.isEmpty())
        co_return version;
    const QString name = EntrySensorName_.Text();
    const bool registered = co_await SensorSetup::Register(name, sensorMac, sensorCert);
    // Reported but not registered: the set-up has not succeeded.
    if (!registered)
        co_return QStringLiteral("");
    co_return version;
}

// Makes one query with the page's certificate. An empty string means that no version is known yet,
// which RegisteringSensor takes as a reason to try again.
QCoro::Task<QString> ConnectRouterPage::GetSensorVersion()
{
    const std::optional<GetCertResponse> cert = certResponse;
    const QString version = co_await SensorSetup::GetSensorVersion(cert);
    co_return version;
}

} // namespace Velmora
