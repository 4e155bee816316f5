/*
 * Fills a list with fixed menu rows and turns a chosen row into a page pushed on the navigation
 * stack. A selection goes through OnItemSelected to HandleRow, which picks a PageType by the row's
 * index, and Push then makes the page and hands it over. Rows that work on sensors first pass
 * RequireSensor, which reads the shared UserDataModel. When a choice has been dealt with, the
 * selection is cleared so that the next one raises an event again.
 */
#include "AppSettingPage.h"
#include "AccountSettingPage.h"
#include "App.h"
#include "ChangeThresholdPage.h"
#include "OpenSourceLicense.h"
#include "PageHelpers.h"
#include "SaveCsvPage.h"
#include "SensorListPage.h"

#include "kit/Essentials.h"
#include "kit/PageTypes.h"
#include "services/UserDataModel.h"
#include "texts/AppResources.h"

#include <memory>

namespace Velmora {

using Resources::AppResources;

// The two visibility flags read the members, not the parameters, which have been moved from by
// then. This works because the class declares the titles and the description before the flags, so
// they are initialised first; keep that order.
AppSettingMenuItem::AppSettingMenuItem(QString _areaTitle, QString _cellTitle, QString _cellDescription,
                                       QColor _backColor, QObject* parent)
    : QObject(parent), areaTitle_(std::move(_areaTitle)), cellTitle_(std::move(_cellTitle)),
      cellDescription_(std::move(_cellDescription)), areaTitleIsVisible_(!areaTitle_.isEmpty()),
      cellDescriptionIsVisible_(!cellDescription_.isEmpty()), backColor_(_backColor)
{}

void AppSettingMenuItem::setBackColor(const QColor& c)
{
    if (c == backColor_)
        return;
    backColor_ = c;
    emit backColorChanged();
}

AppSettingPage::AppSettingPage(QObject* parent) : Kit::ContentPage(parent)
{
    ShowBarTitle(this, PageTitle_, AppResources::STR_SETTING(), QMarginsF(-70, 0, 0, 0));

    // Looks a text up by its resource key in the current culture. It runs while the page is built,
    // so the rows keep the language of that moment.
    const auto text = [](const char* key) {
        return AppResources::ResourceManager().GetString(QString::fromLatin1(key), AppResources::Culture);
    };
    // Color.Default: the row takes the list's own background.
    const QColor none(Qt::transparent);
    const QString noArea = QString("");
    // The position in this list is the index that HandleRow switches on, so the order must match
    // APP_MENU_INDEX: a row inserted here shifts the meaning of those after it unless the enum
    // changes too. The rows are children of the page.
    appSettingListData = {
        new MenuItems(noArea, text("STR_SAVE_CSV"), text("STR_SAVE_CSV_DESCRIPTION"), none, this),
        new MenuItems(noArea, text("STR_CHANGE_SENSOR_NAME_TITLE"), text("STR_CHANGE_SENSOR_NAME"), none,
                      this),
        new MenuItems(noArea, text("STR_THRESHOLD_TITLE"), text("STR_THRESHOLD_DESCRIPTION"), none, this),
        new MenuItems(noArea, text("STR_FIRMWARE_UPDATE"), text("STR_FIRMWARE_UPDATE_DESCRIPTION"), none,
                      this),
        new MenuItems(noArea, text("STR_INITIALIZE_SENSOR"), text("STR_INITIALIZE_SENSOR_DESCRIPTION"), none,
                      this),
        new MenuItems(noArea, text("STR_ACCOUNT_SETTINGS"), text("STR_ACCOUNT_SETTINGS_DESCRIPTION"), none,
                      this),
        new MenuItems(noArea, text("STR_APP_VERSION"), Kit::AppInfo::VersionString(), QColor(Qt::white),
                      this),
        new MenuItems(noArea, text("STR_APP_LICENSES"), QString(""), none, this),
    };
    appSettingList_.SetItemsSource(appSettingListData);
    connect(&appSettingList_, &Kit::ListView::ItemSelected, this,
            [this](QObject* item, int index) { StartHandler(OnItemSelected(item, index)); });
}

AppSettingPage::~AppSettingPage()
{
    // Detaches the list while the rows still exist. As children of the page they are deleted
    // later, in the QObject destructor, after the list member itself has gone.
    appSettingList_.SetItemsSource(nullptr);
}

QUrl AppSettingPage::Layout() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/pages/AppSettingPage.qml"));
}

PageType AppSettingPage::CsvTarget()
{
    return PageType::Of<SaveCsvPage>();
}

