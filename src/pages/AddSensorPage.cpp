#include "AddSensorPage.h"

#include "texts/AppResources.h"

namespace Velmora {

AddSensorPage::AddSensorPage(QObject* parent) : Kit::ContentPage(parent)
{
    PageTitle_.SetText(Resources::AppResources::STR_ADD_SENSOR());
    PageTitle_.SetTextColor(Qt::white);
    PageTitle_.SetFontSize(QStringLiteral("Medium"));
    PageTitle_.SetIsBold(true);
    PageTitle_.SetHorizontalTextAlignment(QStringLiteral("Center"));
    PageTitle_.SetMargin(-60, 0, 0, 0);
    SetTitleView(&PageTitle_);
}

} // namespace Velmora
