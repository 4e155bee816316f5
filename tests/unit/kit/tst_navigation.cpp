// Navigation semantics of the page kit: what appears and disappears when, what is dropped, where
// the back key goes, and how bad requests fail.
#include "KitTest.h"
#include "kit/Application.h"
#include "kit/Elements.h"
#include "kit/Page.h"

#include <QCoroSignal>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Velmora;
using KitTest::run;

namespace {

// A page that writes "name+" on appearing, "name-" on disappearing and "name:back" on the back key.
class LogPage : public Kit::ContentPage {
    Q_OBJECT
public:
    LogPage(const QString& name, QStringList& log, QObject* parent = nullptr)
        : Kit::ContentPage(parent), name_(name), log_(log)
    {
        SetTitle(name);
    }
    bool handlesBack = false;
    std::function<void()> onBack;   // runs inside OnBackButtonPressed
    std::function<void()> onAppear; // runs inside OnAppearing

protected:
    void OnAppearing() override
    {
        log_ << name_ + "+";
        if (onAppear)
            onAppear();
    }
    void OnDisappearing() override { log_ << name_ + "-"; }
    bool OnBackButtonPressed() override
    {
        log_ << name_ + ":back";
        if (onBack)
            onBack();
        return handlesBack;
    }

private:
    QString name_;
    QStringList& log_;
};

class TestApp : public Kit::Application {
    Q_OBJECT
public:
    using Kit::Application::Application;
    int starts = 0;
    std::function<void(TestApp*)> onStart;

protected:
    void OnStart() override
    {
        ++starts;
        if (onStart)
            onStart(this);
    }
};

// Something a handler can wait for.
class Gate : public QObject {
    Q_OBJECT
public:
    void Open() { emit opened(); }
signals:
    void opened();
};

// Something thrown that is not a std::exception.
struct OddError {};

QCoro::Task<> waitAtGate(Gate* gate, Kit::Page* page, bool fail, bool oddError, bool* ranOn)
{
    co_await qCoro(gate, &Gate::opened);
    page->SetTitle(QStringLiteral("after the gate")); // the page is still there to be used
    *ranOn = true;
    if (fail && oddError)
        throw OddError{};
    if (fail)
        throw std::runtime_error("the handler failed after the gate");
}

// A scene for the misuse table: the main page is a navigation page holding `a`; `flyout` is a
// flyout page not shown, whose detail navigation page holds `d`.
struct Scene {
    TestApp* app;
    QStringList& log;
    Kit::NavigationPage* nav;
    LogPage* a;
    Kit::FlyoutPage* flyout;
    Kit::NavigationPage* detail;
    LogPage* d;
    LogPage* page(const QString& name) { return new LogPage(name, log); }
};
using Misuse = std::function<KitTest::Outcome(Scene&)>;

} // namespace

Q_DECLARE_METATYPE(Misuse)

class NavigationTest : public QObject {
    Q_OBJECT
    QStringList log;
    QTemporaryDir dir;
    std::unique_ptr<TestApp> app;

    LogPage* page(const QString& name, QObject* parent = nullptr) { return new LogPage(name, log, parent); }

    // Container pages log through their signals.
    void watch(Kit::Page* p, const QString& name)
    {
        connect(p, &Kit::Page::Appearing, this, [this, name] { log << name + "+"; });
        connect(p, &Kit::Page::Disappearing, this, [this, name] { log << name + "-"; });
    }

    // Shows `main` and loads the application; the log starts empty afterwards.
    void start(Kit::Page* main)
    {
        app->SetMainPage(main);
        KIT_VERIFY_COMPLETED(run(app->Load()));
        log.clear();
    }

