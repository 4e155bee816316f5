/*
 * Keeps one AppResourcesTexts per application object and ties the user-interface language change
 * to CultureChanged. The application object owns it, so the QPointer turns null when that object
 * deletes it, and the next Instance call builds a new one.
 */
#include "AppResourcesTexts.h"

#include "kit/CultureInfo.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QPointer>

namespace Velmora::Resources {
namespace {
QPointer<AppResourcesTexts> instance;
}

AppResourcesTexts::AppResourcesTexts() : QObject(QCoreApplication::instance())
{
    connect(Kit::CultureInfo::Instance(), &Kit::CultureInfo::CurrentUICultureChanged, this,
            &AppResourcesTexts::CultureChanged);
}

AppResourcesTexts* AppResourcesTexts::Instance()
{
    if (!instance)
        instance = new AppResourcesTexts();
    return instance;
}

AppResourcesTexts* AppResourcesTexts::create(QQmlEngine*, QJSEngine*)
{
    AppResourcesTexts* texts = Instance();
    // Keeps the QML engine from deleting an object that the application owns and that C++ callers
    // share through Instance.
    QJSEngine::setObjectOwnership(texts, QJSEngine::CppOwnership);
    return texts;
}

} // namespace Velmora::Resources
