// The licence page headless: the groups of the build's licence list with the configured
// addresses, the spans in their order (names, a line each, the licence as a link, a blank line
// between licences), a tap on a licence opening its address through the launcher (again on every
// tap, nothing for a library name), failures of the launcher kept to one diagnostic line, and
// the colours of both themes.
#include "Await.h"
#include "LicenseList.h"
#include "RecordingNetwork.h"

#include "kit/Application.h"
#include "kit/Config.h"
#include "kit/CredentialStore.h"
#include "kit/Essentials.h"
#include "kit/PropertyStore.h"
#include "pages/OpenSourceLicense.h"
#include "texts/AppResources.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace Velmora;
using namespace Velmora::Testing;
using Resources::AppResources;

class LicensePage : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    Kit::MemoryCredentialStore secrets;
    Kit::Application app;
    QList<QUrl> opened;
    bool launcherAnswer = true;
    bool launcherThrows = false;

    static QList<Kit::Span*> Spans(OpenSourceLicense& page)
    {
        return page.LicenseList()->FormattedText()->Spans();
    }
    static QList<Kit::Span*> Links(OpenSourceLicense& page)
    {
        QList<Kit::Span*> out;
        for (Kit::Span* s : Spans(page))
            if (s->IsTappable())
                out << s;
        return out;
    }

private slots:
    void initTestCase()
    {
        app.SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath("p.conf")), &secrets);
        QVERIFY(!Await(app.Load()).Failed());
        Kit::Launcher::SetHandler([this](const QUrl& url) {
            if (launcherThrows)
                throw std::runtime_error("no browser");
            opened << url;
            return launcherAnswer;
        });
    }
    void cleanupTestCase()
    {
        Kit::Launcher::SetHandler(nullptr);
        Kit::Config::Reload();
    }
    void init()
    {
        opened.clear();
        launcherAnswer = true;
        launcherThrows = false;
        app.SetUserAppTheme(Kit::AppTheme::Light);
    }

    // What the page lists is the build's list, with the addresses of the configuration.
    void groupsFollowTheListAndTheConfiguration()
    {
        Kit::Config::Override(
            {{QStringLiteral("LICENSE_URL_MIT"), QStringLiteral("https://licences.test/mit")}});
        const LicenseList list(QStringLiteral(SOURCE_DIR "/cmake/licenses.json"));
        const QList<OpenSourceLicense::LicenseGroup> groups = OpenSourceLicense::Groups();
        QStringList names;
        for (const auto& g : groups)
            names << g.Libraries;
        QStringList listed;
        for (const auto& e : list.Entries())
            listed << e.name;
        QCOMPARE(names, listed);
        bool mit = false;
        for (const auto& g : groups) {
            QVERIFY(g.Address.startsWith(QLatin1String("https://")));
            if (g.License == QLatin1String("MIT License")) {
                QCOMPARE(g.Address, QStringLiteral("https://licences.test/mit"));
                QVERIFY(g.Libraries.contains(QStringLiteral("QCoro")));
                mit = true;
            }
        }
        QVERIFY(mit);
        Kit::Config::Reload();
    }

    void spansInTheirOrder()
    {
        OpenSourceLicense page;
        QCOMPARE(page.HeadingLabel()->Text(), QStringLiteral("Open Source License"));
        QVERIFY(page.HeadingLabel()->IsBold());
        QCOMPARE(page.HeadingLabel()->FontSize(), QStringLiteral("Large"));
        QCOMPARE(page.PageTitle()->Text(), AppResources::STR_APP_LICENSES());
        QCOMPARE(page.TitleViewElement(), page.PageTitle());
        QVERIFY(page.LicenseList()->IsBold());
        QCOMPARE(page.LicenseList()->FontSize(), QStringLiteral("Small"));

        QStringList expected{QStringLiteral("\n")};
        const auto groups = OpenSourceLicense::Groups();
        for (int i = 0; i < groups.size(); ++i) {
            if (i > 0)
                expected << QStringLiteral("\n") << QStringLiteral("\n");
            for (const QString& library : groups[i].Libraries)
                expected << library << QStringLiteral("\n");
            expected << groups[i].License;
        }
        QStringList texts;
        for (Kit::Span* s : Spans(page))
            texts << s->Text();
        QCOMPARE(texts, expected);
        const QList<Kit::Span*> links = Links(page);
        QCOMPARE(links.size(), groups.size());
        for (int i = 0; i < links.size(); ++i) {
            QCOMPARE(links[i]->Text(), groups[i].License);
            QCOMPARE(links[i]->TextColor(), QColor(Qt::blue));
            QCOMPARE(links[i]->TextDecorations(), QStringLiteral("Underline"));
            QCOMPARE(links[i]->CommandParameter().toString(), groups[i].Address);
        }
    }

    // A tap on a licence opens its address, on every tap; a library name opens nothing.
    void tapsOpenTheLicence()
    {
        OpenSourceLicense page;
        const QList<Kit::Span*> links = Links(page);
        for (Kit::Span* s : Spans(page))
            if (!s->IsTappable())
                s->Tap();
        QTest::qWait(10);
        QCOMPARE(opened, QList<QUrl>{});
        links.first()->Tap();
        links.first()->Tap();
        links.last()->Tap();
        QTRY_COMPARE(opened.size(), 3);
        QCOMPARE(opened[0], QUrl(links.first()->CommandParameter().toString()));
        QCOMPARE(opened[1], opened[0]);
        QCOMPARE(opened[2], QUrl(links.last()->CommandParameter().toString()));
        QTRY_COMPARE(page.RunningHandlers(), 0);
    }

    // The desktop cannot open it, or the launcher fails: one diagnostic line, the page stays.
    void launcherFailuresAreOneLine_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("not opened") << false;
        QTest::newRow("launcher fails") << true;
    }
    void launcherFailuresAreOneLine()
    {
        QFETCH(bool, throws);
        launcherAnswer = false;
        launcherThrows = throws;
        OpenSourceLicense page;
        DiagnosticCapture lines;
        Links(page).first()->Tap();
        QTRY_COMPARE(page.RunningHandlers(), 0);
        QCOMPARE(lines.Lines().filter(QStringLiteral("OpenSourceLicense/openFailed=")).size(), 1);
    }

    // Black on white in the light theme, white on black in the dark one, following a switch; the
    // bar title white on the dark bar in both.
    void bothThemes()
    {
        OpenSourceLicense page;
        for (const bool dark : {false, true, false}) {
            app.SetUserAppTheme(dark ? Kit::AppTheme::Dark : Kit::AppTheme::Light);
            const QColor text = dark ? QColor(Qt::white) : QColor(Qt::black);
            QCOMPARE(page.PageTitle()->TextColor(), QColor(Qt::white));
            QCOMPARE(page.HeadingLabel()->TextColor(), text);
            QCOMPARE(page.LicenseList()->TextColor(), text);
            QCOMPARE(page.BackgroundColor(), dark ? QColor(Qt::black) : QColor(Qt::white));
        }
    }
};

QTEST_MAIN(LicensePage)
#include "tst_licensepage.moc"
