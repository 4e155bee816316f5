/*
 * Runs the application's life cycle: the main page and the modal stack above it, start, sleep,
 * resume and quit, the theme, and the saving of settings. Changes to the pages update the stack
 * first, then call RefreshAppearance, which tells pages that they left or came into view, and
 * retire removed pages last. Stores are set before Load, which reads the protected properties and
 * then starts the application; appearance, sleep and resume do nothing until then. Sleep and both
 * ways of quitting save the plain settings and see to the protected ones.
 */
#include "Application.h"
#include "DebugLog.h"
#include "Theme.h"
#include "Timing.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPalette>
#include <QTimer>
#include <stdexcept>

namespace Velmora::Kit {
namespace {
Application* current = nullptr;

// Lists a page before the children it shows, depth first, which gives the outermost-first order of
// the appearance events.
void collectShown(Page* page, QList<Page*>& out)
{
    if (!page)
        return;
    out << page;
    for (Page* child : Application::VisibleChildrenOf(page))
        collectShown(child, out);
}

// Started without waiting (sleep): a failure is only reported. Takes a guarded pointer, not a
// capture, as fire-and-forget coroutines must.
QCoro::Task<> flushReporting(QPointer<ProtectedProperties> store)
{
    if (!store)
        co_return;
    try {
        co_await store->Flush();
    } catch (const CredentialError& e) {
        qWarning("protected properties not saved: %s", e.what());
    }
}
} // namespace

bool Application::eventFilter(QObject* watched, QEvent* event)
{
    // Only the palette event delivered to the application object counts. The event is observed,
    // not consumed.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        emit RequestedThemeChanged();
    return QObject::eventFilter(watched, event);
}

Application::Application(QObject* parent) : QObject(parent)
{
    current = this;
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Inactive, hidden and suspended all count as sleep. A window may pass through several of
        // them in turn; SendSleep acts on the first only.
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationActive)
                SendResume();
            else if (s == Qt::ApplicationSuspended || s == Qt::ApplicationHidden ||
                     s == Qt::ApplicationInactive)
                SendSleep();
        });
        gui->installEventFilter(this);
    }
    if (auto* core = QCoreApplication::instance())
        connect(core, &QCoreApplication::aboutToQuit, this, &Application::finishOnQuit);
    connect(this, &Application::RequestedThemeChanged, this, [] { Theme::NotifyChanged(); });
    Theme::NotifyChanged();
}

Application::~Application()
{
    // A newer application may have taken over the pointer; it is then left alone.
    if (current == this) {
        current = nullptr;
        Theme::NotifyChanged();
    }
    // The pages shown go with the application (its own shell, a QObject child, goes as a child).
    const QList<Page*> modal = ModalStack();
    // The pages are copied out and the members emptied before the first release, so code run by a
    // dying page finds no half-destroyed stack here.
    Page* main = mainPage_;
    modal_.Clear();
    mainPage_ = nullptr;
    for (Page* p : modal)
        Page::Release(p);
    Page::Release(main);
}

Application* Application::Current()
{
    return current;
}

void Application::SetMainPage(Page* page)
{
    if (page == mainPage_)
        return;
    if (page) {
        // All checks come before the first change, so a refused page leaves the window as it was.
        // Null is accepted and leaves no main page.
        if (page->IsRetired() || page->ParentPage())
            throw std::logic_error("MainPage: the page is already used elsewhere");
        for (const auto& m : modal_.Pages())
            if (m == page)
                throw std::logic_error("MainPage: the page is on the modal stack");
    }
    Page* old = mainPage_;
    // The new main page is shown alone: the modal pages above the old one close with it.
    const QList<Page*> closed = ModalStack();
    modal_.Clear();
    mainPage_ = page;
    emit MainPageChanged();
    if (!closed.isEmpty())
        emit ModalStackChanged();
    // The refresh comes before Retire, so the old pages hear that they disappeared before they are
    // retired.
    RefreshAppearance();
    for (Page* m : closed)
        m->Retire();
    if (old)
        old->Retire();
}

