#include "SensorDataPage.h"

#include "texts/AppResources.h"

namespace Velmora {

SensorDataPage::SensorDataPage(QObject* parent) : Kit::ContentPage(parent)
{
    PageTitle_.SetText(Resources::AppResources::STR_SENSOR());
    PageTitle_.SetTextColor(Qt::white);
    PageTitle_.SetFontSize(QStringLiteral("Medium"));
    PageTitle_.SetIsBold(true);
    SetTitleView(&PageTitle_);
}

} // namespace Velmora
