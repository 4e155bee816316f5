// Helpers of the QML tests: a loaded application with its window, finding items by objectName,
// real clicks, and a collector that fails a test on any QML warning.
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

// Warnings and errors of Qt (QML ones included) since the last Clear; messages matching one of
// the ignored patterns are let through (known noise of a library, named where it is ignored).
class Warnings {
public:
    static void Install()
    {
        previous() =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
                bool ignored = false;
                for (const QRegularExpression& re : ignoredPatterns())
                    ignored = ignored || re.match(msg).hasMatch();
                if (type != QtDebugMsg && type != QtInfoMsg && !ignored)
                    collected() << msg;
                if (previous())
                    previous()(type, ctx, msg);
            });
    }
    static void Ignore(const QString& pattern) { ignoredPatterns() << QRegularExpression(pattern); }
    static void Clear() { collected().clear(); }
    static QStringList All() { return collected(); }

private:
    static QStringList& collected()
    {
        static QStringList list;
        return list;
    }
    static QList<QRegularExpression>& ignoredPatterns()
    {
        static QList<QRegularExpression> list;
        return list;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};

// The first visible item (depth first) that `match` accepts.
inline QQuickItem* find(QQuickItem* root, const std::function<bool(QQuickItem*)>& match)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (match(root))
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = find(child, match))
            return found;
    return nullptr;
}

inline QQuickItem* findNamed(QQuickItem* root, const QString& objectName)
{
    return find(root, [&](QQuickItem* i) { return i->objectName() == objectName; });
}

inline QQuickItem* findText(QQuickItem* root, const QString& objectName, const QString& text)
{
    return find(root, [&](QQuickItem* i) {
        return (objectName.isEmpty() || i->objectName() == objectName) &&
               i->property("text").toString() == text;
    });
}

inline int countNamed(QQuickItem* root, const QString& objectName)
{
    if (!root || !root->isVisible())
        return 0;
    int n = root->objectName() == objectName ? 1 : 0;
    for (QQuickItem* child : root->childItems())
        n += countNamed(child, objectName);
    return n;
}

inline QPoint centreOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

inline void click(QQuickWindow* window, QQuickItem* item)
{
    QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(item));
}

inline bool near(QColor a, QColor b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) < tolerance && qAbs(a.green() - b.green()) < tolerance &&
           qAbs(a.blue() - b.blue()) < tolerance;
}

inline QCoro::Task<> loadApp(Velmora::Kit::Application* app, bool* loaded)
{
    co_await Velmora::Kit::Forms::LoadApplication(app);
    *loaded = true;
}

// A loaded application with its properties in a folder of its own, and the window that shows it
// (Forms::Init must have run).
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
        return window;
    }
};

} // namespace UiTest
