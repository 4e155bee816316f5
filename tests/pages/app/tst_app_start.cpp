// The first page of a start, against the local cloud: the offline sign-in page when the platform
// reports no internet (without asking the probe) or when the probe fails, the sign-in page when
// nobody is signed in, else the shell with the overview or, without sensors, the set-up start
// page. Stored tokens that the token endpoint refuses are forgotten; when it cannot be reached
// they are kept for the next start.
#include "AppProcess.h"

#include "pages/AddSensorPage.h"
#include "pages/SensorDataPage.h"
#include "services/Uty.h"
#include "texts/AppResources.h"

#include <QApplication>

using namespace Velmora;
using namespace Velmora::Testing;
using Resources::AppResources;

Q_DECLARE_METATYPE(Velmora::Kit::NetworkAccess)

namespace {
const QString WithSensors = QStringLiteral("start@example.com");
const QString WithoutSensors = QStringLiteral("nosensors@example.com");
const QStringList TokenKeys{QStringLiteral("Tokens.id_token"), QStringLiteral("Tokens.access_token"),
                            QStringLiteral("Tokens.refresh_token")};
} // namespace

class AppStart : public QObject {
    Q_OBJECT
    AppProcess p;
    QStringList sensorIds;

    // The alerts shown since the process started (after their turn of the event loop).
    QStringList shownAlerts()
    {
        QTest::qWait(50);
        return p.alerts.Messages();
    }
    int probes() { return static_cast<int>(p.cloud.Requests(QStringLiteral("web")).size()); }
    void verifySignIn(bool offline)
    {
        SignUpPage* page = p.SignInPage();
        QVERIFY2(page, "the sign-in page is the root of the main page");
        QCOMPARE(page->IsNetworkDialogRequired(), false); // shown once it appeared
        const QStringList expected = offline ? QStringList{AppResources::INVALID_NETWORK()} : QStringList{};
        QTRY_COMPARE(shownAlerts(), expected);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(p.Start());
        p.cloud.Seed(WithSensors, 2, &sensorIds);
        p.cloud.Seed(WithoutSensors, 0);
    }
    void init() { p.cloud.ClearRequests(); }
    void cleanup()
    {
        p.cloud.ClearFaults();
        p.network->Set(Kit::NetworkAccess::Internet);
        Kit::Clock::Set(nullptr);
        p.EndProcess();
        p.ForgetEverything();
    }

    void noInternetOnThePlatformSkipsTheProbe_data()
    {
        QTest::addColumn<Kit::NetworkAccess>("access");
        QTest::newRow("none") << Kit::NetworkAccess::None;
        QTest::newRow("local only") << Kit::NetworkAccess::Local;
        QTest::newRow("constrained") << Kit::NetworkAccess::ConstrainedInternet;
    }
    void noInternetOnThePlatformSkipsTheProbe()
    {
        QFETCH(Kit::NetworkAccess, access);
        p.network->Set(access);
        p.NewProcess();
        verifySignIn(true);
        QCOMPARE(probes(), 0);
    }

    void aFailedProbeOpensTheOfflineSignIn()
    {
        QVERIFY(p.cloud.Fault({{QStringLiteral("service"), QStringLiteral("web")},
                               {QStringLiteral("path"), QStringLiteral("/connecttest.txt")},
                               {QStringLiteral("kind"), QStringLiteral("html502")}}));
        p.NewProcess();
        verifySignIn(true);
        QCOMPARE(probes(), 1);
    }

    void nobodySignedInOpensTheSignIn()
    {
        p.NewProcess();
        verifySignIn(false);
        QCOMPARE(probes(), 1);
        QCOMPARE(p.cloud.Requests(QStringLiteral("api")).size(), 0);
    }

