// Platform events reach a page through a subscription that ends with the page.
#include "KitTest.h"
#include "kit/Application.h"
#include "kit/Essentials.h"
#include "kit/Page.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

using namespace Velmora;
using Kit::NetworkAccess;
using KitTest::run;

namespace {

// Starts no page of its own, so the main page is the one that init() sets before Load().
class TestApp : public Kit::Application {
protected:
    void OnStart() override {}
};

// A signal the test fires by hand, which holds a page's handler suspended for as long as the test
// needs.
class Gate : public QObject {
    Q_OBJECT
public:
    void Open() { emit opened(); }
signals:
    void opened();
};

// Suspends until the gate opens. The gate is only borrowed, so it must outlive the wait.
QCoro::Task<> waitAtGate(Gate* gate)
{
    co_await qCoro(gate, &Gate::opened);
}

// A page that keeps what its connectivity handler saw.
class WatchingPage : public Kit::ContentPage {
    Q_OBJECT
public:
    // The handler keeps a reference to the caller's list, not a copy, so the list must outlive the
    // page's subscription.
    explicit WatchingPage(QList<NetworkAccess>& seen, QObject* parent = nullptr) : Kit::ContentPage(parent)
    {
        Subscribe(Kit::Connectivity::Instance(), &Kit::Connectivity::ConnectivityChanged,
                  [&seen](NetworkAccess access) { seen << access; });
    }
};

} // namespace

class SubscriptionTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<TestApp> app;
    Kit::ManualConnectivitySource* source = nullptr;
    Kit::NavigationPage* nav = nullptr;

private slots:
    void init()
    {
        auto manual = std::make_unique<Kit::ManualConnectivitySource>(NetworkAccess::Internet);
        // The raw pointer has to be taken before the move: afterwards manual is empty and the test
        // could no longer drive the source.
        source = manual.get();
        Kit::Connectivity::SetSource(std::move(manual));
        app = std::make_unique<TestApp>();
        app->SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath("p.conf")), nullptr);
        nav = new Kit::NavigationPage(new Kit::ContentPage());
        app->SetMainPage(nav);
        KIT_VERIFY_COMPLETED(run(app->Load()));
    }

    void cleanup()
    {
        app->SetMainPage(nullptr);
        app.reset();
        KitTest::flushDeletes();
    }

    void connectivityReachesThePageUntilItLeaves_data()
    {
        QTest::addColumn<QString>("leaving");
        QTest::newRow("popped") << "pop";
        QTest::newRow("main page replaced") << "replace";
        QTest::newRow("modal page closed") << "modal";
    }

    void connectivityReachesThePageUntilItLeaves()
    {
        QFETCH(QString, leaving);
        QList<NetworkAccess> seen;
        QPointer<WatchingPage> page = new WatchingPage(seen);
        if (leaving == "modal")
            KIT_VERIFY_COMPLETED(run(app->PushModalAsync(page)));
        else
            KIT_VERIFY_COMPLETED(run(nav->PushAsync(page)));

        // The source starts at Internet, so both calls are real changes. The list holds exactly
        // these two, which also shows that subscribing did not report the state at that time.
        source->Set(NetworkAccess::None);
        source->Set(NetworkAccess::Local);
        QCOMPARE(seen, (QList<NetworkAccess>{NetworkAccess::None, NetworkAccess::Local}));

        // A handler still running keeps the page alive after it has left: no more events.
        Gate gate;
        page->StartHandler(waitAtGate(&gate));
        if (leaving == "pop")
            KIT_VERIFY_COMPLETED(run(nav->PopAsync()));
        else if (leaving == "modal")
            KIT_VERIFY_COMPLETED(run(app->PopModalAsync()));
        else
            app->SetMainPage(new Kit::ContentPage());
        KitTest::flushDeletes();
        // The page must still exist here, or the next check would pass merely because the receiver
        // was gone.
        QVERIFY(page);
        QVERIFY(page->IsRetired());
        // Local to Internet is a change that a live subscription would record as a third entry.
        source->Set(NetworkAccess::Internet);
        QCOMPARE(seen.size(), 2);

        gate.Open();
        QTRY_VERIFY(!page); // deleted once its handler has finished
        source->Set(NetworkAccess::None);
        QCOMPARE(seen.size(), 2);
    }

    // A page the application keeps (it has a QObject parent) is only taken out: it still hears.
    void keptPageStaysSubscribed()
    {
        // Being the page's QObject parent is what marks it as kept, so the pop does not delete it.
        QObject owner;
        QList<NetworkAccess> seen;
        auto* kept = new WatchingPage(seen, &owner);
        KIT_VERIFY_COMPLETED(run(nav->PushAsync(kept)));
        KIT_VERIFY_COMPLETED(run(nav->PopAsync()));
        source->Set(NetworkAccess::None);
        QCOMPARE(seen, QList<NetworkAccess>{NetworkAccess::None});
        // Deleting the page ends its subscription and takes it out of owner's children, so owner
        // does not delete it again.
        delete kept;
        source->Set(NetworkAccess::Internet);
        QCOMPARE(seen.size(), 1);
    }
};

QTEST_GUILESS_MAIN(SubscriptionTest)
#include "tst_subscriptions.moc"