PageType AppSettingPage::SensorListTarget(CS::SELECT_ACTION action)
{
    // The action is captured by value because the factory runs later, when Push calls
    // CreateInstance.
    return {QStringLiteral("SensorListPage"),
            [action]() -> Kit::Page* { return new SensorListPage(action); }};
}

PageType AppSettingPage::ThresholdTarget()
{
    return PageType::Of<ChangeThresholdPage>();
}

PageType AppSettingPage::AccountTarget()
{
    return PageType::Of<AccountSettingPage>();
}

PageType AppSettingPage::LicenseTarget()
{
    return PageType::Of<OpenSourceLicense>();
}

bool AppSettingPage::OnBackButtonPressed()
{
    if (App* app = App::Current())
        app->PopRoot();
    // True marks the key as handled, even when there is no App to return to its root.
    return true;
}

QCoro::Task<> AppSettingPage::OnItemSelected(QObject* selectedItem, int selectedItemIndex)
{
    // The event of the cleared selection.
    if (!selectedItem)
        co_return;
    // Failures stop here so that the selection below is still cleared; otherwise the row would
    // stay selected after an error.
    try {
        co_await HandleRow(selectedItemIndex);
    } catch (const std::exception& e) {
        App::DebugLog(QStringLiteral("AppSettingPage/row%1=").arg(selectedItemIndex) +
                      QString::fromUtf8(e.what()));
    }
    // The same row can be chosen again.
    appSettingList_.Select(-1);
}

QCoro::Task<> AppSettingPage::HandleRow(int index)
{
    auto& model = CS::UserDataModel::Instance();
    // The sensor rows need a sensor; without one they show why instead.
    if (index >= APP_MENU_SENSOR_CSV && index <= APP_MENU_SENSOR_DELETE) {
        // The range test relies on the enum values being contiguous: 0 to 4 covers export,
        // renaming, thresholds, firmware update and deletion, while account, version and licences
        // (5 to 7) work without a sensor.
        const bool hasSensor = co_await RequireSensor();
        if (!hasSensor)
            co_return;
    }
    PageType target;
    switch (index) {
    case APP_MENU_SENSOR_CSV:
        target = CsvTarget();
        break;
    case APP_MENU_SENSOR_CHANGE_NAME:
        // The flag lives in the shared model and outlasts this page, so each route to the sensor
        // list sets it anew instead of inheriting the value of an earlier choice.
        model.SetFwupPage(false);
        target = SensorListTarget(CS::SELECT_ACTION::ACTION_CHANGE_NAME);
        break;
    case APP_MENU_CHANGE_THRESHOLD:
        target = ThresholdTarget();
        break;
    case APP_MENU_FW_UPDATE:
        try {
            // Awaited before the list page is made, so the versions are requested first; a failure
            // is logged and the list opens anyway.
            co_await model.GetFwVersion();
        } catch (const std::exception& e) {
            // The list shows the versions it has; the user can still choose a sensor.
            App::DebugLog(QStringLiteral("AppSettingPage/GetFwVersion=") + QString::fromUtf8(e.what()));
        }
        model.SetFwupPage(true);
        target = SensorListTarget(CS::SELECT_ACTION::ACTION_FW_UPDATE);
        break;
    case APP_MENU_SENSOR_DELETE:
        model.SetFwupPage(false);
        target = SensorListTarget(CS::SELECT_ACTION::ACTION_DELETE_SENSOR);
        break;
    case APP_MENU_USER_SETTINGS:
        target = AccountTarget();
        break;
    case APP_MENU_LICENSE:
        target = LicenseTarget();
        break;
    default: // the version row and anything else: nothing
        co_return;
    }
    co_await Push(target);
}

QCoro::Task<bool> AppSettingPage::RequireSensor()
{
    if (!CS::UserDataModel::Instance().Sensors().isEmpty())
        co_return true;
    const QString message = AppResources::STR_NO_SENSOR();
    co_await ShowErrorAlert(this, message);
    co_return false;
}

QCoro::Task<> AppSettingPage::Push(PageType type)
{
    // The unique_ptr owns the page until the push has completed. If PushAsync throws, the page is
    // destroyed on the way out and OnItemSelected logs the error.
    std::unique_ptr<Kit::Page> page(type.CreateInstance());
    if (!page) {
        App::DebugLog(QStringLiteral("AppSettingPage/notAvailable=") + type.Name);
        co_return;
    }
    Kit::Page* shown = page.get();
    co_await Navigation().PushAsync(shown);
    page.release(); // the navigation stack has it now
}

VELMORA_PAGE_TYPE(AppSettingPage)

} // namespace Velmora
