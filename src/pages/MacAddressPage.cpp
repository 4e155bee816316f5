/*
 * Takes a sensor's MAC address and starts one of two set-ups with it. In access-point mode the
 * page checks the Wi-Fi adapter, asks for confirmation, fetches the certificate while the PC is
 * still online, notes the current network name, joins the sensor's network and hands over to
 * ConnectRouterPage. In WPS mode it also asks for a sensor name and goes on to WpsInitializeSensor
 * without changing networks itself. ConnectToSensor fills the certificate and address members that
 * SwitchToSensor reads, so it has to run first.
 */
#include "MacAddressPage.h"
#include "App.h"
#include "ConnectRouterPage.h"
#include "WpsInitializeSensor.h"

#include "kit/DependencyService.h"
#include "kit/PageTypes.h"
#include "kit/Timing.h"
#include "services/AWSHelper.h"
#include "services/Uty.h"
#include "texts/AppResources.h"

#include <QRegularExpression>

namespace Velmora {

using CS::Uty;
using Resources::AppResources;

// The constructor needs a mode, which creation by page type cannot pass, so a page made that way
// gets WPS mode.
VELMORA_PAGE_TYPE_MADE_BY(MacAddressPage, [] {
    return new MacAddressPage(MacAddressPage::CONNECTION_MODE::CONNECT_BY_WPS_MODE);
})

namespace {

constexpr std::chrono::milliseconds SsidPollInterval{1000};

QString keyOf(const char* key)
{
    return QString::fromLatin1(key);
}

// The network name as the PC reports it, without the double quotation marks some report with.
QString withoutQuotes(const QString& ssid)
{
    // Strips every quotation mark at both ends and keeps those inside. For "Home" with its quotes,
    // six characters, start becomes 1 and end 5, so mid(1, 4) gives Home. A text of nothing but
    // quotes ends with start equal to end and gives an empty string.
    qsizetype start = 0;
    qsizetype end = ssid.size();
    while (start < end && ssid.at(start) == QLatin1Char('"'))
        ++start;
    while (end > start && ssid.at(end - 1) == QLatin1Char('"'))
        --end;
    return ssid.mid(start, end - start);
}

} // namespace

MacAddressPage::MacAddressPage(CONNECTION_MODE _cMode, QObject* parent)
    : Kit::ContentPage(parent), cMode(_cMode)
{
    ctrlWifiConnection = Kit::DependencyService::Get<CS::IChangeApService>();
    // The same length that macRule in OnAddButtonClicked asks for; change both together.
    EntryMacAddress_.SetMaxLength(12);
    EntryMacAddress_.SetText(Uty::LoadParam(keyOf(CS::SettingsKey::LastMac)));
    SensorNameLabel_.SetText(AppResources::STR_INPUT_REGISTER_NAME());
    SensorNameLabel_.SetIsVisible(false);
    EntrySensorName_.SetIsVisible(false);
    BackButton_.SetText(AppResources::STR_BACK_BUTTON());
    addButton_.SetText(AppResources::STR_ADD_SENSOR());
    for (Kit::Button* button : {&BackButton_, &addButton_}) {
        button->SetTextColor(Qt::white);
        button->SetBackgroundColor(QColor(70, 130, 180));
    }
    busyScreen_.SetBackgroundColor(QColor(128, 128, 128));
    busyScreen_.SetOpacity(0.8);
    busyScreen_.SetIsVisible(false);
    busyIndicator_.SetIsVisible(false);
    busyStatusLabel_.SetText(AppResources::STR_CONNECTING());
    busyStatusLabel_.SetTextColor(Qt::white);
    busyStatusLabel_.SetFontSize(QStringLiteral("Medium"));
    busyStatusLabel_.SetHorizontalTextAlignment(QStringLiteral("Center"));
    Subscribe(Kit::Connectivity::Instance(), &Kit::Connectivity::ConnectivityChanged,
              [this](Kit::NetworkAccess access) { OnNetworkConnectivityChanged(access); });
    // The name fields start hidden and appear in WPS mode only, since in the other mode the name
    // is asked for on ConnectRouterPage.
    if (cMode == CONNECTION_MODE::CONNECT_BY_WPS_MODE) {
        SensorNameLabel_.SetIsVisible(true);
        EntrySensorName_.SetIsVisible(true);
        EntrySensorName_.SetText(Uty::LoadParam(keyOf(CS::SettingsKey::LastName)));
    }
    connect(&addButton_, &Kit::Button::Clicked, this, [this] { StartHandler(OnAddButtonClicked()); });
    connect(&BackButton_, &Kit::Button::Clicked, this, [this] { StartHandler(BackButton_Clicked()); });
}

QUrl MacAddressPage::Layout() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/pages/MacAddressPage.qml"));
}

