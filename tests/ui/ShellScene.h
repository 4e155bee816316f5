// A loaded application with its properties in a folder of its own and the shell window that shows
// it, for QML tests of pages and controls; with a few helpers such tests share.
#pragma once
#include "kit/Application.h"
#include "kit/CredentialStore.h"
#include "kit/Forms.h"
#include "kit/PropertyStore.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace UiTest {

inline QCoro::Task<> loadApp(Velmora::Kit::Application* app, bool* loaded)
{
    co_await Velmora::Kit::Forms::LoadApplication(app);
    *loaded = true;
}

// Forms::Init must have run. Show() opens the window active, so that keys reach it.
struct ShellScene {
    QTemporaryDir dir;
    Velmora::Kit::MemoryCredentialStore secrets;
    Velmora::Kit::Application app;
    Velmora::Kit::ShellWindow shellWindow;
    bool loaded = false;
    ShellScene()
    {
        app.SetStores(std::make_unique<Velmora::Kit::PropertyStore>(dir.filePath("p.conf")), &secrets);
        loadApp(&app, &loaded);
    }
    ~ShellScene() { app.SetMainPage(nullptr); }
    QQuickWindow* Show(int width = 800, int height = 600)
    {
        QQuickWindow* window = shellWindow.Window();
        window->resize(width, height);
        window->show();
        window->requestActivate();
        return window;
    }
};

// The first visible item (depth first) that `match` accepts.
inline QQuickItem* findWhere(QQuickItem* root, const std::function<bool(QQuickItem*)>& match)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (match(root))
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findWhere(child, match))
            return found;
    return nullptr;
}

// The visible item showing `text`, whatever its name.
inline QQuickItem* findShowing(QQuickItem* root, const QString& text)
{
    return findWhere(root, [&](QQuickItem* i) { return i->property("text").toString() == text; });
}

inline QPoint centreOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

inline bool near(QColor a, QColor b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) < tolerance && qAbs(a.green() - b.green()) < tolerance &&
           qAbs(a.blue() - b.blue()) < tolerance;
}

// Polishes and renders the window once (item geometry and text layout are up to date after it).
inline QImage render(QQuickWindow* window)
{
    return window->grabWindow();
}

} // namespace UiTest
