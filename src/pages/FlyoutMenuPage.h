#pragma once
#include "kit/Elements.h"
#include "kit/Page.h"
#include "services/UserDataModel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace Velmora {

// A page type that the shell creates pages of, each time anew and without arguments. A type whose
// page is not part of the application yet has a name and no way to make one.
struct PageType {
    QString Name;
    std::function<Kit::Page*()> Create;

    template <class T>
    static PageType Of()
    {
        return {ShortName(T::staticMetaObject.className()), []() -> Kit::Page* { return new T(); }};
    }
    static PageType NotYetBuilt(const QString& name) { return {name, {}}; }
    // A new page of the type; null for a type without one.
    Kit::Page* CreateInstance() const { return Create ? Create() : nullptr; }
    bool operator==(const PageType& other) const { return Name == other.Name; }
    static QString ShortName(const char* className);
};

// One row of the flyout menu.
class FlyoutPageItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("rows are made by the flyout menu")
    Q_PROPERTY(QString Title READ Title CONSTANT)
    Q_PROPERTY(QString IconSource READ IconSource CONSTANT)
    Q_PROPERTY(QString SensorId READ SensorId CONSTANT)
public:
    FlyoutPageItem(QString title, QString iconSource, PageType targetType, QString sensorId,
                   QObject* parent = nullptr);
    QString Title() const { return title_; }
    QString IconSource() const { return iconSource_; }
    const PageType& TargetType() const { return targetType_; }
    QString SensorId() const { return sensorId_; }

private:
    QString title_;
    QString iconSource_;
    PageType targetType_;
    QString sensorId_;
};

// The flyout of the shell: the menu of two or three rows (sensors, add sensor, settings).
class FlyoutMenuPage : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::ListView* listView READ ListView CONSTANT)
public:
    explicit FlyoutMenuPage(QObject* parent = nullptr);
    ~FlyoutMenuPage() override;
    QUrl Layout() const override;
    // The layout file, also for loading it ahead (App::StartLayouts).
    static QUrl LayoutUrl();

    Kit::ListView* ListView() { return &listView_; }
    QList<FlyoutPageItem*> FlyoutPageItems() const { return _flyoutPageItems; }
    // Takes the rows (owned from then on); no page calls it.
    void SetFlyoutPageItems(QList<FlyoutPageItem*> items);
    const CS::SensorDictionary& Sensors() const { return CS::UserDataModel::Instance().Sensors(); }

    // Builds the rows again from the sensor list and hands them to the list view.
    void ReloadFlyoutPage();

    // The rows' targets.
    static PageType SensorRowTarget();
    static PageType AddSensorRowTarget();
    static PageType SettingRowTarget();

signals:
    void PropertyChanged(const QString& propertyName);

private:
    void replaceRows(QList<FlyoutPageItem*> rows);
    QList<FlyoutPageItem*> _flyoutPageItems;
    Kit::ListView listView_{QStringLiteral("listView")};
};

} // namespace Velmora
