/*
 * Builds the menu rows of the flyout and swaps them into the list view. ReloadFlyoutPage reads the
 * sensor list and makes the rows, each with the type of page it leads to, and replaceRows
 * exchanges them for the old ones. The constructor runs it once, so later changes to the sensor
 * list show up only after another call. The page owns its rows.
 */
#include "FlyoutMenuPage.h"
#include "AddSensorPage.h"
#include "AppSettingPage.h"
#include "SensorDataPage.h"

#include "kit/PageTypes.h"
#include "texts/AppResources.h"

namespace Velmora {

using Resources::AppResources;

QString PageType::ShortName(const char* className)
{
    // For "Velmora::SensorDataPage" the last colon is at index 8, so the text from 9 on,
    // "SensorDataPage", is left. Without a colon lastIndexOf gives -1 and the whole name is kept.
    const QString full = QString::fromLatin1(className);
    return full.mid(full.lastIndexOf(QLatin1Char(':')) + 1);
}

FlyoutPageItem::FlyoutPageItem(QString title, QString iconSource, PageType targetType, QString sensorId,
                               QObject* parent)
    : QObject(parent), title_(std::move(title)), iconSource_(std::move(iconSource)),
      targetType_(std::move(targetType)), sensorId_(std::move(sensorId))
{}

FlyoutMenuPage::FlyoutMenuPage(QObject* parent) : Kit::ContentPage(parent)
{
    SetTitle(QStringLiteral(" "));
    SetPadding(0, 40, 0, 0);
    SetBackgroundColor(QColor(67, 66, 93));
    SetIconImageSource(QStringLiteral("Assets/none.png"));
    SetHasNavigationBar(false);
    ReloadFlyoutPage();
}

FlyoutMenuPage::~FlyoutMenuPage()
{
    // The view lets go of the rows before they are deleted, so it never holds pointers to dead
    // objects.
    listView_.SetItemsSource(nullptr);
    qDeleteAll(_flyoutPageItems);
}

QUrl FlyoutMenuPage::Layout() const
{
    return LayoutUrl();
}

QUrl FlyoutMenuPage::LayoutUrl()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/pages/FlyoutMenuPage.qml"));
}

PageType FlyoutMenuPage::SensorRowTarget()
{
    return PageType::Of<SensorDataPage>();
}

PageType FlyoutMenuPage::AddSensorRowTarget()
{
    return PageType::Of<AddSensorPage>();
}

PageType FlyoutMenuPage::SettingRowTarget()
{
    return PageType::Of<AppSettingPage>();
}

void FlyoutMenuPage::SetFlyoutPageItems(QList<FlyoutPageItem*> items)
{
    // The items must not be among the rows shown now, because replaceRows schedules those for
    // deletion.
    for (FlyoutPageItem* item : items)
        item->setParent(this);
    replaceRows(std::move(items));
    emit PropertyChanged(QStringLiteral("FlyoutPageItems"));
}

void FlyoutMenuPage::ReloadFlyoutPage()
{
    const auto title = [](const char* key) {
        return AppResources::ResourceManager().GetString(QString::fromLatin1(key), AppResources::Culture);
    };
    QList<FlyoutPageItem*> rows;
    const CS::SensorSettingsList& sensors = CS::UserDataModel::Instance().SensorList();
    // However many sensors there are, they share one row, which carries the first one's id, or an
    // empty string if it has none.
    if (!sensors.isEmpty())
        rows << new FlyoutPageItem(title("STR_SENSOR"), QStringLiteral("Assets/icon_mono.png"),
                                   SensorRowTarget(), sensors.first()->sensorId.value_or(QString()), this);
    rows << new FlyoutPageItem(title("STR_ADD_SENSOR"), QStringLiteral("Assets/addsensor.png"),
                               AddSensorRowTarget(), QStringLiteral("STR_ADD_SENSOR"), this);
    rows << new FlyoutPageItem(title("STR_SETTING"), QStringLiteral("Assets/settingsgear.png"),
                               SettingRowTarget(), QStringLiteral("STR_SETTING"), this);
    replaceRows(std::move(rows));
}

void FlyoutMenuPage::replaceRows(QList<FlyoutPageItem*> rows)
{
    const QList<FlyoutPageItem*> old = std::exchange(_flyoutPageItems, std::move(rows));
    // The list view reads the rows again.
    listView_.SetItemsSource(nullptr);
    listView_.SetItemsSource(_flyoutPageItems);
    // Deleted only once control is back in the event loop, so code still running on an old row can
    // finish.
    for (FlyoutPageItem* item : old)
        item->deleteLater();
}

VELMORA_PAGE_TYPE(FlyoutMenuPage)

} // namespace Velmora
