#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace Velmora::Kit {

// The theme the layouts draw in (QML singleton Theme of Velmora.Kit): the current
// application's RequestedTheme (the user's choice, else the desktop's), light without one.
// Style.qml picks its light or dark colours by IsDark.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool IsDark READ IsDark NOTIFY Changed)
public:
    static Theme* Instance();
    static Theme* create(QQmlEngine*, QJSEngine*);
    static bool IsDark();
    // The application or its theme changed.
    static void NotifyChanged();

signals:
    void Changed();

private:
    // Private, so that QML takes the one instance (create) instead of making its own.
    explicit Theme(QObject* parent) : QObject(parent) {}
};

} // namespace Velmora::Kit
