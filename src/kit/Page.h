#pragma once
#include "Alerts.h"
#include "Elements.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace Velmora::Kit {

class Page;
class NavigationPage;
class View;

// A page's view of navigation: its enclosing navigation page's stack and the application's modal
// stack. Bad requests (no navigation page, an empty stack, a page already shown) fail with
// std::logic_error.
class Navigation {
public:
    explicit Navigation(Page* owner) : owner_(owner) {}
    QCoro::Task<> PushAsync(Page* page);
    QCoro::Task<Page*> PopAsync();
    QCoro::Task<> PopToRootAsync();
    QCoro::Task<> PushModalAsync(Page* page);
    QCoro::Task<Page*> PopModalAsync();
    QList<Page*> NavigationStack() const;
    QList<Page*> ModalStack() const;

private:
    NavigationPage* navigationPage() const;
    Page* owner_;
};

// A page of the kit. In QML a page is a type of its library's module (Velmora.Pages for the
// application's pages: QML_ELEMENT plus QML_UNCREATABLE); its layout declares
// `required property <PageType> page`, so the layout checker knows every element it touches.
// Derived pages name their base in full (public Velmora::Kit::ContentPage) and give element
// properties their full element type (Velmora::Kit::Label*), or the checker cannot follow them.
class Page : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KitPage)
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(QString Kind READ Kind CONSTANT)
    Q_PROPERTY(QUrl Layout READ Layout CONSTANT)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle NOTIFY TitleChanged)
    Q_PROPERTY(Velmora::Kit::View* TitleView READ TitleViewElement NOTIFY TitleViewChanged)
    Q_PROPERTY(
        QObject* BindingContext READ BindingContext WRITE SetBindingContext NOTIFY BindingContextChanged)
    Q_PROPERTY(
        QColor BackgroundColor READ BackgroundColor WRITE SetBackgroundColor NOTIFY BackgroundColorChanged)
    Q_PROPERTY(
        QString IconImageSource READ IconImageSource WRITE SetIconImageSource NOTIFY IconImageSourceChanged)
    Q_PROPERTY(QVariantList Padding READ Padding NOTIFY PaddingChanged)
    Q_PROPERTY(
        bool HasNavigationBar READ HasNavigationBar WRITE SetHasNavigationBar NOTIFY HasNavigationBarChanged)
    Q_PROPERTY(bool HasBackButton READ HasBackButton WRITE SetHasBackButton NOTIFY HasBackButtonChanged)
    Q_PROPERTY(bool IsAppeared READ IsAppeared NOTIFY IsAppearedChanged)
public:
    explicit Page(QObject* parent = nullptr);
    ~Page() override;

    virtual QString Kind() const { return QStringLiteral("content"); }
    // The page's QML layout; empty for pages without one.
    virtual QUrl Layout() const { return {}; }

    QString Title() const { return title_; }
    void SetTitle(const QString& t);
    QObject* TitleView() const;
    View* TitleViewElement() const { return titleView_; }
    void SetTitleView(View* view); // NavigationPage.TitleView; not owned
    QObject* BindingContext() const { return bindingContext_; }
    void SetBindingContext(QObject* context);
    QColor BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(const QColor& c);
    QString IconImageSource() const { return icon_; }
    void SetIconImageSource(const QString& s);
    QVariantList Padding() const { return padding_; }
    void SetPadding(qreal left, qreal top, qreal right, qreal bottom);
    bool HasNavigationBar() const { return hasNavigationBar_; }
    void SetHasNavigationBar(bool v);
    bool HasBackButton() const { return hasBackButton_; }
    void SetHasBackButton(bool v);
    bool IsAppeared() const { return appeared_; }

    Velmora::Kit::Navigation& Navigation() { return navigation_; }
    // The page that holds this one (navigation or flyout page), null at the top.
    Page* ParentPage() const { return parentPage_; }

    QCoro::Task<> DisplayAlert(QString title, QString message, QString cancel);
    QCoro::Task<bool> DisplayAlert(QString title, QString message, QString accept, QString cancel);
    QCoro::Task<std::optional<QString>>
    DisplayPromptAsync(QString title, QString message, QString accept = QStringLiteral("OK"),
                       QString cancel = QStringLiteral("Cancel"), QString placeholder = {},
                       int maxLength = -1, Keyboard keyboard = Keyboard::Default, QString initialValue = {});

    // Kit internals: appearance follows what the window shows; each is sent once per change.
    void SendAppearing();
    void SendDisappearing();
    // The page shown innermost (the current page of a navigation page, the detail of a flyout).
    virtual Page* VisibleLeaf() { return this; }
    void SetParentPage(Page* parent) { parentPage_ = parent; }
    // Starts an event handler coroutine of this page. A page dropped from the window stays alive
    // until its running handlers have finished; a handler's uncaught error is reported, not lost.
    void StartHandler(QCoro::Task<> handler);
    int RunningHandlers() const { return runningHandlers_; }
    // Kit internals: the page left every stack; it is deleted once no handler of it runs. A page
    // with a QObject parent is owned there: it is only detached and can be shown again.
    void Retire();
    bool IsRetired() const { return retired_; }
    // Kit internals: the holder of `page` (a navigation or flyout page, the application) goes
    // away, and the page with it, unless a QObject parent owns it (then it is only detached) or
    // one of its handlers still runs (then it goes when the last one ends).
    static void Release(Page* page);

    // The kit's routing of the back button (Escape, the bar's back button): the visible page's
    // OnBackButtonPressed first, then the defaults of the pages holding it.
    virtual bool SendBackButtonPressed();

    // Subscribes a handler of this page to a platform event (a signal of a long-lived object, such
    // as Connectivity::ConnectivityChanged). The subscription ends with the page: the handler is
    // not called once the page has left every stack (also while its running handlers keep it
    // alive), nor after its deletion.
    template <class Sender, class Signal, class Handler>
    void Subscribe(const Sender* sender, Signal signal, Handler handler)
    {
        if (!retired_)
            subscriptions_.append(QObject::connect(sender, signal, this, std::move(handler)));
    }

