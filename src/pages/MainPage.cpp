/*
 * Fills the detail side of the shell: the stored sensors decide the first page, and a later menu
 * selection replaces it. Both routes end in showDetail, which gives the new page a navigation
 * stack of its own. The index of the last selection is kept so that PopRoot can hand it back to
 * the menu.
 */
#include "MainPage.h"
#include "AddSensorPage.h"
#include "SensorDataPage.h"

#include "services/UserDataModel.h"

namespace Velmora {

MainPage::MainPage(QObject* parent) : Kit::FlyoutPage(parent)
{
    SetTitle(QString(""));
    flyoutPage = new FlyoutMenuPage(this);
    SetFlyout(flyoutPage);
    connect(flyoutPage->ListView(), &Kit::ListView::ItemSelected, this, &MainPage::OnItemSelected);
    showRootDetail();
}

PageType MainPage::RootDetailType()
{
    return CS::UserDataModel::Instance().Sensors().isEmpty() ? PageType::Of<AddSensorPage>()
                                                             : PageType::Of<SensorDataPage>();
}

void MainPage::showRootDetail()
{
    showDetail(RootDetailType().CreateInstance());
}

void MainPage::showDetail(Kit::Page* root)
{
    // A target that yields no page leaves the current detail in place.
    if (!root)
        return;
    // The previous detail page goes with its whole stack.
    auto* detail = new Kit::NavigationPage(root);
    detail->SetBarBackgroundColor(DetailBarColor);
    SetDetail(detail);
}

void MainPage::OnItemSelected(QObject* selectedItem, int selectedItemIndex)
{
    // Kept before the cast, so a selection that is no menu item still updates the index and closes
    // the flyout.
    previousIndex = selectedItemIndex;
    if (auto* item = qobject_cast<FlyoutPageItem*>(selectedItem)) {
        // The overview shows the row's sensor: it is chosen before the page is made.
        if (item->TargetType() == FlyoutMenuPage::SensorRowTarget())
            CS::UserDataModel::Instance().SetCurrentSensorId(item->SensorId());
        showDetail(item->TargetType().CreateInstance());
    }
    SetIsPresented(false);
}

void MainPage::PopRoot()
{
    flyoutPage->ListView()->SetTabIndex(previousIndex);
    showRootDetail();
}

void MainPage::ReloadFlyoutPage()
{
    flyoutPage->ReloadFlyoutPage();
}

} // namespace Velmora