void MacAddressPage::OnNetworkConnectivityChanged(Kit::NetworkAccess access)
{
    // Joining the sensor's own network can cost the PC its Internet access, so the loss is shown
    // as a stage of connecting and not as an error.
    if (access != Kit::NetworkAccess::Internet)
        busyStatusLabel_.SetText(AppResources::STR_SENSOR_CONNECTION_ESTABLISHING());
}

void MacAddressPage::StartIndicator()
{
    busyIndicator_.SetIsVisible(true);
    busyScreen_.SetIsVisible(true);
}

void MacAddressPage::StopIndicator()
{
    // Only sets flags, so a second call does no harm: after a successful switch both
    // SwitchToSensor and ConnectToSensor call it.
    busyIndicator_.SetIsVisible(false);
    busyScreen_.SetIsVisible(false);
}

QCoro::Task<> MacAddressPage::ShowError(QString message)
{
    const QString title = AppResources::STR_ERR();
    const QString ok = AppResources::STR_OK();
    co_await DisplayAlert(title, message, ok);
}

QCoro::Task<bool> MacAddressPage::Confirm(QString mac)
{
    const QString title = AppResources::STR_CONNECT_TO_SENSOR();
    const QString message =
        AppResources::STR_CONNECT_SENSOR_MACADDRESS1() + mac + AppResources::STR_CONNECT_SENSOR_MACADDRESS2();
    const QString yes = AppResources::STR_YES();
    const QString no = AppResources::STR_NO();
    const bool accepted = co_await DisplayAlert(title, message, yes, no);
    co_return accepted;
}

QCoro::Task<> MacAddressPage::OnAddButtonClicked()
{
    // Twelve hexadecimal digits in either case and without separators: 001122AABBCC passes,
    // 00:11:22:AA:BB:CC does not.
    static const QRegularExpression macRule(QStringLiteral("^[a-fA-F0-9]{12}$"));
    const QString mac = EntryMacAddress_.Text();
    if (mac.isEmpty() || !macRule.match(mac).hasMatch()) {
        const QString message = AppResources::STR_ENTER_MACADDRESS_ALPHABET();
        co_await ShowError(message);
        co_return;
    }
    LabelMacAddress_.SetText(QStringLiteral("MAC: ") + mac);
    if (cMode == CONNECTION_MODE::CONNECT_BY_AP_MODE) {
        // Stays false when there is no Wi-Fi service, so this check is also what lets
        // ConnectToSensor and SwitchToSensor use the pointer without testing it.
        bool wifi = false;
        if (ctrlWifiConnection)
            wifi = co_await ctrlWifiConnection->InitializeWiFi();
        if (!wifi) {
            // Without a usable adapter the PC cannot join the sensor: say so once and switch nothing.
            const QString message = AppResources::STR_ERR_LOCATION_PERMISSION();
            co_await ShowError(message);
            co_return;
        }
        const bool accepted = co_await Confirm(mac);
        if (!accepted)
            co_return;
        // Shown only after the confirmation, so declining leaves nothing to undo. From here on
        // ConnectToSensor has to hide it again on each of its ways out.
        StartIndicator();
        // Stored as typed, to be offered again by the next page; the lower-case form is made
        // later, for the connection only.
        Uty::StoreParam(keyOf(CS::SettingsKey::LastMac), mac);
        co_await SensorSetup::SaveSettings();
        co_await ConnectToSensor();
        co_return;
    }
    const QString name = EntrySensorName_.Text();
    if (name.isEmpty()) {
        const QString message = AppResources::STR_SENSOR_NAME_ERR();
        co_await ShowError(message);
        co_return;
    }
    const bool accepted = co_await Confirm(mac);
    if (!accepted)
        co_return;
    Uty::StoreParam(keyOf(CS::SettingsKey::LastMac), mac);
    Uty::StoreParam(keyOf(CS::SettingsKey::LastName), name);
    co_await SensorSetup::SaveSettings();
    if (App* app = App::Current())
        app->SetMainPage(new WpsInitializeSensor(mac.toLower(), name));
}

QCoro::Task<> MacAddressPage::ConnectToSensor()
{
    // Checked before anything is switched, because the certificate has to be fetched while the PC
    // still has Internet access.
    const bool online = co_await CS::AWSHelper::IsInternetAccess();
    if (!online) {
        const QString message = AppResources::INVALID_NETWORK_RESTART();
        co_await ShowError(message);
        StopIndicator();
        co_return;
    }
    const QString mac = EntryMacAddress_.Text().toLower();
    certResponse = co_await SensorSetup::GetCert(mac);
    // A certificate the sensor cannot be given ends here, while the PC is still on its network.
    if (!SensorSetup::IsUsable(certResponse)) {
        App::DebugLog(QStringLiteral("ConnectToSensor/certificate=unusable"));
        const QString message = AppResources::INVALID_NETWORK_RESTART();
        co_await ShowError(message);
        StopIndicator();
        co_return;
    }
    macAddress = mac;
    QString reported;
    try {
        reported = co_await ctrlWifiConnection->GetSSID();
    } catch (const std::exception& e) {
        // Not knowing the network used before only means it is not offered first later on.
        App::DebugLog(QStringLiteral("ConnectToSensor/originalSsid=") + QString::fromUtf8(e.what()));
    }
    const QString originalSsid = reported.isEmpty() ? QStringLiteral("") : withoutQuotes(reported);
    // The sensor's network name ends in the last six digits of its address: for 001122aabbcc it is
    // the prefix followed by aabbcc.
    const QString apName = CS::QUELM::SSID_PREFIX + mac.right(6);
    // Has to come after GetCert and GetSSID: once the PC has joined the sensor, the network it
    // came from can no longer be read.
    co_await SwitchToSensor(originalSsid, apName);
    StopIndicator();
}

