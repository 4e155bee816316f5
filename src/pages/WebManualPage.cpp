#include "WebManualPage.h"
#include "App.h"
#include "PageHelpers.h"

#include "kit/Config.h"
#include "kit/PageTypes.h"
#include "texts/AppResources.h"

namespace Velmora {

using Resources::AppResources;

WebManualPage::WebManualPage(QObject* parent) : Kit::ContentPage(parent)
{
    ShowBarTitle(this, PageTitle_, AppResources::STR_WEB_MANUAL(), QMarginsF(-70, 0, 0, 0));
    manual_.SetSource(QUrl(Kit::Config::Get(QStringLiteral("WEB_MANUAL_URL"))));
}

QUrl WebManualPage::Layout() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/pages/WebManualPage.qml"));
}

bool WebManualPage::OnBackButtonPressed()
{
    // The shell the application keeps, at its root page (not a second shell beside it).
    if (App* app = App::Current())
        app->SetMainPage();
    return true;
}

// The layout check runs headless in a process not prepared for the web engine (it has no shared
// graphics context to draw with): its copy of the page keeps the web view hidden, so that no
// engine starts (the manual page's own test shows it in a window).
VELMORA_PAGE_TYPE_MADE_BY(WebManualPage, []() -> Kit::Page* {
    auto* page = new WebManualPage();
    page->manual()->SetIsVisible(false);
    return page;
})

} // namespace Velmora
