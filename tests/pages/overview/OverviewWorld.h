#pragma once
// The overview's world for its page and UI tests: the application with its stores in a folder of
// its own and a signed-in token set in the protected store, the platform's network state, scripted
// alerts, a quit that the test observes, a fixed clock, a small time scale, and a recording
// network that plays the cloud of a few sensors (readings, the last hour, firmware, tokens).
#include "Await.h"
#include "RecordingNetwork.h"
#include "pages/PagesAtWork.h"

#include "kit/Alerts.h"
#include "kit/Application.h"
#include "kit/CredentialStore.h"
#include "kit/Essentials.h"
#include "kit/Forms.h"
#include "kit/PropertyStore.h"
#include "kit/Timing.h"
#include "pages/App.h"
#include "pages/SensorDataPage.h"
#include "services/AWSHelper.h"
#include "services/UserDataModel.h"
#include "services/Uty.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

namespace Velmora::Testing {

// 2026-01-01 12:00:00 UTC, the clock of every overview test (run with TZ=UTC).
inline QDateTime OverviewNow()
{
    return QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
}

// One sensor of the played cloud: its registration and its latest reading (none: offline).
struct CloudSensor {
    QString id;
    QString name;
    qint64 registered = 0;
    std::optional<int> co2{}; // no reading when absent
    double temperature = 22.0;
    double humidity = 45.0;
    QDateTime time = OverviewNow().addSecs(-30);
    // The last hour's CO2, one reading a minute ending at `time` (empty: no readings).
    QList<int> hour{};
};

// The application without its first-page rule: the tests show the overview themselves.
class OverviewApp : public App {
protected:
    void OnStart() override {}
};

class OverviewWorld {
public:
    // Signed in: a token set is in the protected store before AWSHelper's first use.
    OverviewWorld()
    {
        Kit::Clock::Set([] { return OverviewNow(); });
        Kit::Timing::SetScale(0.002); // a minute in 120 ms
        Kit::AlertPresenter::Install(&alerts);
        auto source = std::make_unique<Kit::ManualConnectivitySource>(Kit::NetworkAccess::Internet);
        network = source.get();
        Kit::Connectivity::SetSource(std::move(source));
        app.SetStores(std::make_unique<Kit::PropertyStore>(SettingsPath()), &secrets);
        // Through the kit when a window is to show it (the shell then shows this application).
        if (Kit::Forms::IsInitialized())
            Await(Kit::Forms::LoadApplication(&app));
        else
            Await(app.Load());
        app.SetQuitHandler([this](int code) { quits.append(code); });
        StoreTokens(app.Protected());
        Await(app.Protected().Flush());
        CS::AWSHelper::ResetForTests();
        CS::UserDataModel::Instance().ResetForTests();
        cloud = std::make_unique<RecordingNetwork>(); // AWSHelper restores the tokens here
        SensorDataPage::isShowFirstTime = true;
        SensorDataPage::isLargeSize = true;
    }
    ~OverviewWorld()
    {
        // Gone from the window first (its timer stops), then let what it still runs end here.
        const auto pages = Testing::PagesOf(app);
        app.SetMainPage(nullptr);
        Testing::WaitUntilIdle(pages);
        cloud.reset();
        CS::AWSHelper::ResetForTests();
        CS::UserDataModel::Instance().ResetForTests();
        Kit::AlertPresenter::Install(nullptr);
        Kit::Timing::SetScale(1.0);
        Kit::Clock::Set(nullptr);
    }
    OverviewWorld(const OverviewWorld&) = delete;
    OverviewWorld& operator=(const OverviewWorld&) = delete;

    QString SettingsPath() const { return dir.filePath(QStringLiteral("settings.conf")); }

