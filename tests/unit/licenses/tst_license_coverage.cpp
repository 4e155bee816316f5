// The licence list against the build: every shared object the velmora binary links, every QML
// module its layouts import and every font and runtime package of scripts/deps is on it; every
// licence has an HTTPS address in the configuration; every entry says where it comes from; an
// entry that nothing uses any more is found (the accounts journey holds the list against what
// its process links, loads and scripts/deps installs).
#include "LicenseList.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

using Velmora::Testing::LicenseList;

class LicenseCoverage : public QObject {
    Q_OBJECT
    LicenseList list{QStringLiteral(SOURCE_DIR "/cmake/licenses.json")};

private slots:
    void listIsRead() { QVERIFY(list.Entries().size() > 10); }

    void everyLinkedLibraryIsListed()
    {
        QStringList needed =
            LicenseList::NeededLibraries(QStringLiteral(VELMORA_BINARY), QStringLiteral(BUILD_DIR));
        QVERIFY2(needed.contains(QStringLiteral("libQt6Core.so.6")), qPrintable(needed.join(' ')));
        // A sanitizer build's runtime is not part of the application.
        static const QRegularExpression instrumentation(QStringLiteral("^lib(asan|ubsan|lsan|tsan)\\.so"));
        needed.removeIf([](const QString& n) { return instrumentation.match(n).hasMatch(); });
        const QStringList unlisted = list.Unlisted(needed);
        QVERIFY2(unlisted.isEmpty(), qPrintable(unlisted.join(QLatin1Char(' '))));
    }

    void everyImportedQmlModuleIsListed()
    {
        static const QRegularExpression import(QStringLiteral(R"(^\s*import\s+([A-Za-z][\w.]*))"),
                                               QRegularExpression::MultilineOption);
        QSet<QString> modules;
        QDirIterator files(QStringLiteral(SOURCE_DIR "/qml"), {QStringLiteral("*.qml")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            auto it = import.globalMatch(QString::fromUtf8(file.readAll()));
            while (it.hasNext())
                modules << it.next().captured(1);
        }
        QVERIFY(modules.contains(QStringLiteral("QtWebEngine")));
        QStringList missing;
        for (const QString& m : modules)
            if (!m.startsWith(QLatin1String("Velmora")) && !list.ForQmlModule(m))
                missing << m;
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
    }

    // The fonts and the libraries loaded at run time that scripts/deps installs for the program.
    void runtimePackagesOfTheDependencyListAreListed()
    {
        static const QRegularExpression runtime(QStringLiteral(R"(^(fonts-[\w.+-]+|libsecret-1-0)$)"));
        QStringList found, missing;
        for (const QString& p : LicenseList::DependencyPackages(QStringLiteral(SOURCE_DIR "/scripts/deps"))) {
            if (!runtime.match(p).hasMatch())
                continue;
            found << p;
            if (!list.NamesPackage(p))
                missing << p;
        }
        QVERIFY(found.contains(QStringLiteral("fonts-noto-cjk")));
        QCOMPARE(missing, QStringList{});
    }

    // What makes an entry stale, on a list of its own: a library pattern that nothing used
    // matches, a font whose package is not installed by the dependency list.
    void staleEntriesAreFound()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("licenses.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"groups": [{"license": "L", "urlKey": "K", "libraries": [
            {"name": "Core", "libraries": ["^libQt6Core\\.so", "^libQt6Gone\\.so"]},
            {"name": "Web", "libraries": ["^libQt6WebEngine"], "qmlModules": ["QtWebEngine"]},
            {"name": "Kept font", "debian": ["fonts-kept"]},
            {"name": "Dropped font", "debian": ["fonts-dropped", "fonts-dropped-extra"]},
            {"name": "Part", "partOf": "Core"}]}]})");
        file.close();
        const LicenseList fixture(file.fileName());
        QCOMPARE(fixture.Entries().size(), 5);
        const QStringList used{QStringLiteral("libQt6Core.so.6"), QStringLiteral("libc.so.6")};
        QCOMPARE(
            fixture.Stale(used, {QStringLiteral("fonts-kept"), QStringLiteral("cmake")}),
            (QStringList{QStringLiteral("Core: ^libQt6Gone\\.so"), QStringLiteral("Web: ^libQt6WebEngine"),
                         QStringLiteral("Dropped font: fonts-dropped fonts-dropped-extra")}));
        QCOMPARE(fixture.Stale(used + QStringList{QStringLiteral("libQt6Gone.so.6"),
                                                  QStringLiteral("libQt6WebEngineCore.so.6")},
                               {QStringLiteral("fonts-dropped-extra"), QStringLiteral("fonts-kept")}),
                 QStringList{});
    }

    // The dependency list is read as scripts/deps installs it: its packages, not its comments.
    void dependencyPackagesAreRead()
    {
        const QStringList packages =
            LicenseList::DependencyPackages(QStringLiteral(SOURCE_DIR "/scripts/deps"));
        for (const char* p :
             {"qt6-base-dev", "fonts-noto-cjk", "libsecret-1-0", "qml6-module-qtwebengine", "strace"})
            QVERIFY2(packages.contains(QLatin1String(p)), p);
        QVERIFY(!packages.contains(QStringLiteral("#")));
        QVERIFY(packages.filter(QRegularExpression(QStringLiteral("[^a-z0-9.+-]"))).isEmpty());
    }

    void everyLicenceHasAnAddress()
    {
        QFile file(QStringLiteral(SOURCE_DIR "/config/velmora.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject config = QJsonDocument::fromJson(file.readAll()).object();
        QSet<QString> names;
        for (const auto& e : list.Entries())
            names << e.name;
        for (const auto& e : list.Entries()) {
            const QUrl url(config.value(e.urlKey).toString());
            QVERIFY2(url.isValid() && url.scheme() == QLatin1String("https"), qPrintable(e.urlKey));
            // Every entry is found by what it ships, or is part of one that is.
            QVERIFY2(!e.libraries.isEmpty() || !e.qmlModules.isEmpty() || !e.debian.isEmpty() ||
                         names.contains(e.partOf),
                     qPrintable(e.name));
            for (const QRegularExpression& re : e.libraries)
                QVERIFY2(re.isValid(), qPrintable(re.pattern()));
        }
    }
};

QTEST_GUILESS_MAIN(LicenseCoverage)
#include "tst_license_coverage.moc"
