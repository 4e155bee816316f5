/*
 * Gives C++ and QML one shared object that announces changes of QLocale's default. It stores no
 * culture itself.
 */
#include "CultureInfo.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJSEngine>
#include <QPointer>

namespace Velmora::Kit {
namespace {
QPointer<CultureInfo> instance;
}

CultureInfo* CultureInfo::Instance()
{
    // The application owns the object and may delete it; the QPointer then reads null and a new
    // one is built.
    if (!instance) {
        instance = new CultureInfo(QCoreApplication::instance());
        // The desktop's language changing under a running application.
        if (auto* app = QCoreApplication::instance())
            app->installEventFilter(instance);
    }
    return instance;
}

CultureInfo* CultureInfo::create(QQmlEngine*, QJSEngine*)
{
    CultureInfo* c = Instance();
    // Without this the QML engine would own, and could delete, the shared object.
    QJSEngine::setObjectOwnership(c, QJSEngine::CppOwnership);
    return c;
}

void CultureInfo::SetCurrentUICulture(const QLocale& culture)
{
    QLocale::setDefault(culture);
    // Sent after setDefault, so listeners read the new culture.
    emit Instance()->CurrentUICultureChanged();
}

bool CultureInfo::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application sees the events of other objects too.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange)
        emit CurrentUICultureChanged();
    return QObject::eventFilter(watched, event);
}

} // namespace Velmora::Kit