    void signedInOpensTheShell_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<int>("rows");
        QTest::newRow("sensors") << WithSensors << "SensorDataPage" << 3;
        QTest::newRow("no sensor") << WithoutSensors << "AddSensorPage" << 2;
    }
    void signedInOpensTheShell()
    {
        QFETCH(QString, email);
        QFETCH(QString, detail);
        QFETCH(int, rows);
        QVERIFY(p.SignedInBefore(email));
        p.NewProcess();
        QVERIFY2(p.Shell(), "the shell is the main page");
        QVERIFY(p.DetailRoot());
        QCOMPARE(PageType::ShortName(p.DetailRoot()->metaObject()->className()), detail);
        QCOMPARE(p.Shell()->FlyoutMenu()->FlyoutPageItems().size(), rows);
        QCOMPARE(p.app->FlyoutShell(), p.Shell());
        QCOMPARE(shownAlerts(), QStringList{});
    }

    // Stored tokens that the service no longer accepts (revoked, or expired refresh token):
    // forgotten, and the sign-in page instead of a start that fails each time.
    void refusedStoredTokensAreForgotten()
    {
        QVERIFY(p.SignedInBefore(WithSensors));
        QCOMPARE(p.cloud.cloud
                     .control("POST", QStringLiteral("/revoke"),
                              {{QStringLiteral("username"), SignUpPage::createUserName(WithSensors)}})
                     .status,
                 200);
        // Both tokens expire within the renewal margin: the first request renews them.
        Kit::Clock::Advance(std::chrono::hours(2));
        p.NewProcess();
        verifySignIn(false);
        for (const QString& key : TokenKeys)
            QVERIFY2(p.StoredSecret(key).isNull(), qPrintable(key));
        QVERIFY(!CS::AWSHelper::Tokens());
        QCOMPARE(p.cloud.Requests(QStringLiteral("api")).size(), 0);

        // The next start finds nobody signed in and asks the token endpoint nothing.
        p.cloud.ClearRequests();
        p.NewProcess();
        verifySignIn(false);
        QCOMPARE(p.cloud.Requests(QStringLiteral("auth")).size(), 0);
    }

    // The token endpoint does not answer: maybe only the network is gone, so the tokens stay
    // and a later start with a working network is signed in.
    void unreachableTokenEndpointKeepsTheTokens_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no reply") << "drop";
        QTest::newRow("endpoint failing") << "html502";
    }
    void unreachableTokenEndpointKeepsTheTokens()
    {
        QFETCH(QString, kind);
        QVERIFY(p.SignedInBefore(WithSensors));
        const QString refresh = p.StoredSecret(QStringLiteral("Tokens.refresh_token"));
        QVERIFY(!refresh.isEmpty());
        Kit::Clock::Advance(std::chrono::hours(2));
        QVERIFY(p.cloud.Fault({{QStringLiteral("service"), QStringLiteral("auth")},
                               {QStringLiteral("path"), QStringLiteral("/oauth2/token")},
                               {QStringLiteral("kind"), kind}}));
        p.NewProcess();
        verifySignIn(true);
        QCOMPARE(p.StoredSecret(QStringLiteral("Tokens.refresh_token")), refresh);

        p.cloud.ClearFaults();
        p.NewProcess();
        QVERIFY2(p.Shell(), "signed in once the token endpoint answers");
        QCOMPARE(PageType::ShortName(p.DetailRoot()->metaObject()->className()),
                 QStringLiteral("SensorDataPage"));
    }

    // A sensor list that cannot be had: the shell as for a user without sensors.
    void unreadableSensorListOpensTheShellWithoutSensors_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no reply") << "drop";
        QTest::newRow("cut JSON") << "malformed";
        QTest::newRow("HTML error page") << "html502";
    }
    void unreadableSensorListOpensTheShellWithoutSensors()
    {
        QFETCH(QString, kind);
        QVERIFY(p.SignedInBefore(WithSensors));
        QVERIFY(p.cloud.Fault({{QStringLiteral("path"), QStringLiteral("/prod/sensors")},
                               {QStringLiteral("method"), QStringLiteral("GET")},
                               {QStringLiteral("kind"), kind}}));
        p.NewProcess();
        QVERIFY2(p.Shell(), "the shell is the main page");
        QVERIFY(qobject_cast<AddSensorPage*>(p.DetailRoot()));
        QCOMPARE(p.Shell()->FlyoutMenu()->FlyoutPageItems().size(), 2);
    }
};

QTEST_MAIN(AppStart)
#include "tst_app_start.moc"
