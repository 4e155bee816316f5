/*
 * Fills the page that explains the WPS connection and connects its buttons to two coroutines. Each
 * tap goes through StartHandler, since a signal handler is a plain function and cannot await a
 * task itself. Searching pushes a MacAddressPage in CONNECT_BY_WPS_MODE as a further modal page,
 * and going back pops one modal page.
 */
#include "WpsDescriptionPage.h"
#include "MacAddressPage.h"
#include "PageHelpers.h"

#include "kit/PageTypes.h"
#include "texts/AppResources.h"

namespace Velmora {

using Resources::AppResources;

VELMORA_PAGE_TYPE(WpsDescriptionPage)

WpsDescriptionPage::WpsDescriptionPage(QObject* parent) : Kit::ContentPage(parent)
{
    ShowBarTitle(this, PageTitle_, AppResources::STR_WPS_CONNECT(), QMarginsF(-70, 0, 0, 0));
    BackButton_.SetText(AppResources::STR_BACK_BUTTON());
    SearchButton_.SetText(AppResources::STR_BUTTON_SEARCH_FOR_SENSORS());
    for (Kit::Button* button : {&BackButton_, &SearchButton_}) {
        button->SetTextColor(Qt::white);
        button->SetBackgroundColor(QColor(70, 130, 180));
    }
    connect(&BackButton_, &Kit::Button::Clicked, this, [this] { StartHandler(BackButton_Clicked()); });
    connect(&SearchButton_, &Kit::Button::Clicked, this, [this] { StartHandler(OnWpsButtonClicked()); });
}

QUrl WpsDescriptionPage::Layout() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/pages/WpsDescriptionPage.qml"));
}

QCoro::Task<> WpsDescriptionPage::OnWpsButtonClicked()
{
    // The page is made without a parent and handed over with the push; nothing here touches it
    // afterwards.
    auto* page = new MacAddressPage(CS::QUELM::CONNECTION_MODE::CONNECT_BY_WPS_MODE);
    co_await Navigation().PushModalAsync(page);
}

QCoro::Task<> WpsDescriptionPage::BackButton_Clicked()
{
    co_await Navigation().PopModalAsync();
}

} // namespace Velmora
