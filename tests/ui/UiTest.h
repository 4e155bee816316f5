// Helpers of the UI tests: finding a layout's items by objectName, clicking them with real mouse
// events, collecting every warning of a test, the rows of a test in both languages and themes.
#pragma once
#include <QLocale>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTextLayout>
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

inline QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// Glyphs that the fonts chosen for the item's text (with fallbacks) do not have: drawn as empty
// boxes.
inline int missingGlyphs(QQuickItem* textItem)
{
    QTextLayout layout(textOf(textItem), textItem->property("font").value<QFont>());
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    int missing = 0;
    for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 glyph : run.glyphIndexes())
            if (glyph == 0)
                ++missing;
    return missing;
}

// Every visible text item below `root` whose text is not empty.
inline QList<QQuickItem*> texts(QQuickItem* root)
{
    QList<QQuickItem*> found;
    if (!root || !root->isVisible())
        return found;
    if (root->inherits("QQuickText") && !textOf(root).isEmpty())
        found << root;
    for (QQuickItem* child : root->childItems())
        found << texts(child);
    return found;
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

// A text of several lines that its layout centres: its box is as wide as its widest line (with
// its padding), not as all its lines end to end, and the box's middle is its parent's middle.
inline void verifyCentredLines(QQuickItem* text)
{
    QVERIFY(text && text->parentItem());
    const qreal padding = text->property("leftPadding").toReal() + text->property("rightPadding").toReal();
    const qreal widest = text->property("contentWidth").toReal();
    QVERIFY2(qAbs(text->width() - padding - widest) <= 1,
             qPrintable(QStringLiteral("%1: a box of %2 for lines of %3")
                            .arg(text->objectName())
                            .arg(text->width() - padding)
                            .arg(widest)));
    QVERIFY2(qAbs(text->x() + text->width() / 2 - text->parentItem()->width() / 2) <= 1,
             qPrintable(text->objectName() + QStringLiteral(": off centre")));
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