    // A token good for an hour from `now` (the tests' clock unless told otherwise).
    static QString Token(const QString& use, const QDateTime& now = OverviewNow())
    {
        return MakeToken({{QStringLiteral("token_use"), use},
                          {QStringLiteral("exp"), double(now.toSecsSinceEpoch() + 3600)},
                          {QStringLiteral("jti"), ++serial}});
    }
    static CannedReply RenewedTokens(const QDateTime& now = OverviewNow())
    {
        return CannedReply::Json({{QStringLiteral("id_token"), Token("id", now)},
                                  {QStringLiteral("access_token"), Token("access", now)},
                                  {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                                  {QStringLiteral("expires_in"), 3600}});
    }
    static CannedReply Refused()
    {
        return CannedReply::Json({{QStringLiteral("error"), QStringLiteral("invalid_grant")}}, 400);
    }
    static CannedReply Body(const QByteArray& body)
    {
        CannedReply reply;
        reply.body = body;
        return reply;
    }

    static QString ReadingJson(const QDateTime& time, int co2, double temperature, double humidity)
    {
        return QStringLiteral(R"({"datetime":"%1","Temperature":%2,"Humidity":%3,"CO2":%4})")
            .arg(time.toUTC().toString(Qt::ISODate))
            .arg(temperature)
            .arg(humidity)
            .arg(co2);
    }
    // The reply of a now-request: the reading, or none.
    static CannedReply NowReply(const CloudSensor& s)
    {
        if (!s.co2)
            return Body(R"({"errorCode":20000,"sensor":null})");
        return Body(QStringLiteral(R"({"errorCode":20000,"sensor":%1})")
                        .arg(ReadingJson(s.time, *s.co2, s.temperature, s.humidity))
                        .toUtf8());
    }
    static CannedReply DayReply(const CloudSensor& s)
    {
        QStringList data;
        for (qsizetype i = 0; i < s.hour.size(); ++i)
            data.append(ReadingJson(s.time.addSecs(60 * (i - s.hour.size() + 1)), s.hour.at(i), s.temperature,
                                    s.humidity));
        return Body(
            QStringLiteral(R"({"errorCode":20000,"data":[%1]})").arg(data.join(QLatin1Char(','))).toUtf8());
    }

    // From now on the cloud plays these sensors; `first` adds rules that win over theirs (a fault,
    // a one-time answer). The requests recorded so far are forgotten.
    void Play(const QList<CloudSensor>& sensors, const std::function<void(RecordingNetwork&)>& first = {})
    {
        cloud.reset();
        cloud = std::make_unique<RecordingNetwork>();
        if (first)
            first(*cloud);
        PlayCloud(*cloud, sensors);
    }
    // The rules of a cloud with these sensors: token renewal (tokens good for an hour from `now`),
    // sensor list, readings, firmware.
    static void PlayCloud(RecordingNetwork& cloud, const QList<CloudSensor>& sensors,
                          const QDateTime& now = OverviewNow())
    {
        cloud.On("POST", "/oauth2/token", RenewedTokens(now));
        QStringList members;
        for (const CloudSensor& s : sensors) {
            members.append(QStringLiteral(R"("%1":{"name":"%2","sensorId":"%1","registered":%3,)"
                                          R"("firmwareVersion":"1.0.0","firmwareVersionTime":10})")
                               .arg(s.id, s.name)
                               .arg(s.registered));
            cloud.On("GET", QStringLiteral("/data/%1/now").arg(s.id), NowReply(s));
            cloud.On("GET", QStringLiteral("/data/%1/day").arg(s.id), DayReply(s));
            cloud.On("GET", QStringLiteral("/version/sensors/%1").arg(s.id),
                     Body(R"({"errorCode":20000,"version":"1.0.0","versionTime":10})"));
        }
        cloud.On("GET", "/version/sensors/text", Body(R"({"errorCode":20000,"updateText":"fixes"})"));
        cloud.On("GET", "/version/sensors",
                 Body(R"({"errorCode":20000,"version":"2.0.0","versionTime":20,"required":0})"));
        cloud.On("GET", "/sensors",
                 Body(QStringLiteral(R"({"errorCode":20000,"sensors":{%1}})")
                          .arg(members.join(QLatin1Char(',')))
                          .toUtf8()));
    }
    // The signed-in token set as the protected store keeps it.
    static void StoreTokens(Kit::ProtectedProperties& store)
    {
        store.Set(QString::fromLatin1(CS::SettingsKey::IdToken), Token("id"));
        store.Set(QString::fromLatin1(CS::SettingsKey::AccessToken), Token("access"));
        store.Set(QString::fromLatin1(CS::SettingsKey::RefreshToken), Token("refresh"));
    }

    // Loads the sensor list as OnStart does before it shows the shell.
    void LoadSensors() { Await(CS::UserDataModel::Instance().GetSensors()); }

    // Shows the page as the shell's detail would (inside a navigation page), so that it appears.
    SensorDataPage* Show(SensorDataPage* page = nullptr)
    {
        if (!page)
            page = new SensorDataPage();
        app.SetMainPage(new Kit::NavigationPage(page));
        return page;
    }
    // Waits until the page's appearing sequence has ended.
    static bool WaitAppeared(SensorDataPage* page, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([page] { return !page->IsAppearingRunning(); }, timeoutMs);
    }

    int RequestsTo(const QString& pathSuffix) const { return int(cloud->RequestsTo(pathSuffix).size()); }

    QTemporaryDir dir;
    Kit::MemoryCredentialStore secrets;
    OverviewApp app;
    Kit::ScriptedAlertPresenter alerts;
    Kit::ManualConnectivitySource* network = nullptr;
    std::unique_ptr<RecordingNetwork> cloud;
    QList<int> quits;
    static inline int serial = 0;
};

} // namespace Velmora::Testing
