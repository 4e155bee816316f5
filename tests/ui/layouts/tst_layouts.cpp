// Every page layout loads with its real page and shows without a single warning. The pages are
// the ones registered with VELMORA_PAGE_TYPE (the application's pages library and the kit's
// stand-in page, linked whole); every layout file belongs to one of them; each layout declares
// its page with the page's own type, and each page gives its elements their element types, so
// that the layout checker (the Qml.Lint test) follows every name a layout uses.
#include "kit/Application.h"
#include "kit/Forms.h"
#include "kit/PageTypes.h"
#include "ui/UiTest.h"

#include "VelmoraQmlPlugins.h" // the project's static QML modules

#include <QApplication>
#include <QDirIterator>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Velmora_KitSamplesPlugin)

using namespace Velmora;

namespace {

// Where layout files live: the application's (qml/pages, or inside the pages module) and the
// kit's stand-in layout.
const QStringList LayoutFolders{
    QStringLiteral(":/qt/qml/Velmora/pages"),
    QStringLiteral(":/qt/qml/Velmora/Pages"),
    QStringLiteral(":/qt/qml/Velmora/KitSampleLayouts/layouts"),
};

QStringList layoutFiles()
{
    QStringList files;
    for (const QString& folder : LayoutFolders) {
        QDirIterator it(folder, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QStringLiteral("qrc") + it.next();
    }
    files.sort();
    return files;
}

QCoro::Task<> loadApp(Kit::Application* app, bool* loaded)
{
    co_await Kit::Forms::LoadApplication(app);
    *loaded = true;
}

// A loaded application (stores in memory) for the factories, as the product has one.
struct AppScene {
    QTemporaryDir dir;
    Kit::MemoryCredentialStore secrets;
    Kit::Application app;
    bool loaded = false;
    AppScene()
    {
        app.SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath("p.conf")), &secrets);
        loadApp(&app, &loaded);
    }
};

// The page's own properties (not those of the kit's page) that hold an object without saying
// which element it is: the checker cannot follow a layout through them.
QStringList untypedObjectProperties(const QObject* page)
{
    QStringList names;
    const QMetaObject* meta = page->metaObject();
    for (int i = Kit::Page::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        const QMetaType type = p.metaType();
        if (type.id() == QMetaType::QVariant ||
            ((type.flags() & QMetaType::PointerToQObject) && type.metaObject() == &QObject::staticMetaObject))
            names << QString::fromLatin1(p.name());
    }
    return names;
}

} // namespace

class LayoutsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        UiTest::Warnings::Install();
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        Kit::Forms::Init({}, {Kit::ControlKind::BusyIndicator, Kit::ControlKind::ComboBox,
                              Kit::ControlKind::TextInputLayout, Kit::ControlKind::Chart});
        QVERIFY2(!Kit::PageTypes::All().isEmpty(), "no page type is registered");
    }
    void init() { UiTest::Warnings::Clear(); }
    void cleanup()
    {
        QVERIFY2(UiTest::Warnings::All().isEmpty(), qPrintable(UiTest::Warnings::All().join('\n')));
    }

    void everyLayoutFileBelongsToARegisteredPage()
    {
        AppScene scene;
        QTRY_VERIFY(scene.loaded);
        QStringList registered;
        for (const auto& entry : Kit::PageTypes::All()) {
            std::unique_ptr<Kit::Page> page(entry.make());
            QVERIFY2(page, qPrintable(entry.name));
            if (!page->Layout().isEmpty())
                registered << page->Layout().toString();
        }
        const QStringList files = layoutFiles();
        QVERIFY(!files.isEmpty());
        for (const QString& file : files)
            QVERIFY2(
                registered.contains(file),
                qPrintable(file +
                           ": no registered page has this layout (VELMORA_PAGE_TYPE in the page's .cpp)"));
        for (const QString& layout : registered)
            QVERIFY2(QFile::exists(QUrl(layout).toString(QUrl::RemoveScheme).prepend(':')),
                     qPrintable(layout + ": the page's layout does not exist"));
    }

    void everyLayoutLoadsWithItsPage_data()
    {
        QTest::addColumn<QString>("name");
        for (const auto& entry : Kit::PageTypes::All())
            QTest::newRow(qPrintable(entry.name)) << entry.name;
    }

    void everyLayoutLoadsWithItsPage()
    {
        QFETCH(QString, name);
        AppScene scene;
        QTRY_VERIFY(scene.loaded);
        Kit::PageTypes::Factory make;
        for (const auto& entry : Kit::PageTypes::All())
            if (entry.name == name)
                make = entry.make;
        std::unique_ptr<Kit::Page> page(make());
        if (page->Layout().isEmpty())
            QSKIP("a page without a layout of its own");
        QVERIFY2(untypedObjectProperties(page.get()).isEmpty(),
                 qPrintable(name +
                            ": give these properties their element type (Velmora::Kit::Label*, ...): " +
                            untypedObjectProperties(page.get()).join(", ")));

        QQmlEngine engine;
        Kit::ShellWindow::Prepare(engine);
        QQmlComponent component(&engine, page->Layout());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(1024, 720);
        // The page's own background, as its host draws it under the layout (the flyout menu's
        // white rows would not show on the window's white); unset (transparent), the host's
        // white page background, as here.
        if (page->BackgroundColor().alpha() > 0)
            window.setColor(page->BackgroundColor());
        std::unique_ptr<QObject> created(component.createWithInitialProperties(
            {{QStringLiteral("page"), QVariant::fromValue<QObject*>(page.get())}}));
        QVERIFY2(created, qPrintable(component.errorString()));
        auto* root = qobject_cast<QQuickItem*>(created.get());
        QVERIFY2(root, "a layout is an item");

        // `required property <ThePage> page`: typed by the page's own class.
        const int index = root->metaObject()->indexOfProperty("page");
        QVERIFY2(index >= 0, "the layout has no page property");
        const QMetaType declared = root->metaObject()->property(index).metaType();
        QVERIFY2(declared.metaObject() &&
                     qstrcmp(declared.metaObject()->className(), page->metaObject()->className()) == 0,
                 qPrintable(QStringLiteral(
                                "%1: the layout declares its page as %2; declare it as the page's own type")
                                .arg(name, QString::fromLatin1(declared.name()))));
        QCOMPARE(root->property("page").value<QObject*>(), page.get());

        root->setParentItem(window.contentItem());
        root->setSize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(100); // lists and images settle; their bindings run
        QVERIFY(window.grabWindow().save(QStringLiteral(SCREENSHOT_DIR "/layout-") + name +
                                         QStringLiteral(".png")));
        created.reset();
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication a(argc, argv); // Qt Charts
    LayoutsTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_layouts.moc"