    QStringList takeLog() { return std::exchange(log, {}); }

private slots:
    void init()
    {
        log.clear();
        app = std::make_unique<TestApp>();
        app->SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath("properties.conf")), nullptr);
    }

    void cleanup()
    {
        if (app) {
            while (!app->ModalStack().isEmpty())
                KIT_VERIFY_COMPLETED(run(app->PopModalAsync()));
            app->SetMainPage(nullptr);
        }
        app.reset();
        KitTest::flushDeletes();
    }

    void appearanceStartsWithLoad()
    {
        auto* early = page("Early");
        app->SetMainPage(new Kit::NavigationPage(early));
        QVERIFY2(log.isEmpty(), "nothing appears before the application is loaded");
        QVERIFY(!early->IsAppeared());

        app->onStart = [this](TestApp* a) {
            QCOMPARE(a->starts, 1);
            a->SetMainPage(new Kit::NavigationPage(page("First")));
        };
        KIT_VERIFY_COMPLETED(run(app->Load()));
        QCOMPARE(app->starts, 1);
        QCOMPARE(takeLog(), QStringList{"First+"}); // the page OnStart chose; Early never showed
        QVERIFY(app->IsStarted());

        KIT_VERIFY_LOGIC_ERROR(run(app->Load()), "already");
        QCOMPARE(app->starts, 1);
    }

    void pushAndPopOnTheNavigationStack()
    {
        auto* a = page("A");
        auto* nav = new Kit::NavigationPage(a);
        start(nav);
        QVERIFY(a->IsAppeared());
        QSignalSpy stackChanged(nav, &Kit::NavigationPage::StackChanged);

        auto* b = page("B");
        KIT_VERIFY_COMPLETED(run(a->Navigation().PushAsync(b)));
        QCOMPARE(takeLog(), (QStringList{"A-", "B+"}));
        QCOMPARE(b->Navigation().NavigationStack(), (QList<Kit::Page*>{a, b}));
        QCOMPARE(nav->CurrentPage(), b);
        QCOMPARE(b->ParentPage(), nav);
        QVERIFY(!a->IsAppeared());
        QVERIFY(b->IsAppeared());

        auto* c = page("C");
        KIT_VERIFY_COMPLETED(run(b->Navigation().PushAsync(c)));
        QCOMPARE(takeLog(), (QStringList{"B-", "C+"}));
        QCOMPARE(nav->Depth(), 3);

        QPointer<Kit::Page> popped;
        QCoro::waitFor([&]() -> QCoro::Task<> { popped = co_await c->Navigation().PopAsync(); }());
        QCOMPARE(popped.data(), c);
        QCOMPARE(takeLog(), (QStringList{"C-", "B+"}));
        QVERIFY(c->IsRetired());
        QVERIFY(!c->IsAppeared());
        KitTest::flushDeletes();
        QVERIFY2(popped.isNull(), "a popped page is deleted once its handler has returned");

        QPointer<LogPage> b2 = page("B2");
        QPointer<LogPage> b3 = page("B3");
        KIT_VERIFY_COMPLETED(run(nav->PushAsync(b2)));
        KIT_VERIFY_COMPLETED(run(nav->PushAsync(b3)));
        takeLog();
        QPointer<LogPage> keptB = b;
        KIT_VERIFY_COMPLETED(run(b3->Navigation().PopToRootAsync()));
        QCOMPARE(takeLog(), (QStringList{"B3-", "A+"}));
        QCOMPARE(nav->Stack(), QList<Kit::Page*>{a});
        KitTest::flushDeletes();
        QVERIFY(keptB.isNull());
        QVERIFY(b2.isNull());
        QVERIFY(b3.isNull());
        QVERIFY(stackChanged.count() >= 5);
    }

    void modalPushAndPop()
    {
        auto* a = page("A");
        auto* nav = new Kit::NavigationPage(a);
        watch(nav, "nav");
        start(nav);

        QPointer<LogPage> m = page("M");
        QPointer<Kit::NavigationPage> modalNav = new Kit::NavigationPage(m);
        watch(modalNav, "modalNav");
        KIT_VERIFY_COMPLETED(run(a->Navigation().PushModalAsync(modalNav)));
        QCOMPARE(takeLog(), (QStringList{"nav-", "A-", "modalNav+", "M+"}));
        QCOMPARE(app->ModalStack(), QList<Kit::Page*>{modalNav});
        QCOMPARE(a->Navigation().ModalStack(), QList<Kit::Page*>{modalNav});

        // A page of the modal stack pushes on its own navigation page, not on the main one.
        QPointer<LogPage> m2 = page("M2");
        KIT_VERIFY_COMPLETED(run(m->Navigation().PushAsync(m2)));
        QCOMPARE(takeLog(), (QStringList{"M-", "M2+"}));
        QCOMPARE(nav->Depth(), 1);
        QCOMPARE(modalNav->Depth(), 2);

        QPointer<LogPage> x = page("X");
        KIT_VERIFY_COMPLETED(run(m2->Navigation().PushModalAsync(x)));
        QCOMPARE(takeLog(), (QStringList{"modalNav-", "M2-", "X+"}));

        Kit::Page* popped = nullptr;
        QCoro::waitFor([&]() -> QCoro::Task<> { popped = co_await x->Navigation().PopModalAsync(); }());
        QCOMPARE(popped, x.data());
        QCOMPARE(takeLog(), (QStringList{"X-", "modalNav+", "M2+"}));

        QCoro::waitFor([&]() -> QCoro::Task<> { popped = co_await m2->Navigation().PopModalAsync(); }());
        QCOMPARE(popped, modalNav.data());
        QCOMPARE(takeLog(), (QStringList{"modalNav-", "M2-", "nav+", "A+"}));
        QVERIFY(app->ModalStack().isEmpty());
        KitTest::flushDeletes();
        QVERIFY(x.isNull());
        QVERIFY2(modalNav.isNull() && m.isNull() && m2.isNull(),
                 "a popped modal page goes with its whole stack");
        QVERIFY(a->IsAppeared());
    }

    void replacingTheFlyoutDetailDropsItsStack()
    {
        auto* flyout = new Kit::FlyoutPage();
        auto* menu = page("menu");
        flyout->SetFlyout(menu);
        QPointer<LogPage> d1 = page("D1");
        QPointer<Kit::NavigationPage> oldDetail = new Kit::NavigationPage(d1);
        flyout->SetDetail(oldDetail);
        watch(flyout, "flyout");
        watch(oldDetail, "oldDetail");
        app->SetMainPage(flyout);
        KIT_VERIFY_COMPLETED(run(app->Load()));
        QCOMPARE(takeLog(), (QStringList{"flyout+", "menu+", "oldDetail+", "D1+"}));

        QPointer<LogPage> d2 = page("D2");
        KIT_VERIFY_COMPLETED(run(d1->Navigation().PushAsync(d2)));
        QCOMPARE(takeLog(), (QStringList{"D1-", "D2+"}));

        auto* e = page("E");
        auto* newDetail = new Kit::NavigationPage(e);
        watch(newDetail, "newDetail");
        QSignalSpy detailChanged(flyout, &Kit::FlyoutPage::DetailChanged);
        flyout->SetDetail(newDetail);
        QCOMPARE(detailChanged.count(), 1);
        QCOMPARE(takeLog(), (QStringList{"oldDetail-", "D2-", "newDetail+", "E+"}));
        QCOMPARE(flyout->Detail(), newDetail);
        QCOMPARE(e->Navigation().NavigationStack(), QList<Kit::Page*>{e});
        QVERIFY(menu->IsAppeared());
        QVERIFY(d1->IsRetired() && d2->IsRetired());
        KitTest::flushDeletes();
        QVERIFY2(oldDetail.isNull() && d1.isNull() && d2.isNull(),
                 "the old detail goes with its whole stack");
        QVERIFY(menu->IsAppeared());
        QVERIFY(e->IsAppeared());
    }

    // The settings page's back key rebuilds the detail it is itself part of.
    void aPageMayReplaceTheDetailHoldingIt()
    {
        auto* flyout = new Kit::FlyoutPage();
        flyout->SetFlyout(page("menu"));
        auto* root = page("Root");
        flyout->SetDetail(new Kit::NavigationPage(root));
        start(flyout);
        QPointer<LogPage> settings = page("Settings");
        KIT_VERIFY_COMPLETED(run(root->Navigation().PushAsync(settings)));
        takeLog();

        settings->handlesBack = true;
        settings->onBack = [&] {
            flyout->SetDetail(new Kit::NavigationPage(page("Fresh")));
            log << "replaced";
        };
        QVERIFY(app->SendBackButtonPressed());
        QCOMPARE(takeLog(), (QStringList{"Settings:back", "Settings-", "Fresh+", "replaced"}));
        KitTest::flushDeletes();
        QVERIFY(settings.isNull());
    }

    // A page that navigates inside its own OnAppearing, while the kit is still sending the
    // appearance of the pages after it: what it dropped never appears.
    void navigatingWhileAppearing()
    {
        auto* flyout = new Kit::FlyoutPage();
        auto* menu = page("menu");
        flyout->SetFlyout(menu);
        QPointer<LogPage> old = page("Old");
        QPointer<Kit::NavigationPage> oldDetail = new Kit::NavigationPage(old);
        flyout->SetDetail(oldDetail);
        auto* fresh = page("Fresh");
        bool replaced = false;
        menu->onAppear = [&] {
            if (!std::exchange(replaced, true))
                flyout->SetDetail(new Kit::NavigationPage(fresh));
        };
        app->SetMainPage(flyout);
        KIT_VERIFY_COMPLETED(run(app->Load()));
        QCOMPARE(takeLog(), (QStringList{"menu+", "Fresh+"}));
        QVERIFY(!old->IsAppeared());
        QVERIFY(fresh->IsAppeared());
        KitTest::flushDeletes();
        QVERIFY(old.isNull() && oldDetail.isNull());

        // Later changes still see the right pages: pushing on the fresh detail hides only it.
        auto* next = page("Next");
        KIT_VERIFY_COMPLETED(run(fresh->Navigation().PushAsync(next)));
        QCOMPARE(takeLog(), (QStringList{"Fresh-", "Next+"}));
        QVERIFY(menu->IsAppeared());
    }

    void replacingTheMainPage()
    {
        auto* a = page("A");
        QPointer<Kit::NavigationPage> first = new Kit::NavigationPage(a);
        watch(first, "first");
        start(first);
        QPointer<LogPage> keptA = a;

        QSignalSpy mainPageChanged(app.get(), &Kit::Application::MainPageChanged);
        auto* b = page("B");
        auto* second = new Kit::NavigationPage(b);
        watch(second, "second");
        app->SetMainPage(second);
        QCOMPARE(mainPageChanged.count(), 1);
        QCOMPARE(app->MainPage(), second);
        QCOMPARE(takeLog(), (QStringList{"first-", "A-", "second+", "B+"}));
        KitTest::flushDeletes();
        QVERIFY2(first.isNull() && keptA.isNull(), "a dropped main page goes with its stack");

        app->SetMainPage(second);
        QCOMPARE(mainPageChanged.count(), 1);
        QVERIFY(log.isEmpty());
    }

    // A set-up page replaces the main page from a modal page; the window then shows it alone.
    void replacingTheMainPageClosesTheModalPages()
    {
        auto* a = page("A");
        start(new Kit::NavigationPage(a));
        QPointer<LogPage> m = page("M");
        KIT_VERIFY_COMPLETED(run(a->Navigation().PushModalAsync(m)));
        takeLog();

        QSignalSpy modalChanged(app.get(), &Kit::Application::ModalStackChanged);
        auto* setup = page("Setup");
        app->SetMainPage(setup);
        QVERIFY(app->ModalStack().isEmpty());
        QVERIFY(modalChanged.count() >= 1);
        QCOMPARE(takeLog(), (QStringList{"M-", "Setup+"}));
        QVERIFY(setup->IsAppeared());
        KitTest::flushDeletes();
        QVERIFY(m.isNull());
        // The back key now reaches the set-up page; there is no modal page left to close.
        QVERIFY(!app->SendBackButtonPressed());
        QCOMPARE(takeLog(), QStringList{"Setup:back"});
    }

    // The application keeps its flyout shell (it owns it) while a set-up page is the main page; the
    // shell comes back with the detail stack it had.
    void anOwnedMainPageComesBackWithItsStack()
    {
        QPointer<Kit::FlyoutPage> shell = new Kit::FlyoutPage(app.get());
        shell->SetFlyout(page("menu"));
        auto* d = page("D");
        auto* detail = new Kit::NavigationPage(d);
        shell->SetDetail(detail);
        watch(shell, "shell");
        start(shell);
        auto* d2 = page("D2");
        KIT_VERIFY_COMPLETED(run(d->Navigation().PushAsync(d2)));
        takeLog();

        QPointer<LogPage> setup = page("Setup");
        app->SetMainPage(setup);
        QCOMPARE(takeLog(), (QStringList{"shell-", "menu-", "D2-", "Setup+"}));
        KitTest::flushDeletes();
        QVERIFY2(!shell.isNull(), "a page with an owner is not deleted by the kit");
        QVERIFY(!shell->IsRetired());
        QCOMPARE(shell->Detail(), detail);
        QCOMPARE(detail->Stack(), (QList<Kit::Page*>{d, d2}));

        app->SetMainPage(shell);
        QCOMPARE(takeLog(), (QStringList{"Setup-", "shell+", "menu+", "D2+"}));
        QCOMPARE(app->MainPage(), shell.data());
        KitTest::flushDeletes();
        QVERIFY(setup.isNull());
        KIT_VERIFY_COMPLETED(run(d2->Navigation().PopAsync()));
        QCOMPARE(takeLog(), (QStringList{"D2-", "D+"}));

        // The same holds for an owned page popped from a stack: it can be pushed again.
        QPointer<LogPage> owned = page("Owned", app.get());
        KIT_VERIFY_COMPLETED(run(detail->PushAsync(owned)));
        KIT_VERIFY_COMPLETED(run(detail->PopAsync()));
        KitTest::flushDeletes();
        QVERIFY(!owned.isNull());
        KIT_VERIFY_COMPLETED(run(detail->PushAsync(owned)));
        QCOMPARE(takeLog(), (QStringList{"D-", "Owned+", "Owned-", "D+", "D-", "Owned+"}));
    }

    // A holder that goes away (an owned shell deleted with its owner, the application) takes the
    // pages it holds along, except a page a QObject parent owns and a page whose handler still runs.
    void holdersTakeTheirPagesAlong()
    {
        auto owner = std::make_unique<QObject>();
        auto* shell = new Kit::FlyoutPage(owner.get());
        QPointer<LogPage> menu = page("menu");
        QPointer<LogPage> root = page("root");
        QPointer<Kit::NavigationPage> detail = new Kit::NavigationPage(root);
        QPointer<LogPage> busy = page("busy");
        QPointer<LogPage> owned = page("owned", this);
        shell->SetFlyout(menu);
        shell->SetDetail(detail);
        KIT_VERIFY_COMPLETED(run(detail->PushAsync(busy)));
        KIT_VERIFY_COMPLETED(run(detail->PushAsync(owned)));
        Gate gate;
        bool ran = false;
        busy->StartHandler(waitAtGate(&gate, busy, false, false, &ran));

        owner.reset();
        QVERIFY(menu.isNull());
        QVERIFY(detail.isNull());
        QVERIFY(root.isNull());
        QVERIFY(!owned.isNull());
        QCOMPARE(owned->ParentPage(), nullptr);
        QVERIFY2(!busy.isNull(), "a page goes only once its handler has ended");
        gate.Open();
        QTRY_VERIFY(ran);
        QTRY_VERIFY(busy.isNull());

        // The application's main page and modal pages go with it.
        QPointer<Kit::NavigationPage> main = new Kit::NavigationPage(page("main"));
        QPointer<LogPage> modal = page("modal");
        start(main);
        KIT_VERIFY_COMPLETED(run(app->PushModalAsync(modal)));
        app.reset();
        QVERIFY(main.isNull());
        QVERIFY(modal.isNull());
        QVERIFY(!owned.isNull());
        delete owned;
    }

    void droppedPageLivesUntilItsHandlersEnd_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<bool>("handlerFails");
        QTest::addColumn<bool>("oddError");
        QTest::newRow("popped") << "pop" << false << false;
        QTest::newRow("popped modal") << "popModal" << false << false;
        QTest::newRow("detail replaced") << "detail" << false << false;
        QTest::newRow("main page replaced") << "main" << false << false;
        QTest::newRow("handler fails after the drop") << "pop" << true << false;
        QTest::newRow("handler fails with an odd error") << "pop" << true << true;
    }

    void droppedPageLivesUntilItsHandlersEnd()
    {
        QFETCH(QString, drop);
        QFETCH(bool, handlerFails);
        QFETCH(bool, oddError);
        auto* flyout = new Kit::FlyoutPage();
        flyout->SetFlyout(page("menu"));
        auto* root = page("Root");
        auto* detail = new Kit::NavigationPage(root);
        flyout->SetDetail(detail);
        start(flyout);

        QPointer<LogPage> busy = page("Busy");
        if (drop == "popModal")
            KIT_VERIFY_COMPLETED(run(root->Navigation().PushModalAsync(busy)));
        else
            KIT_VERIFY_COMPLETED(run(root->Navigation().PushAsync(busy)));
        Gate gate;
        bool ranOn = false;
        busy->StartHandler(waitAtGate(&gate, busy, handlerFails, oddError, &ranOn));
        QCOMPARE(busy->RunningHandlers(), 1);

        if (drop == "pop")
            KIT_VERIFY_COMPLETED(run(detail->PopAsync()));
        else if (drop == "popModal")
            KIT_VERIFY_COMPLETED(run(app->PopModalAsync()));
        else if (drop == "detail")
            flyout->SetDetail(new Kit::NavigationPage(page("Fresh")));
        else
            app->SetMainPage(page("Other"));
        QVERIFY(!busy->IsAppeared());
        KitTest::flushDeletes();
        QVERIFY2(!busy.isNull(), "a page whose handler still runs stays alive");
        QVERIFY(busy->IsRetired());

        if (handlerFails)
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression(oddError ? "handler failed" : "handler failed.*after the gate"));
        gate.Open();
        QTRY_VERIFY(ranOn);
        QTRY_VERIFY2(busy.isNull(), "deleted once its last handler has ended");
    }

    void backKeyOnANavigationStack()
    {
        auto* a = page("A");
        auto* nav = new Kit::NavigationPage(a);
        start(nav);
        auto* b = page("B");
        KIT_VERIFY_COMPLETED(run(nav->PushAsync(b)));
        takeLog();

        b->handlesBack = true;
        QVERIFY(app->SendBackButtonPressed());
        QCOMPARE(takeLog(), QStringList{"B:back"});
        QCOMPARE(nav->Depth(), 2);

        b->handlesBack = false; // the kit pops
        QVERIFY(app->SendBackButtonPressed());
        QCOMPARE(takeLog(), (QStringList{"B:back", "B-", "A+"}));
        QCOMPARE(nav->Depth(), 1);

        // At the root nothing is left to do: the key is not handled.
        QVERIFY(!app->SendBackButtonPressed());
        QCOMPARE(takeLog(), QStringList{"A:back"});
        QCOMPARE(nav->Depth(), 1);

        // The bar's back button takes the same way.
        auto* c = page("C");
        KIT_VERIFY_COMPLETED(run(nav->PushAsync(c)));
        takeLog();
        nav->GoBack();
        QCOMPARE(takeLog(), (QStringList{"C:back", "C-", "A+"}));
    }

    void backKeyOnAFlyout()
    {
        auto* flyout = new Kit::FlyoutPage();
        flyout->SetFlyout(page("menu"));
        auto* d = page("D");
        auto* detail = new Kit::NavigationPage(d);
        flyout->SetDetail(detail);
        start(flyout);
        auto* d2 = page("D2");
        KIT_VERIFY_COMPLETED(run(d->Navigation().PushAsync(d2)));
        takeLog();

        flyout->SetIsPresented(true);
        QVERIFY(app->SendBackButtonPressed());
        QVERIFY2(!flyout->IsPresented(), "the back key closes a presented flyout first");
        QVERIFY(log.isEmpty());
        QCOMPARE(detail->Depth(), 2);

        QVERIFY(app->SendBackButtonPressed());
        QCOMPARE(takeLog(), (QStringList{"D2:back", "D2-", "D+"}));
        QVERIFY(!app->SendBackButtonPressed());
        QCOMPARE(takeLog(), QStringList{"D:back"});
    }

    void backKeyOnAModalPage()
    {
        auto* a = page("A");
        start(new Kit::NavigationPage(a));
        auto* m = page("M");
        auto* modalNav = new Kit::NavigationPage(m);
        KIT_VERIFY_COMPLETED(run(app->PushModalAsync(modalNav)));
        auto* m2 = page("M2");
        KIT_VERIFY_COMPLETED(run(m->Navigation().PushAsync(m2)));
        takeLog();

        m2->handlesBack = true;
        QVERIFY(app->SendBackButtonPressed());
        QCOMPARE(takeLog(), QStringList{"M2:back"}); // the page under the modal is not asked

        m2->handlesBack = false;
        QVERIFY(app->SendBackButtonPressed()); // pops inside the modal's own stack
        QCOMPARE(takeLog(), (QStringList{"M2:back", "M2-", "M+"}));
        QCOMPARE(app->ModalStack().size(), 1);

        QVERIFY(app->SendBackButtonPressed()); // nothing left to pop there: the modal page closes
        QCOMPARE(takeLog(), (QStringList{"M:back", "M-", "A+"}));
        QVERIFY(app->ModalStack().isEmpty());
    }

    void badRequestsFailClearly_data()
    {
        QTest::addColumn<Misuse>("misuse");
        QTest::addColumn<QString>("needle");
        QTest::newRow("pop the root")
            << Misuse([](Scene& s) { return run(s.a->Navigation().PopAsync()); }) << "root";
        QTest::newRow("pop with no modal page")
            << Misuse([](Scene& s) { return run(s.app->PopModalAsync()); }) << "modal stack is empty";
        QTest::newRow("second modal pop") << Misuse([](Scene& s) {
            auto* m = s.page("M");
            KitTest::run(s.a->Navigation().PushModalAsync(m));
            KitTest::run(m->Navigation().PopModalAsync());
            return run(m->Navigation().PopModalAsync());
        }) << "modal stack is empty";
        QTest::newRow("push a page twice") << Misuse([](Scene& s) {
            auto* b = s.page("B");
            KitTest::run(s.a->Navigation().PushAsync(b));
            return run(b->Navigation().PushAsync(b));
        }) << "already";
        QTest::newRow("push the root on its own stack")
            << Misuse([](Scene& s) { return run(s.nav->PushAsync(s.a)); }) << "already";
        QTest::newRow("push a page of another stack")
            << Misuse([](Scene& s) { return run(s.nav->PushAsync(s.d)); }) << "already";
        QTest::newRow("push a popped page") << Misuse([](Scene& s) {
            auto* b = s.page("B");
            KitTest::run(s.nav->PushAsync(b));
            KitTest::run(s.nav->PopAsync());
            return run(s.nav->PushAsync(b));
        }) << "removed";
        QTest::newRow("push no page")
            << Misuse([](Scene& s) { return run(s.nav->PushAsync(nullptr)); }) << "no page";
        QTest::newRow("push a navigation page onto itself") << Misuse([](Scene& s) {
            auto* lone = new Kit::NavigationPage(s.page("L"), s.app);
            return run(lone->PushAsync(lone));
        }) << "itself";
        QTest::newRow("push a flyout into its own detail")
            << Misuse([](Scene& s) { return run(s.d->Navigation().PushAsync(s.flyout)); }) << "itself";
        QTest::newRow("flyout as its own detail")
            << Misuse([](Scene& s) { return KitTest::call([&] { s.flyout->SetDetail(s.flyout); }); })
            << "itself";
        QTest::newRow("push from a page outside a navigation page") << Misuse([](Scene& s) {
            auto* m = s.page("M");
            KitTest::run(s.app->PushModalAsync(m));
            auto* n = s.page("N");
            n->setParent(s.app);
            return run(m->Navigation().PushAsync(n));
        }) << "NavigationPage";
        QTest::newRow("main page as modal page")
            << Misuse([](Scene& s) { return run(s.app->PushModalAsync(s.nav)); }) << "already";
        QTest::newRow("modal page pushed twice") << Misuse([](Scene& s) {
            auto* m = s.page("M");
            KitTest::run(s.app->PushModalAsync(m));
            return run(s.app->PushModalAsync(m));
        }) << "already";
        QTest::newRow("a stacked page as main page")
            << Misuse([](Scene& s) { return KitTest::call([&] { s.app->SetMainPage(s.d); }); }) << "already";
        QTest::newRow("a shown page as detail")
            << Misuse([](Scene& s) { return KitTest::call([&] { s.flyout->SetDetail(s.a); }); }) << "already";
        QTest::newRow("a navigation page without a root")
            << Misuse([](Scene&) { return KitTest::call([] { new Kit::NavigationPage(nullptr); }); })
            << "no page";
        QTest::newRow("a root that is in another stack")
            << Misuse([](Scene& s) { return KitTest::call([&] { new Kit::NavigationPage(s.d); }); })
            << "already";
    }

    void badRequestsFailClearly()
    {
        QFETCH(Misuse, misuse);
        QFETCH(QString, needle);
        auto* a = page("A");
        auto* nav = new Kit::NavigationPage(a);
        start(nav);
        // Not shown; deleted with the test's application.
        auto* flyout = new Kit::FlyoutPage(app.get());
        auto* d = page("D");
        auto* detail = new Kit::NavigationPage(d);
        flyout->SetDetail(detail);
        Scene scene{app.get(), log, nav, a, flyout, detail, d};

        KIT_VERIFY_LOGIC_ERROR(misuse(scene), needle);

        // The kit still works: the main stack takes a fresh page and gives it back.
        while (!app->ModalStack().isEmpty())
            KIT_VERIFY_COMPLETED(run(app->PopModalAsync()));
        QCOMPARE(app->MainPage(), nav);
        QCOMPARE(nav->RootPage(), a);
        takeLog();
        auto* fresh = page("Fresh");
        KIT_VERIFY_COMPLETED(run(nav->CurrentPage()->Navigation().PushAsync(fresh)));
        QCOMPARE(log.last(), QStringLiteral("Fresh+"));
        Kit::Page* popped = nullptr;
        QCoro::waitFor([&]() -> QCoro::Task<> { popped = co_await nav->PopAsync(); }());
        QCOMPARE(popped, fresh);
        QCOMPARE(flyout->Detail(), detail);
        QCOMPARE(detail->Stack(), QList<Kit::Page*>{d});
    }

    void listViewSelection()
    {
        Kit::ListView list(QStringLiteral("listView"));
        QList<std::pair<QObject*, int>> selected;
        connect(&list, &Kit::ListView::ItemSelected, this, [&](QObject* item, int index) {
            selected.append({item, index});
        });
        QObject sensors, add, settings;
        list.SetItemsSource(QList<QObject*>{&sensors, &add, &settings});

        list.Select(1);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.last().first, &add);
        QCOMPARE(selected.last().second, 1);
        QCOMPARE(list.SelectedItemIndex(), 1);
        QCOMPARE(list.SelectedItem(), &add);

        list.Select(1); // no change, no event
        QCOMPARE(selected.size(), 1);

        list.Select(-1); // a cleared selection is an event too
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected.last().first, nullptr);
        QCOMPARE(selected.last().second, -1);
        QCOMPARE(list.SelectedItem(), nullptr);

        list.Select(2);
        QCOMPARE(selected.last().second, 2);
        KIT_VERIFY_LOGIC_ERROR(KitTest::call([&] { list.Select(3); }), "3");
        KIT_VERIFY_LOGIC_ERROR(KitTest::call([&] { list.Select(-2); }), "-2");
        QCOMPARE(list.SelectedItemIndex(), 2);
        QCOMPARE(selected.size(), 3);

        list.SetItemsSource(QList<QObject*>{&add, &settings});
        QCOMPARE(list.SelectedItemIndex(), -1);
        list.Select(1);
        QCOMPARE(selected.last().first, &settings);
    }
};

QTEST_MAIN(NavigationTest)
#include "tst_navigation.moc"
