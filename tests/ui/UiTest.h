// Helpers of the UI tests: finding a layout's items by objectName, clicking them with real mouse
// events, collecting every warning of a test, the rows of a test in both languages and themes.
#pragma once
#include <QLocale>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QtTest>

namespace UiTest {

// The rows of a test that shows a page in both languages and both themes: the culture, the
// language's short name ("en", "ja") for file names, and whether the theme is dark.
inline void languageAndThemeRows()
{
    QTest::addColumn<QLocale>("culture");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    for (const bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral(" dark") : QStringLiteral(" light");
        QTest::newRow(qPrintable("English" + theme))
            << QLocale(QLocale::English, QLocale::UnitedStates) << "en" << dark;
        QTest::newRow(qPrintable("Japanese" + theme))
            << QLocale(QLocale::Japanese, QLocale::Japan) << "ja" << dark;
    }
}

// "<language>-light" or "<language>-dark", for screenshot names.
inline QString languageAndTheme(const QString& language, bool dark)
{
    return language + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
}

// The visible item named `objectName` whose text is `text`.
inline QQuickItem* findText(QQuickItem* root, const QString& objectName, const QString& text)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName && root->isVisible() && root->property("text").toString() == text)
        return root;
    for (QQuickItem* child : root->childItems())
        if (auto* found = findText(child, objectName, text))
            return found;
    return nullptr;
}

// The first visible item named `objectName`.
inline QQuickItem* findNamed(QQuickItem* root, const QString& objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName && root->isVisible())
        return root;
    for (QQuickItem* child : root->childItems())
        if (auto* found = findNamed(child, objectName))
            return found;
    return nullptr;
}

// Every visible item named `objectName`, in tree order.
inline QList<QQuickItem*> findAllNamed(QQuickItem* root, const QString& objectName)
{
    QList<QQuickItem*> found;
    if (!root || !root->isVisible())
        return found;
    if (root->objectName() == objectName)
        found << root;
    for (QQuickItem* child : root->childItems())
        found << findAllNamed(child, objectName);
    return found;
}

inline int countNamed(QQuickItem* root, const QString& objectName)
{
    return static_cast<int>(findAllNamed(root, objectName).size());
}

inline void clickItem(QQuickWindow* window, QQuickItem* item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

// Key presses for each character (QTest::keyClicks takes widgets only).
inline void typeText(QQuickWindow* window, const QString& text)
{
    for (QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// Every warning (and worse) since the last Clear; the test's cleanup fails on any.
class Warnings {
public:
    static void Install()
    {
        previous() =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
                if (type != QtDebugMsg && type != QtInfoMsg)
                    list() << msg;
                if (previous())
                    previous()(type, ctx, msg);
            });
    }
    static void Clear() { list().clear(); }
    static const QStringList& All() { return list(); }

private:
    static QStringList& list()
    {
        static QStringList l;
        return l;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
};

} // namespace UiTest
