#pragma once
#include "FlyoutMenuPage.h"

#include "kit/Page.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// The flyout shell: the menu as its flyout and, as its detail, a navigation page holding the page
// of the chosen row (at first the overview, or the set-up start page for a user without sensors).
class MainPage : public Velmora::Kit::FlyoutPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
public:
    // The bar colour of every detail navigation page.
    static inline const QColor DetailBarColor{21, 19, 60, 255};

    explicit MainPage(QObject* parent = nullptr);

    // A fresh root detail page, chosen by the sensor count; the menu selection stays.
    void PopRoot();
    // Rebuilds the menu rows.
    void ReloadFlyoutPage();
    // The menu's selection handler.
    void OnItemSelected(QObject* selectedItem, int selectedItemIndex);

    FlyoutMenuPage* FlyoutMenu() const { return flyoutPage; }
    int PreviousIndex() const { return previousIndex; }

    // The root detail's type: the overview when there are sensors, else the set-up start page.
    static PageType RootDetailType();

private:
    void showRootDetail();
    void showDetail(Kit::Page* root);

    int previousIndex = 0;
    FlyoutMenuPage* flyoutPage = nullptr;
};

} // namespace Velmora
