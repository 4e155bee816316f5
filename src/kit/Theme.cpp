/*
 * Shares one Theme object between C++ and QML, made on first use, and relays theme changes through
 * its signal.
 */
#include "Theme.h"
#include "Application.h"

#include <QCoreApplication>
#include <QJSEngine>

namespace Velmora::Kit {
namespace {
// Becomes null by itself when the application object deletes its child.
QPointer<Theme> instance;
}

Theme* Theme::Instance()
{
    if (!instance)
        instance = new Theme(QCoreApplication::instance());
    return instance;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*)
{
    Theme* t = Instance();
    QJSEngine::setObjectOwnership(t, QJSEngine::CppOwnership);
    return t;
}

bool Theme::IsDark()
{
    const Application* app = Application::Current();
    return app && app->RequestedTheme() == AppTheme::Dark;
}

void Theme::NotifyChanged()
{
    if (instance)
        emit instance->Changed();
}

} // namespace Velmora::Kit