PropertyStore& Application::Properties()
{
    if (!properties_)
        properties_ = std::make_unique<PropertyStore>();
    return *properties_;
}

QCoro::Task<> Application::SavePropertiesAsync()
{
    // Unlike saveQuietly, this lets a failure of either store reach the caller.
    Properties().Save();
    if (protected_)
        co_await protected_->Flush();
}

QCoro::Task<> Application::QuitAsync(int exitCode)
{
    if (quitting_)
        co_return;
    // Never cleared again, so later calls return at once and the first exit code wins.
    quitting_ = true;
    DebugLog(QStringLiteral("Application/quit=%1").arg(exitCode));
    saveQuietly();
    if (protected_) {
        try {
            // Awaited while the event loop still runs; a failure is reported but does not stop the
            // quit.
            co_await protected_->Flush();
        } catch (const CredentialError& e) {
            qWarning("protected properties not saved before the end: %s", e.what());
        }
    }
    if (quitHandler_)
        quitHandler_(exitCode);
    else
        QCoreApplication::exit(exitCode);
}

void Application::Quit(int exitCode)
{
    QuitAsync(exitCode); // runs on by itself; it reports its own failures
}

ProtectedProperties& Application::Protected()
{
    if (!protected_)
        throw std::logic_error("no credential store: SetStores comes before LoadApplication");
    return *protected_;
}

void Application::SetStores(std::unique_ptr<PropertyStore> properties, CredentialStore* credentials)
{
    // A null argument leaves the store in place as it is.
    if (properties)
        properties_ = std::move(properties);
    if (credentials)
        protected_ = std::make_unique<ProtectedProperties>(credentials);
}

QCoro::Task<> Application::Load()
{
    if (started_)
        throw std::logic_error("LoadApplication: the application was already loaded");
    // Set before the first suspension, so a second Load during the credential read throws as well.
    // It also lets pages set in OnStart appear at once.
    started_ = true;
    current = this;
    if (protected_ && !protected_->IsLoaded()) {
        try {
            co_await protected_->Load();
        } catch (const CredentialError& e) {
            // The error is kept and the start goes on without the protected values.
            protectedError_ = e;
            qWarning("the credential store cannot be read: %s", e.what());
        }
    }
    OnStart();
    RefreshAppearance();
}

QList<Page*> Application::ModalStack() const
{
    // Bottom page first. Entries whose page was destroyed are skipped, so this list can be shorter
    // than the stack.
    QList<Page*> list;
    for (const auto& p : modal_.Pages())
        if (p)
            list << p.data();
    return list;
}

QVariantList Application::ModalStackObjects() const
{
    QVariantList list;
    for (Page* p : ModalStack())
        list << QVariant::fromValue<QObject*>(p);
    return list;
}

QCoro::Task<> Application::PushModalAsync(Page* page)
{
    if (!page)
        throw std::logic_error("PushModalAsync: no page given");
    // Null is ruled out above because IsInWindow would match it with an absent main page.
    if (page->IsRetired() || page->ParentPage() || IsInWindow(page))
        throw std::logic_error("PushModalAsync: the page is already shown");
    modal_.Append(page);
    emit ModalStackChanged();
    RefreshAppearance();
    co_return;
}

QCoro::Task<Page*> Application::PopModalAsync()
{
    if (modal_.Pages().isEmpty())
        throw std::logic_error("PopModalAsync: the modal stack is empty");
    // The top may be null if its page was destroyed; its entry is removed all the same. The page
    // returned is retired, and neither PushModalAsync nor SetMainPage takes it again.
    Page* top = modal_.TakeLast();
    emit ModalStackChanged();
    RefreshAppearance();
    if (top)
        top->Retire();
    co_return top;
}

bool Application::IsInWindow(Page* page) const
{
    if (page == mainPage_)
        return true;
    for (const auto& m : modal_.Pages())
        if (m == page)
            return true;
    return false;
}

