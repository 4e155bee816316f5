#pragma once
// The set-up pages driven headless: the application against the local cloud (AppProcess), a
// Wi-Fi service that the test scripts, and, inside the test's namespaces, the sensor simulator
// with a way to the local cloud for its reports.
#include "AppProcess.h"
#include "integration/quelm/SensorSide.h"

#include "kit/DependencyService.h"
#include "pages/AddSensorPage.h"
#include "pages/MacAddressPage.h"
#include "pages/WpsDescriptionPage.h"
#include "services/IChangeApService.h"
#include "services/Uty.h"
#include "texts/AppResources.h"

#include <QMap>

#include <stdexcept>

namespace Velmora::Testing {

// The PC's Wi-Fi as the test wants it: which network the PC is on, whether joining works, and a
// record of every call (passphrases apart).
class ScriptedWifi : public CS::IChangeApService {
public:
    bool access = true;
    QString network = QStringLiteral("Home"); // empty: not connected
    QList<bool> joins;                        // results of the next joins; none left: success
    // What the PC reports after a successful join, instead of the network joined (null: that one).
    QString reportAfterJoin;
    bool overrideReport = false;
    QStringList calls;       // "InitializeWiFi", "GetSSID", "Join:<name>", "removeNetworkInfo", ...
    QStringList passphrases; // given to each join
    // Calls that fail with an exception from the n-th one on ("GetSSID", "Join"; 1 = the first).
    QMap<QString, int> failFrom;

    QCoro::Task<bool> InitializeWiFi() override
    {
        calls << QStringLiteral("InitializeWiFi");
        co_return access;
    }
    QCoro::Task<QString> GetSSID() override
    {
        calls << QStringLiteral("GetSSID");
        failIfAsked(QStringLiteral("GetSSID"), Count(QStringLiteral("GetSSID")));
        if (!access || network.isEmpty())
            co_return QString();
        const QString name = network;
        co_return name;
    }
    QCoro::Task<bool> ChangeWifiRouterAsync(QString ssidName, QString pass) override
    {
        calls << QStringLiteral("Join:") + ssidName;
        passphrases << pass;
        failIfAsked(QStringLiteral("Join"), static_cast<int>(Joins().size()));
        const bool joined = access && (joins.isEmpty() || joins.takeFirst());
        if (joined)
            network = overrideReport ? reportAfterJoin : ssidName;
        co_return joined;
    }
    QCoro::Task<> removeNetworkInfo() override
    {
        calls << QStringLiteral("removeNetworkInfo");
        co_return;
    }
    QCoro::Task<std::optional<QStringList>> GetSsidList() override
    {
        calls << QStringLiteral("GetSsidList");
        co_return std::nullopt;
    }
    void unbindNetwork() override { calls << QStringLiteral("unbindNetwork"); }
    bool DisconnectNetwork() override
    {
        calls << QStringLiteral("DisconnectNetwork");
        return true;
    }

    QStringList Joins() const { return calls.filter(QStringLiteral("Join:")); }
    int Count(const QString& call) const { return static_cast<int>(calls.count(call)); }

private:
    void failIfAsked(const QString& call, int nth) const
    {
        if (failFrom.contains(call) && nth >= failFrom.value(call))
            throw std::runtime_error("the Wi-Fi adapter failed");
    }
};

// The application signed in with an account of the local cloud, the Wi-Fi service scripted.
class SetupFixture {
public:
    static constexpr char Mac[] = "001A2B3C4D5E"; // as printed on the sensor (the simulator's)
    static constexpr char SensorId[] = "zefra-001a2b3c4d5e";

    bool Start()
    {
        Kit::Timing::SetScale(0.05);
        Kit::DependencyService::RegisterInstance<CS::IChangeApService>(&wifi);
        return p.Start();
    }

    // A new process of a user who signed in before (the shell, the set-up start page without
    // sensors), the Wi-Fi service as at the start.
    bool SignedIn(const QString& email)
    {
        wifi = ScriptedWifi();
        p.EndProcess();
        p.ForgetEverything();
        if (!p.SignedInBefore(email))
            return false;
        p.NewProcess();
        return p.Shell() != nullptr;
    }

    // The top modal page, null when none.
    Kit::Page* TopModal() const
    {
        const QList<Kit::Page*> modal = p.app ? p.app->ModalStack() : QList<Kit::Page*>{};
        return modal.isEmpty() ? nullptr : modal.last();
    }
    template <class T>
    T* Top() const
    {
        return qobject_cast<T*>(TopModal());
    }
    template <class T>
    T* Main() const
    {
        return p.app ? qobject_cast<T*>(p.app->MainPage()) : nullptr;
    }

    // A new process of a user with one sensor who signed in before: the shell on the overview,
    // then the set-up start page from the menu. Where a failure returns to tells the shell's root
    // (the overview) from the detail it kept (the start page).
    bool SignedInWithASensor(const QString& email) { return SignedIn(email) && OpenFromMenu() != nullptr; }
    // The set-up start page through the shell's menu row (users with sensors).
    AddSensorPage* OpenFromMenu()
    {
        MainPage* shell = p.Shell();
        if (!shell)
            return nullptr;
        const QList<FlyoutPageItem*> rows = shell->FlyoutMenu()->FlyoutPageItems();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i]->TargetType().Name == QStringLiteral("AddSensorPage"))
                shell->FlyoutMenu()->ListView()->Select(i);
        return qobject_cast<AddSensorPage*>(p.DetailRoot());
    }

    // The MAC address page, opened from the set-up start page the way the user does (the WPS
    // mode through the WPS description page).
    MacAddressPage* OpenMacAddressPage(CS::QUELM::CONNECTION_MODE mode)
    {
        auto* start = qobject_cast<AddSensorPage*>(p.DetailRoot());
        if (!start)
            return nullptr;
        if (mode == CS::QUELM::CONNECTION_MODE::CONNECT_BY_AP_MODE) {
            start->AddSensorMacButton()->Click();
        } else {
            start->WpsButton()->Click();
            if (!QTest::qWaitFor([this] { return Top<WpsDescriptionPage>() != nullptr; }, 10000))
                return nullptr;
            Top<WpsDescriptionPage>()->SearchButton()->Click();
        }
        if (!QTest::qWaitFor([this] { return Top<MacAddressPage>() != nullptr; }, 10000))
            return nullptr;
        return Top<MacAddressPage>();
    }

    // Waits until an alert with this message has been shown.
    bool WaitAlert(const QString& message, int ms = 30000)
    {
        return QTest::qWaitFor([&] { return p.alerts.Messages().contains(message); }, ms);
    }
    // The title of the last alert with this message ("" when none).
    QString TitleOf(const QString& message) const
    {
        for (qsizetype i = p.alerts.History().size() - 1; i >= 0; --i)
            if (p.alerts.History()[i].alert.message == message)
                return p.alerts.History()[i].alert.title;
        return {};
    }
    int AlertCount(const QString& message) const { return p.alerts.Messages().count(message); }

    QString Setting(const char* key) const { return CS::Uty::LoadParam(QString::fromLatin1(key)); }
    bool HasSetting(const char* key) const
    {
        return p.app && p.app->Properties().Contains(QString::fromLatin1(key));
    }

    AppProcess p;
    ScriptedWifi wifi;
};

} // namespace Velmora::Testing