QCoro::Task<> MacAddressPage::SwitchToSensor(QString originalSsid, QString apName)
{
    bool failed = false;
    try {
        const QString noPassphrase = QStringLiteral("");
        bool joined = co_await ctrlWifiConnection->ChangeWifiRouterAsync(apName, noPassphrase);
        // One more attempt before giving up; a second refusal shows the error and closes the page.
        if (!joined)
            joined = co_await ctrlWifiConnection->ChangeWifiRouterAsync(apName, noPassphrase);
        if (!joined) {
            co_await DispErrorGoTop();
            co_return;
        }
        QString ssid;
        // Being joined does not mean that the name can be read yet, so it is polled, with a wait
        // of one second before each try, until it is not empty or the tries run out.
        for (int i = 0; i < MAX_GET_SSID_RETRY_COUNT; ++i) {
            co_await Kit::Timing::Delay(SsidPollInterval);
            ssid = co_await ctrlWifiConnection->GetSSID();
            if (!ssid.isEmpty())
                break;
        }
        if (ssid.isEmpty()) {
            co_await ctrlWifiConnection->removeNetworkInfo();
            const QString message =
                AppResources::STR_ERR_GET_SSID() + AppResources::STR_ERR_LOCATION_PERMISSION();
            co_await ShowError(message);
            co_return;
        }
        // Looks for the prefix anywhere in the name and not just at its start, so a name reported
        // in quotation marks passes too.
        if (!ssid.contains(CS::QUELM::SSID_PREFIX)) {
            // The PC went elsewhere: forget the sensor's network and say so.
            App::DebugLog(QStringLiteral("ConnectToSensor/otherNetwork=") + ssid);
            co_await ctrlWifiConnection->removeNetworkInfo();
            const QString message = AppResources::STR_ERR_GET_SSID();
            co_await ShowError(message);
            co_return;
        }
        busyStatusLabel_.SetText(AppResources::STR_GET_SENSOR_INFO());
        // Only lets the sensor answer once; the address on its own network is fixed.
        auto discovery = std::make_unique<CS::QUELM>();
        const QString target = macAddress;
        const bool answered = co_await discovery->ConfirmConnection(target);
        // The answer is only logged: the next page opens whether or not the sensor replied.
        App::DebugLog(QStringLiteral("ConnectToSensor/answered=") + (answered ? "true" : "false"));
        StopIndicator();
        auto* next =
            new ConnectRouterPage(macAddress, QHostAddress(QString::fromLatin1(SensorSetup::SensorApAddress)),
                                  certResponse, originalSsid);
        if (App* app = App::Current())
            app->SetMainPage(next);
        else
            delete next;
    } catch (const std::exception& e) {
        App::DebugLog(QStringLiteral("ConnectToSensor/failed=") + QString::fromUtf8(e.what()));
        // C++ does not allow co_await inside a catch handler, so the handler only sets this flag
        // and the clean-up and the message follow after it.
        failed = true;
    }
    if (failed) {
        co_await ctrlWifiConnection->removeNetworkInfo();
        const QString message = AppResources::STR_ERR_GET_SSID();
        co_await ShowError(message);
    }
}

QCoro::Task<> MacAddressPage::DispErrorGoTop()
{
    const QString message = AppResources::STR_UNEXPECTED_ERROR();
    co_await ShowError(message);
    co_await ClosePage();
}

QCoro::Task<> MacAddressPage::ClosePage()
{
    try {
        co_await Navigation().PopModalAsync();
    } catch (const std::logic_error& e) {
        // Already closed (a second back, or the page is no longer the top modal page).
        App::DebugLog(QStringLiteral("MacAddressPage/close=") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> MacAddressPage::BackButton_Clicked()
{
    co_await Navigation().PopModalAsync();
}

bool MacAddressPage::OnBackButtonPressed()
{
    // The override has to return its bool at once, so closing runs as a coroutine of its own and
    // the result does not depend on how it ends.
    StartHandler(ClosePage());
    return true;
}

} // namespace Velmora
