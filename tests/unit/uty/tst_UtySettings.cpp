#include "services/Uty.h"

#include "kit/Application.h"
#include "kit/CredentialStore.h"
#include "kit/PropertyStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Velmora;
using CS::Uty;

namespace {

// An application over a settings file of the test and an in-memory credential store.
struct TestApp {
    explicit TestApp(const QString& settingsFile, Kit::MemoryCredentialStore* credentials)
    {
        app.SetStores(std::make_unique<Kit::PropertyStore>(settingsFile), credentials);
        QCoro::waitFor(app.Load());
    }
    Kit::Application app;
};

} // namespace

class TestUtySettings : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        settingsFile_ = dir_.filePath(QStringLiteral("settings-%1.conf").arg(++run_));
        credentials_ = std::make_unique<Kit::MemoryCredentialStore>();
    }

    void protectedKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("isProtected");
        QTest::newRow("password") << "UserPassword" << true;
        QTest::newRow("id token") << "Tokens.id_token" << true;
        QTest::newRow("access token") << "Tokens.access_token" << true;
        QTest::newRow("refresh token") << "Tokens.refresh_token" << true;
        QTest::newRow("passphrase") << "SSID_HomeNetwork" << true;
        QTest::newRow("passphrase of an empty name") << "SSID_" << true;
        for (const char* plain : {CS::SettingsKey::ThresholdLow, CS::SettingsKey::ThresholdHigh,
                                  CS::SettingsKey::IsSortByRegistered, CS::SettingsKey::IsDisplayedLargeSize,
                                  CS::SettingsKey::CurrentSensorId, CS::SettingsKey::UserMailAddress,
                                  CS::SettingsKey::LastMac, CS::SettingsKey::LastName, Uty::SNS_ENDPOINT_ARN})
            QTest::newRow(plain) << plain << false;
        QTest::newRow("prefix in lower case") << "ssid_HomeNetwork" << false;
        QTest::newRow("another token key") << "Tokens.expiry" << false;
    }

    void protectedKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, isProtected);
        QCOMPARE(Uty::IsProtectedKey(key), isProtected);
    }

    void loadParam()
    {
        TestApp t(settingsFile_, credentials_.get());
        const QString fresh = Uty::LoadParam(QStringLiteral("ThresholdLow"));
        QCOMPARE(fresh, QString(""));
        QVERIFY(!fresh.isNull());
        QCOMPARE(Uty::LoadParam(QStringLiteral("ThresholdLow"), QStringLiteral("1000")),
                 QStringLiteral("1000"));
        QVERIFY(!Uty::LoadParam(QString(), QString()).isNull());
        QCOMPARE(Uty::LoadParam(QString(), QStringLiteral("d")), QStringLiteral("d"));

        t.app.Properties().Set(QStringLiteral("ThresholdLow"), QStringLiteral("1200"));
        t.app.Properties().Set(QStringLiteral("LastName"), QString(""));
        QCOMPARE(Uty::LoadParam(QStringLiteral("ThresholdLow"), QStringLiteral("1000")),
                 QStringLiteral("1200"));
        QCOMPARE(Uty::LoadParam(QStringLiteral("LastName"), QStringLiteral("d")),
                 QString("")); // stored empty
    }

    // A protected key is read from the protected store only, a plain key from the settings only.
    void loadParamReadsTheKeysStore()
    {
        TestApp t(settingsFile_, credentials_.get());
        t.app.Properties().Set(QStringLiteral("UserPassword"), QStringLiteral("from-settings"));
        QCOMPARE(Uty::LoadParam(QStringLiteral("UserPassword")), QString(""));
        t.app.Protected().Set(QStringLiteral("UserPassword"), QStringLiteral("from-protected"));
        QCOMPARE(Uty::LoadParam(QStringLiteral("UserPassword")), QStringLiteral("from-protected"));
        t.app.Protected().Set(QStringLiteral("ThresholdHigh"), QStringLiteral("9999"));
        QCOMPARE(Uty::LoadParam(QStringLiteral("ThresholdHigh"), QStringLiteral("2000")),
                 QStringLiteral("2000"));
    }

    void storeParamRoutesByKey()
    {
        TestApp t(settingsFile_, credentials_.get());
        Uty::StoreParam(QStringLiteral("Tokens.refresh_token"), QStringLiteral("r-token"));
        Uty::StoreParam(QStringLiteral("LastMac"), QStringLiteral("A1B2C3D4E5F6"));
        QVERIFY(!t.app.Properties().Contains(QStringLiteral("Tokens.refresh_token")));
        QCOMPARE(t.app.Protected().Value(QStringLiteral("Tokens.refresh_token")), QStringLiteral("r-token"));
        QCOMPARE(t.app.Properties().Value(QStringLiteral("LastMac")), QStringLiteral("A1B2C3D4E5F6"));
        QVERIFY(!t.app.Protected().Contains(QStringLiteral("LastMac")));
        Uty::RemoveParam(QStringLiteral("Tokens.refresh_token"));
        Uty::RemoveParam(QStringLiteral("LastMac"));
        QCOMPARE(Uty::LoadParam(QStringLiteral("Tokens.refresh_token"), QStringLiteral("none")),
                 QStringLiteral("none"));
        QCOMPARE(Uty::LoadParam(QStringLiteral("LastMac"), QStringLiteral("none")), QStringLiteral("none"));
    }

    void neverFailsWithoutStores()
    {
        {
            Kit::Application noCredentials;
            noCredentials.SetStores(std::make_unique<Kit::PropertyStore>(settingsFile_), nullptr);
            QCOMPARE(Uty::LoadParam(QStringLiteral("UserPassword"), QStringLiteral("d")),
                     QStringLiteral("d"));
            QCOMPARE(Uty::LoadSsidPassword(QStringLiteral("Home")), QString(""));
            // Without a protected store a secret is refused, never put in the settings.
            QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                     Uty::StoreSsidPassword(QStringLiteral("Home"), QStringLiteral("pw")));
            QVERIFY(noCredentials.Properties().Keys().isEmpty());
        }
        QVERIFY(!Kit::Application::Current());
        QCOMPARE(Uty::LoadParam(QStringLiteral("ThresholdLow"), QStringLiteral("1000")),
                 QStringLiteral("1000"));
        QCOMPARE(Uty::LoadSsidPassword(QStringLiteral("Home")), QString(""));
    }

    void ssidPasswords()
    {
        TestApp t(settingsFile_, credentials_.get());
        QCOMPARE(Uty::LoadSsidPassword(QString()), QString(""));
        QVERIFY(!Uty::LoadSsidPassword(QString()).isNull());
        QCOMPARE(Uty::LoadSsidPassword(QStringLiteral("Home Net ")), QString(""));

        Uty::StoreSsidPassword(QStringLiteral("Home Net "), QString());
        Uty::StoreSsidPassword(QString(), QStringLiteral("pw"));
        QVERIFY(t.app.Protected().Keys().isEmpty());

        Uty::StoreSsidPassword(QStringLiteral("Home Net "), QStringLiteral("first"));
        Uty::StoreSsidPassword(QStringLiteral("Home Net "), QStringLiteral("second"));
        QCOMPARE(Uty::LoadSsidPassword(QStringLiteral("Home Net ")), QStringLiteral("second"));
        QCOMPARE(Uty::LoadSsidPassword(QStringLiteral("Home Net")), QString(""));  // blanks count
        QCOMPARE(Uty::LoadSsidPassword(QStringLiteral("home net ")), QString("")); // case counts
        QCOMPARE(t.app.Protected().Keys(), QStringList{QStringLiteral("SSID_Home Net ")});
        Uty::StoreSsidPassword(QStringLiteral(""), QStringLiteral("empty-name"));
        QCOMPARE(Uty::LoadSsidPassword(QStringLiteral("")), QStringLiteral("empty-name"));
    }

    void secretsNeverReachTheSettingsFile()
    {
        const QString passphrase = QStringLiteral("CorrectHorseBattery42");
        const QString token = QStringLiteral("eyJraWQiOiJ0ZXN0In0.eyJzdWIiOiJ0ZXN0In0.c2lnbmF0dXJl");
        {
            TestApp t(settingsFile_, credentials_.get());
            Uty::StoreSsidPassword(QStringLiteral("HomeNetwork"), passphrase);
            Uty::StoreParam(QStringLiteral("Tokens.id_token"), token);
            Uty::StoreParam(QStringLiteral("UserMailAddress"), QStringLiteral("user@example.com"));
            QCoro::waitFor(t.app.SavePropertiesAsync());
            QCoro::waitFor(t.app.Protected().Flush());
        }
        QFile file(settingsFile_);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        QVERIFY2(onDisk.contains("user@example.com"), onDisk.constData()); // the file was written
        QVERIFY(!onDisk.contains(passphrase.toUtf8()));
        QVERIFY(!onDisk.contains(token.toUtf8()));
        QVERIFY(!onDisk.contains("SSID_"));
        QVERIFY(!onDisk.contains("Tokens."));

        // Both secrets are in the credential store and come back in the next run.
        TestApp next(settingsFile_, credentials_.get());
        QCOMPARE(Uty::LoadSsidPassword(QStringLiteral("HomeNetwork")), passphrase);
        QCOMPARE(Uty::LoadParam(QStringLiteral("Tokens.id_token")), token);
        QCOMPARE(Uty::LoadParam(QStringLiteral("UserMailAddress")), QStringLiteral("user@example.com"));
    }

private:
    QTemporaryDir dir_;
    QString settingsFile_;
    int run_ = 0;
    std::unique_ptr<Kit::MemoryCredentialStore> credentials_;
};

QTEST_GUILESS_MAIN(TestUtySettings)
#include "tst_UtySettings.moc"
