/*
 * Keeps the tree of pages and decides when a page dies. Navigation and flyout pages hold others
 * through their parent page, and a page's navigation object climbs those links to find the stack
 * to change. A change checks the new page first, then updates the tree, emits its signal,
 * refreshes the application's appearance and only then retires the page that left. A retired page
 * is deleted once its running handlers have ended. Back presses go to the innermost page first,
 * except that an open flyout closes before its detail is asked.
 */
#include "Page.h"
#include "Application.h"
#include "DebugLog.h"
#include "Elements.h"

#include <QCoroTask>
#include <stdexcept>
#include <utility>

namespace Velmora::Kit {
namespace {

Application* app()
{
    return Application::Current();
}

// Does nothing without an application, so page trees can be built and changed before one exists.
void refresh()
{
    if (auto* a = app())
        a->RefreshAppearance();
}

// A page may be in one place at a time.
void requireFree(Page* page, const char* operation)
{
    if (!page)
        throw std::logic_error(std::string(operation) + ": no page given");
    // A retired page is waiting for its deletion; a holder that took it back would soon lose it.
    if (page->IsRetired())
        throw std::logic_error(std::string(operation) + ": the page was already removed");
    if (page->ParentPage())
        throw std::logic_error(std::string(operation) +
                               ": the page is already in a navigation or flyout page");
    // A page can be in the window without having a parent page, so the application is asked as
    // well.
    if (auto* a = app(); a && a->IsInWindow(page))
        throw std::logic_error(std::string(operation) + ": the page is already shown");
}

// A page cannot be held by itself or by a page it holds.
void requireNotAncestor(Page* holder, Page* page, const char* operation)
{
    // The outermost holder has no parent page, so requireFree alone may accept it. If flyout page
    // F holds navigation page N and N is to push F, the walk goes from N to F, matches and throws.
    for (Page* p = holder; p; p = p->ParentPage())
        if (p == page)
            throw std::logic_error(std::string(operation) + ": the page would contain itself");
}

// The task and the callback are taken by value because this coroutine may outlive the call that
// started it. Errors end here: nobody awaits the result, and done() has to run on failure too, or
// the handler count would never drop.
QCoro::Task<> handlerGuard(QPointer<Page> page, QCoro::Task<> handler, std::function<void()> done)
{
    try {
        co_await std::move(handler);
    } catch (const std::exception& e) {
        qWarning("page handler failed: %s", e.what());
    } catch (...) {
        // Whatever it was, the page must still be released.
        qWarning("page handler failed with an error that is not a std::exception");
    }
    done();
}

} // namespace

// ---- Navigation ---------------------------------------------------------------------------

NavigationPage* Navigation::navigationPage() const
{
    // The search starts at the owner itself, so a NavigationPage's own navigation works on its own
    // stack. With nested ones the nearest wins.
    for (Page* p = owner_; p; p = p->ParentPage())
        if (auto* nav = qobject_cast<NavigationPage*>(p))
            return nav;
    return nullptr;
}

QCoro::Task<> Navigation::PushAsync(Page* page)
{
    auto* nav = navigationPage();
    // Thrown inside a coroutine, this reaches the caller only when the returned task is awaited;
    // the same holds for the other checks in these coroutines.
    if (!nav)
        throw std::logic_error("PushAsync: the page is not inside a NavigationPage");
    co_await nav->PushAsync(page);
}

QCoro::Task<Page*> Navigation::PopAsync()
{
    auto* nav = navigationPage();
    if (!nav)
        throw std::logic_error("PopAsync: the page is not inside a NavigationPage");
    co_return co_await nav->PopAsync();
}

QCoro::Task<> Navigation::PopToRootAsync()
{
    auto* nav = navigationPage();
    if (!nav)
        throw std::logic_error("PopToRootAsync: the page is not inside a NavigationPage");
    co_await nav->PopToRootAsync();
}

QCoro::Task<> Navigation::PushModalAsync(Page* page)
{
    if (!app())
        throw std::logic_error("PushModalAsync: no application");
    co_await app()->PushModalAsync(page);
}

QCoro::Task<Page*> Navigation::PopModalAsync()
{
    if (!app())
        throw std::logic_error("PopModalAsync: no application");
    co_return co_await app()->PopModalAsync();
}

QList<Page*> Navigation::NavigationStack() const
{
    auto* nav = navigationPage();
    // Outside a navigation page the owner counts as a stack of one, so the list is not empty even
    // though a push would fail.
    return nav ? nav->Stack() : QList<Page*>{owner_};
}

QList<Page*> Navigation::ModalStack() const
{
    return app() ? app()->ModalStack() : QList<Page*>{};
}

// ---- Page ---------------------------------------------------------------------------------

Page::Page(QObject* parent) : QObject(parent), navigation_(this) {}

Page::~Page() = default;

void Page::SetTitle(const QString& t)
{
    // An unchanged title emits nothing; most of the setters below emit on each call.
    if (title_ == t)
        return;
    title_ = t;
    emit TitleChanged();
}

QObject* Page::TitleView() const
{
    return titleView_.data();
}

void Page::SetTitleView(View* view)
{
    titleView_ = view;
    emit TitleViewChanged();
}

void Page::SetBindingContext(QObject* context)
{
    bindingContext_ = context;
    emit BindingContextChanged();
}

void Page::SetBackgroundColor(const QColor& c)
{
    backgroundColor_ = c.isValid() ? c : QColor(Qt::transparent); // unset: the layout's default
    emit BackgroundColorChanged();
}

void Page::SetIconImageSource(const QString& s)
{
    icon_ = s;
    emit IconImageSourceChanged();
}

void Page::SetPadding(qreal left, qreal top, qreal right, qreal bottom)
{
    padding_ = {left, top, right, bottom};
    emit PaddingChanged();
}

void Page::SetHasNavigationBar(bool v)
{
    hasNavigationBar_ = v;
    emit HasNavigationBarChanged();
}

void Page::SetHasBackButton(bool v)
{
    hasBackButton_ = v;
    emit HasBackButtonChanged();
}

// The strings are taken by value: the coroutine stays suspended while the alert is open, when a
// caller's references may be gone.
QCoro::Task<> Page::DisplayAlert(QString title, QString message, QString cancel)
{
    auto* presenter = AlertPresenter::Current();
    if (!presenter)
        throw std::logic_error("DisplayAlert: no alert presenter installed");
    // Named, not braced into the call: g++ 12 destroys an aggregate temporary passed to a
    // coroutine inside co_await twice.
    AlertRequest request{title, message, {}, cancel};
    co_await presenter->ShowAlert(std::move(request));
}

QCoro::Task<bool> Page::DisplayAlert(QString title, QString message, QString accept, QString cancel)
{
    auto* presenter = AlertPresenter::Current();
    if (!presenter)
        throw std::logic_error("DisplayAlert: no alert presenter installed");
    AlertRequest request{title, message, accept, cancel};
    const bool accepted = co_await presenter->ShowAlert(std::move(request));
    co_return accepted;
}

QCoro::Task<std::optional<QString>> Page::DisplayPromptAsync(QString title, QString message, QString accept,
                                                             QString cancel, QString placeholder,
                                                             int maxLength, Keyboard keyboard,
                                                             QString initialValue)
{
    auto* presenter = AlertPresenter::Current();
    if (!presenter)
        throw std::logic_error("DisplayPromptAsync: no alert presenter installed");
    PromptRequest request{title, message, accept, cancel, placeholder, maxLength, keyboard, initialValue};
    std::optional<QString> answer = co_await presenter->ShowPrompt(std::move(request));
    co_return answer;
}

void Page::SendAppearing()
{
    // Appearing and disappearing strictly alternate, so repeated calls are harmless. The flag
    // changes before the hook runs; a nested call from OnAppearing therefore returns here.
    if (appeared_)
        return;
    appeared_ = true;
    emit IsAppearedChanged();
    OnAppearing();
    emit Appearing();
}

void Page::SendDisappearing()
{
    if (!appeared_)
        return;
    appeared_ = false;
    emit IsAppearedChanged();
    OnDisappearing();
    emit Disappearing();
}

void Page::StartHandler(QCoro::Task<> handler)
{
    // Counted before the guard starts, because a handler that has already finished runs the
    // callback within this very call.
    ++runningHandlers_;
    QPointer<Page> self(this);
    handlerGuard(self, std::move(handler), [self] {
        // The last handler to end deletes a retired page. With two running, the first takes the
        // count from 2 to 1 and nothing happens; the second reaches 0 and the page goes. The
        // QPointer covers a page destroyed in the meantime.
        if (self && --self->runningHandlers_ == 0 && self->retired_)
            self->deleteLater();
    });
}

void Page::Retire()
{
    if (retired_)
        return;
    // Cleared before the owner check, since a page that its QObject parent keeps must pass
    // requireFree when it is shown again.
    parentPage_ = nullptr;
    // A page with a QObject parent belongs to that owner (the application keeps its shell this
    // way): it is only taken out, keeps the pages it holds and may be shown again.
    if (parent())
        return;
    retired_ = true;
    // Cut now rather than in the destructor, so that a page kept alive by a handler no longer
    // reacts to these signals.
    for (const auto& subscription : std::exchange(subscriptions_, {}))
        QObject::disconnect(subscription);
    // Held pages follow the same rules one by one: each waits for its own handlers, and one with a
    // QObject parent is only detached.
    for (Page* child : HeldPages())
        if (child)
            child->Retire();
    // Deferred, because the call may come from the page's own code and PopAsync still returns the
    // pointer. With handlers running, StartHandler's callback does this instead.
    if (runningHandlers_ == 0)
        deleteLater();
}

// For destructors of holders: deletes at once instead of through the event loop. A page with
// running handlers is only marked, and its last handler deletes it.
void Page::Release(Page* page)
{
    if (!page)
        return;
    page->parentPage_ = nullptr;
    if (page->parent())
        return;
    page->retired_ = true;
    if (page->runningHandlers_ == 0)
        delete page; // its own destructor releases what it holds
}

bool Page::SendBackButtonPressed()
{
    return OnBackButtonPressed();
}

// ---- NavigationPage -----------------------------------------------------------------------

NavigationPage::NavigationPage(Page* root, QObject* parent) : Page(parent)
{
    // Throws before the root is touched, so a refused page stays as it was.
    requireFree(root, "NavigationPage");
    root->SetParentPage(this);
    stack_.append(root);
    // Copied once; a later title change of the root does not carry over.
    SetTitle(root->Title());
}

NavigationPage::~NavigationPage()
{
    const QList<Page*> held = Stack();
    // Emptied before the pages go, so that code running during their destruction does not find
    // them in the stack.
    stack_.clear();
    for (Page* p : held)
        Release(p);
}

QList<Page*> NavigationPage::Stack() const
{
    QList<Page*> list;
    // An entry turns null when its page is deleted elsewhere, so this list can be shorter than
    // stack_.
    for (const auto& p : stack_)
        if (p)
            list << p.data();
    return list;
}

QVariantList NavigationPage::StackObjects() const
{
    QVariantList list;
    for (Page* p : Stack())
        list << QVariant::fromValue<QObject*>(p);
    return list;
}

void NavigationPage::SetBarBackgroundColor(const QColor& c)
{
    barBackground_ = c.isValid() ? c : QColor(Qt::transparent);
    emit BarBackgroundColorChanged();
}

void NavigationPage::SetBarTextColor(const QColor& c)
{
    barText_ = c;
    emit BarTextColorChanged();
}

QCoro::Task<> NavigationPage::PushAsync(Page* page)
{
    // Both checks come before the first change, so a refused push leaves the stack as it was.
    // Nothing here suspends: the page is on the stack when the call returns.
    requireFree(page, "PushAsync");
    requireNotAncestor(this, page, "PushAsync");
    page->SetParentPage(this);
    stack_.append(page);
    emit StackChanged();
    refresh();
    co_return;
}

QCoro::Task<Page*> NavigationPage::PopAsync()
{
    if (stack_.size() <= 1)
        throw std::logic_error("PopAsync: only the root page is on the navigation stack");
    // Off the stack before the signal and the refresh, so both see the new top; retired last, so
    // the page is still intact while they run.
    Page* top = stack_.takeLast();
    emit StackChanged();
    refresh();
    top->Retire();
    co_return top;
}

QCoro::Task<> NavigationPage::PopToRootAsync()
{
    if (stack_.size() <= 1)
        co_return;
    QList<Page*> dropped;
    // With A, B, C on the stack this takes C, then B, and keeps A. Listeners get one signal for
    // the whole change.
    while (stack_.size() > 1)
        dropped << stack_.takeLast();
    emit StackChanged();
    refresh();
    for (Page* p : dropped)
        if (p)
            p->Retire();
}

Page* NavigationPage::VisibleLeaf()
{
    // Descends through nested holders to the page at the end; a holder without a current page
    // answers for itself.
    return CurrentPage() ? CurrentPage()->VisibleLeaf() : this;
}

QList<Page*> NavigationPage::VisibleChildren()
{
    if (Page* p = CurrentPage())
        return {p};
    return {};
}

bool NavigationPage::SendBackButtonPressed()
{
    if (Page* p = CurrentPage(); p && p->SendBackButtonPressed())
        return true;
    if (stack_.size() > 1) {
        // This function cannot await, so the pop runs as a handler of this page. The page is
        // passed as a parameter because the coroutine keeps its parameters, while a capture would
        // die with the temporary lambda.
        StartHandler([](NavigationPage* self) -> QCoro::Task<> { co_await self->PopAsync(); }(this));
        return true;
    }
    return OnBackButtonPressed();
}

void NavigationPage::GoBack()
{
    // The bar's back button behaves as the back key on the current page.
    ReportErrors("OnBackButtonPressed", [this] { SendBackButtonPressed(); });
}

// ---- FlyoutPage ---------------------------------------------------------------------------

FlyoutPage::FlyoutPage(QObject* parent) : Page(parent) {}

FlyoutPage::~FlyoutPage()
{
    Page* flyout = flyout_;
    Page* detail = detail_;
    // Both slots are cleared first, so neither still names a page while it is being destroyed.
    flyout_ = nullptr;
    detail_ = nullptr;
    Release(flyout);
    Release(detail);
}

bool FlyoutPage::replace(QPointer<Page>& slot, Page* page, const char* operation)
{
    // Setting the same page again is no change and must not reach requireFree, which would refuse
    // it as already held. This also lets null pass for an empty slot; a filled slot cannot be
    // emptied, as null then throws.
    if (page == slot)
        return false;
    requireFree(page, operation);
    requireNotAncestor(this, page, operation);
    Page* old = slot;
    page->SetParentPage(this);
    slot = page;
    if (old)
        old->SetParentPage(nullptr); // leaves the window with the refresh below
    return true;
}

void FlyoutPage::SetFlyout(Page* page)
{
    // Read before replace() overwrites the slot. The old page is retired only after the signal and
    // the refresh.
    Page* old = flyout_;
    if (!replace(flyout_, page, "Flyout"))
        return;
    emit FlyoutChanged();
    refresh();
    if (old)
        old->Retire();
}

void FlyoutPage::SetDetail(Page* page)
{
    Page* old = detail_;
    if (!replace(detail_, page, "Detail"))
        return;
    emit DetailChanged();
    refresh();
    if (old)
        old->Retire();
}

void FlyoutPage::SetIsPresented(bool v)
{
    if (presented_ == v)
        return;
    presented_ = v;
    emit IsPresentedChanged();
}

Page* FlyoutPage::VisibleLeaf()
{
    // The menu is not considered, even while it is presented: the leaf comes from the detail.
    return detail_ ? detail_->VisibleLeaf() : this;
}

QList<Page*> FlyoutPage::VisibleChildren()
{
    // Lists the menu whether or not it is presented.
    QList<Page*> list;
    if (flyout_)
        list << flyout_.data();
    if (detail_)
        list << detail_.data();
    return list;
}

bool FlyoutPage::SendBackButtonPressed()
{
    // One press does one thing: closing the menu uses it up, and the detail gets the next. This
    // page's own hook runs only if the detail did not handle the press.
    if (presented_) {
        SetIsPresented(false);
        return true;
    }
    if (detail_ && detail_->SendBackButtonPressed())
        return true;
    return OnBackButtonPressed();
}

} // namespace Velmora::Kit