void Application::RefreshAppearance()
{
    if (!started_)
        return;
    // What the window shows: the top modal page, else the main page, with the pages they show.
    Page* top = nullptr;
    // Walks down from the top past entries whose page is gone.
    for (auto it = modal_.Pages().crbegin(); it != modal_.Pages().crend() && !top; ++it)
        top = it->data();
    if (!top)
        top = mainPage_;
    QList<Page*> shown;
    collectShown(top, shown);

    // Guarded pointers, as a handler below may destroy a page. The new list is stored before any
    // handler runs, so a nested refresh compares with the new state.
    const QList<QPointer<Page>> before = appeared_;
    appeared_.clear();
    for (Page* p : shown)
        appeared_ << p;
    // Everything that left disappears first, then what came appears, each outermost first. A
    // handler that navigates meanwhile starts a newer refresh, which then decides the rest.
    const quint64 refresh = ++refreshes_;
    for (const auto& p : before) {
        if (refresh != refreshes_)
            return;
        if (p && !shown.contains(p.data()))
            p->SendDisappearing();
    }
    for (Page* p : shown) {
        // Say refresh 5 replaces A by B and A's handler pushes C. The push runs refresh 6 to its
        // end, and back here 5 no longer equals 6, so nothing more is sent for the outdated list.
        if (refresh != refreshes_)
            return;
        // Sent to every shown page, including those that were shown before.
        p->SendAppearing();
    }
}

void Application::SetUserAppTheme(AppTheme t)
{
    userTheme_ = t;
    emit RequestedThemeChanged();
}

AppTheme Application::RequestedTheme() const
{
    if (userTheme_ != AppTheme::Unspecified)
        return userTheme_;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 to 255: a white window gives Light, one of 127 gives Dark.
    return window.lightness() < 128 ? AppTheme::Dark : AppTheme::Light;
}

bool Application::SendBackButtonPressed()
{
    Page* top = nullptr;
    if (!modal_.Pages().isEmpty())
        top = modal_.Pages().last();
    Page* target = top ? top : mainPage_.data();
    if (!target)
        return false;
    if (target->SendBackButtonPressed())
        return true;
    // The lambda takes self as a parameter because parameters are copied into the coroutine frame,
    // while captures would end with the temporary lambda.
    if (top) {
        // A modal page that does not handle the key is closed.
        top->StartHandler([](Application* self) -> QCoro::Task<> { co_await self->PopModalAsync(); }(this));
        return true;
    }
    return false;
}

void Application::SendSleep()
{
    if (!started_ || sleeping_)
        return;
    sleeping_ = true;
    // OnSleep runs before the saving, so settings it changes are still written.
    OnSleep();
    saveQuietly();
    flushProtectedQuietly();
}

void Application::SendResume()
{
    // The first activation after the start is not a resume, as no sleep came before it.
    if (!started_ || !sleeping_)
        return;
    sleeping_ = false;
    OnResume();
}

void Application::saveQuietly()
{
    try {
        // Tests the member rather than calling Properties(), which would create a store just to
        // save it.
        if (properties_)
            properties_->Save();
    } catch (const std::exception& e) {
        qWarning("settings not saved: %s", e.what());
    }
}

void Application::flushProtectedQuietly()
{
    if (protected_)
        flushReporting(protected_.get());
}

void Application::finishOnQuit()
{
    saveQuietly();
    // After QuitAsync the writes have usually been awaited already; this wait serves an end that
    // came another way.
    if (!protected_ || !protected_->IsWriting())
        return;
    // The event loop has ended: a short one of our own lets the pending writes arrive, so that
    // a change made just before the end (a removed token) is not lost.
    QEventLoop loop;
    connect(protected_.get(), &ProtectedProperties::Idle, &loop, &QEventLoop::quit);
    // Bounds the wait in case Idle never comes. The loop is the timer's context, so a late timeout
    // cannot touch a loop that is gone.
    QTimer::singleShot(Timing::Scaled(QuitWriteLimit), &loop, &QEventLoop::quit);
    loop.exec();
    if (protected_->IsWriting())
        qWarning("protected properties not saved: the credential store did not answer in time");
    flushProtectedQuietly(); // reports a write that failed
}

} // namespace Velmora::Kit
