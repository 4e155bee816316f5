#pragma once
// The set-up pages driven headless: the application against the local cloud (AppProcess), a
// Wi-Fi service that the test scripts, and, inside the test's namespaces, the sensor simulator
// with a way to the local cloud for its reports.
#include "AppProcess.h"
#include "integration/quelm/SensorSimProcess.h"

#include "kit/DependencyService.h"
#include "pages/AddSensorPage.h"
#include "pages/MacAddressPage.h"
#include "pages/WpsDescriptionPage.h"
#include "services/IChangeApService.h"
#include "services/Uty.h"
#include "texts/AppResources.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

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

    QCoro::Task<bool> InitializeWiFi() override
    {
        calls << QStringLiteral("InitializeWiFi");
        co_return access;
    }
    QCoro::Task<QString> GetSSID() override
    {
        calls << QStringLiteral("GetSSID");
        if (!access || network.isEmpty())
            co_return QString();
        const QString name = network;
        co_return name;
    }
    QCoro::Task<bool> ChangeWifiRouterAsync(QString ssidName, QString pass) override
    {
        calls << QStringLiteral("Join:") + ssidName;
        passphrases << pass;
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
};

// The sensors' side of the namespaces (tests/tools/in-netns): the simulator and, for its reports
// to the local cloud (which serves on this side's loopback only), a relay through a Unix socket.
class SensorSide {
public:
    ~SensorSide() { Stop(); }

    // Starts the relay (when `cloudReport`) and the simulator with `simArgs`.
    bool Start(const LocalCloudProcess& cloud, QStringList simArgs, bool cloudReport = true)
    {
        Stop();
        if (cloudReport) {
            const QUrl web(cloud.address(QStringLiteral("web")));
            const QString socket = dir_.filePath(QStringLiteral("cloud.sock"));
            if (!startRelay(pcRelay_, {}, QStringLiteral("unix:") + socket,
                            QStringLiteral("tcp:127.0.0.1:%1").arg(web.port())) ||
                !startRelay(sensorRelay_, sensorExec(), QStringLiteral("tcp:127.0.0.1:%1").arg(RelayPort),
                            QStringLiteral("unix:") + socket))
                return false;
            simArgs << QStringLiteral("--cloud-control")
                    << QStringLiteral("http://127.0.0.1:%1/_control").arg(RelayPort);
        }
        sim_ = std::make_unique<QuelmTest::SensorSimProcess>(simArgs);
        return sim_->WaitReady();
    }
    void Stop()
    {
        sim_.reset();
        for (QProcess* p : {&sensorRelay_, &pcRelay_}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000))
                    p->kill();
                p->waitForFinished(3000);
            }
        }
    }

    QuelmTest::SensorSimProcess& Sim() { return *sim_; }
    // The accepted frames' command codes, in arrival order.
    QList<int> Codes() const
    {
        QList<int> codes;
        for (const QJsonObject& f : sim_->Frames())
            codes << f.value(QStringLiteral("code")).toInt();
        return codes;
    }
    // The accepted frames of one code.
    QList<QJsonObject> FramesOf(int code) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& f : sim_->Frames())
            if (f.value(QStringLiteral("code")).toInt() == code)
                out << f;
        return out;
    }
    QList<QJsonObject> CloudReports() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& r : sim_->Records())
            if (r.contains(QStringLiteral("cloudReport")))
                out << r;
        return out;
    }
    int RefusedConnections() const
    {
        int n = 0;
        for (const QJsonObject& r : sim_->Records())
            n += r.value(QStringLiteral("refused")).toBool() ? 1 : 0;
        return n;
    }
    // A frame's data as text.
    static QByteArray Data(const QJsonObject& frame)
    {
        return QByteArray::fromHex(frame.value(QStringLiteral("data")).toString().toLatin1());
    }

    static constexpr int RelayPort = 8080;

private:
    static QStringList sensorExec()
    {
        return qEnvironmentVariable("VELMORA_SENSOR_EXEC").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    static bool startRelay(QProcess& p, QStringList prefix, const QString& listen, const QString& target)
    {
        QStringList command = prefix;
        command << qEnvironmentVariable("VELMORA_NS_RELAY") << listen << target;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(command.takeFirst(), command);
        if (!p.waitForReadyRead(10000) || p.readLine().trimmed() != "ready") {
            qWarning("the relay %s -> %s did not start", qPrintable(listen), qPrintable(target));
            return false;
        }
        return true;
    }

    QTemporaryDir dir_;
    QProcess pcRelay_;
    QProcess sensorRelay_;
    std::unique_ptr<QuelmTest::SensorSimProcess> sim_;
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
