#pragma once
#include <QLocale>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace Velmora::Kit {

// The user-interface culture of the moment: the desktop's language, unless the application (or
// a test) set one. Texts and number formats follow it; CurrentUICultureChanged tells the layouts
// (QML singleton CultureInfo of Velmora.Kit) to read their texts again.
class CultureInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The culture's name, for example "ja_JP" (Qt.locale(CultureInfo.Name) in a layout).
    Q_PROPERTY(QString Name READ Name NOTIFY CurrentUICultureChanged)
public:
    static CultureInfo* Instance();
    static CultureInfo* create(QQmlEngine*, QJSEngine*);
    static QLocale CurrentUICulture() { return QLocale(); }
    // Makes `culture` the culture of the process (QLocale's default) and tells every listener.
    static void SetCurrentUICulture(const QLocale& culture);
    static QString Name() { return QLocale().name(); }

signals:
    void CurrentUICultureChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Private, so that QML takes the one instance (create) instead of making its own.
    explicit CultureInfo(QObject* parent) : QObject(parent) {}
};

} // namespace Velmora::Kit