signals:
    void TitleChanged();
    void TitleViewChanged();
    void BindingContextChanged();
    void BackgroundColorChanged();
    void IconImageSourceChanged();
    void PaddingChanged();
    void HasNavigationBarChanged();
    void HasBackButtonChanged();
    void IsAppearedChanged();
    void Appearing();
    void Disappearing();

protected:
    friend class Application;
    virtual void OnAppearing() {}
    virtual void OnDisappearing() {}
    // True: handled here. False: the kit does its default (pop, close the flyout, pop the modal).
    virtual bool OnBackButtonPressed() { return false; }
    virtual QList<Page*> VisibleChildren() { return {}; }
    // Every page this one holds, shown or not (a navigation page's whole stack).
    virtual QList<Page*> HeldPages() { return VisibleChildren(); }

private:
    QString title_;
    QPointer<View> titleView_;
    QPointer<QObject> bindingContext_;
    QColor backgroundColor_{Qt::transparent};
    QString icon_;
    QVariantList padding_{0, 0, 0, 0};
    bool hasNavigationBar_ = true;
    bool hasBackButton_ = true;
    bool appeared_ = false;
    Page* parentPage_ = nullptr;
    int runningHandlers_ = 0;
    bool retired_ = false;
    QList<QMetaObject::Connection> subscriptions_;
    Velmora::Kit::Navigation navigation_;
};

class ContentPage : public Velmora::Kit::Page {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
public:
    using Page::Page;
};

class NavigationPage : public Velmora::Kit::Page {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Page* CurrentPage READ CurrentPage NOTIFY StackChanged)
    Q_PROPERTY(QVariantList Stack READ StackObjects NOTIFY StackChanged)
    Q_PROPERTY(int Depth READ Depth NOTIFY StackChanged)
    Q_PROPERTY(QColor BarBackgroundColor READ BarBackgroundColor WRITE SetBarBackgroundColor NOTIFY
                   BarBackgroundColorChanged)
    Q_PROPERTY(QColor BarTextColor READ BarTextColor WRITE SetBarTextColor NOTIFY BarTextColorChanged)
public:
    explicit NavigationPage(Page* root, QObject* parent = nullptr);
    ~NavigationPage() override;
    QString Kind() const override { return QStringLiteral("navigation"); }

    Page* RootPage() const { return stack_.isEmpty() ? nullptr : stack_.first(); }
    Page* CurrentPage() const { return stack_.isEmpty() ? nullptr : stack_.last(); }
    QList<Page*> Stack() const;
    int Depth() const { return static_cast<int>(stack_.size()); }
    QColor BarBackgroundColor() const { return barBackground_; }
    void SetBarBackgroundColor(const QColor& c);
    QColor BarTextColor() const { return barText_; }
    void SetBarTextColor(const QColor& c);

    QCoro::Task<> PushAsync(Page* page);
    QCoro::Task<Page*> PopAsync();
    QCoro::Task<> PopToRootAsync();

    Page* VisibleLeaf() override;
    bool SendBackButtonPressed() override;
    // The shell's back button.
    Q_INVOKABLE void GoBack();

signals:
    void StackChanged();
    void BarBackgroundColorChanged();
    void BarTextColorChanged();

protected:
    QList<Page*> VisibleChildren() override;
    QList<Page*> HeldPages() override { return Stack(); }

private:
    QVariantList StackObjects() const;
    QList<QPointer<Page>> stack_;
    QColor barBackground_{Qt::transparent};
    QColor barText_{Qt::white};
};

class FlyoutPage : public Velmora::Kit::Page {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Page* Flyout READ Flyout NOTIFY FlyoutChanged)
    Q_PROPERTY(Velmora::Kit::Page* Detail READ Detail NOTIFY DetailChanged)
    Q_PROPERTY(bool IsPresented READ IsPresented WRITE SetIsPresented NOTIFY IsPresentedChanged)
public:
    explicit FlyoutPage(QObject* parent = nullptr);
    ~FlyoutPage() override;
    QString Kind() const override { return QStringLiteral("flyout"); }

    Page* Flyout() const { return flyout_; }
    void SetFlyout(Page* page);
    Page* Detail() const { return detail_; }
    // Replaces the detail; the old detail and its whole stack are dropped.
    void SetDetail(Page* page);
    bool IsPresented() const { return presented_; }
    void SetIsPresented(bool v);

    Page* VisibleLeaf() override;
    bool SendBackButtonPressed() override;

signals:
    void FlyoutChanged();
    void DetailChanged();
    void IsPresentedChanged();

protected:
    QList<Page*> VisibleChildren() override;

private:
    bool replace(QPointer<Page>& slot, Page* page, const char* operation);
    QPointer<Page> flyout_;
    QPointer<Page> detail_;
    bool presented_ = false;
};

} // namespace Velmora::Kit
