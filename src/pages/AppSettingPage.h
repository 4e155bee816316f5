#pragma once
#include "FlyoutMenuPage.h"

#include "kit/Elements.h"
#include "kit/Page.h"
#include "services/QUELM.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// One row of the settings menu (AppSettingPage::MenuItems): an area title (never shown), the
// row's title and description, and its background colour.
class AppSettingMenuItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("rows are made by the settings menu")
    Q_PROPERTY(QString AreaTitle READ AreaTitle CONSTANT)
    Q_PROPERTY(QString CellTitle READ CellTitle CONSTANT)
    Q_PROPERTY(QString CellDescription READ CellDescription CONSTANT)
    Q_PROPERTY(bool AreaTitleIsVisible READ AreaTitleIsVisible CONSTANT)
    Q_PROPERTY(bool CellDescriptionIsVisible READ CellDescriptionIsVisible CONSTANT)
    Q_PROPERTY(QColor backColor READ backColor WRITE setBackColor NOTIFY backColorChanged)
public:
    AppSettingMenuItem(QString _areaTitle, QString _cellTitle, QString _cellDescription, QColor _backColor,
                       QObject* parent = nullptr);
    QString AreaTitle() const { return areaTitle_; }
    QString CellTitle() const { return cellTitle_; }
    QString CellDescription() const { return cellDescription_; }
    bool AreaTitleIsVisible() const { return areaTitleIsVisible_; }
    bool CellDescriptionIsVisible() const { return cellDescriptionIsVisible_; }
    QColor backColor() const { return backColor_; }
    void setBackColor(const QColor& c);

signals:
    void backColorChanged();

private:
    QString areaTitle_;
    QString cellTitle_;
    QString cellDescription_;
    bool areaTitleIsVisible_;
    bool cellDescriptionIsVisible_;
    QColor backColor_;
};

// The settings menu: eight rows that lead to the CSV export, renaming, thresholds, firmware
// update, deletion of a sensor, the account page and the licences, and that show the version.
// The pages it opens go on the shell's detail navigation stack.
class AppSettingPage : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Label* PageTitle READ PageTitle CONSTANT)
    Q_PROPERTY(Velmora::Kit::ListView* appSettingList READ appSettingList CONSTANT)
public:
    using MenuItems = AppSettingMenuItem;
    // The rows in list order; the row handler dispatches on the selected index.
    enum APP_MENU_INDEX {
        APP_MENU_SENSOR_CSV = 0,
        APP_MENU_SENSOR_CHANGE_NAME = 1,
        APP_MENU_CHANGE_THRESHOLD = 2,
        APP_MENU_FW_UPDATE = 3,
        APP_MENU_SENSOR_DELETE = 4,
        APP_MENU_USER_SETTINGS = 5,
        APP_MENU_APP_VERSION = 6,
        APP_MENU_LICENSE = 7,
    };

    explicit AppSettingPage(QObject* parent = nullptr);
    ~AppSettingPage() override;
    QUrl Layout() const override;

    Kit::Label* PageTitle() { return &PageTitle_; }
    Kit::ListView* appSettingList() { return &appSettingList_; }
    const QList<MenuItems*>& AppSettingListData() const { return appSettingListData; }

    // The row handler of the list's ItemSelected.
    QCoro::Task<> OnItemSelected(QObject* selectedItem, int selectedItemIndex);

    // The pages the rows open, each made anew on every choice.
    static PageType CsvTarget();
    static PageType SensorListTarget(CS::SELECT_ACTION action);
    static PageType ThresholdTarget();
    static PageType AccountTarget();
    static PageType LicenseTarget();

protected:
    // The back key sends the shell back to its root detail page.
    bool OnBackButtonPressed() override;

private:
    QCoro::Task<> HandleRow(int index);
    // True when there is a sensor; else the no-sensor alert, awaited.
    QCoro::Task<bool> RequireSensor();
    QCoro::Task<> Push(PageType type);

    QList<MenuItems*> appSettingListData;
    Kit::Label PageTitle_{QStringLiteral("PageTitle")};
    Kit::ListView appSettingList_{QStringLiteral("appSettingList")};
};

} // namespace Velmora
