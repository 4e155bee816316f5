// The licence list against the build: every shared object the velmora binary links, every QML
// module its layouts import and every font and runtime package of scripts/deps is on it; every
// licence has an HTTPS address in the configuration; every entry says where it comes from.
#include "LicenseList.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>

using Velmora::Testing::LicenseList;

namespace {

QStringList neededLibraries(const QString& binary)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), binary});
    if (!readelf.waitForFinished(30000) || readelf.exitCode() != 0)
        return {};
    static const QRegularExpression needed(QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])"));
    QStringList out;
    auto it = needed.globalMatch(QString::fromUtf8(readelf.readAllStandardOutput()));
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

} // namespace

class LicenseCoverage : public QObject {
    Q_OBJECT
    LicenseList list{QStringLiteral(SOURCE_DIR "/cmake/licenses.json")};

private slots:
    void listIsRead() { QVERIFY(list.Entries().size() > 10); }

    void everyLinkedLibraryIsListed()
    {
        QStringList needed = neededLibraries(QStringLiteral(VELMORA_BINARY));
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
        QFile deps(QStringLiteral(SOURCE_DIR "/scripts/deps"));
        QVERIFY(deps.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(deps.readAll());
        static const QRegularExpression package(QStringLiteral(R"(\b(fonts-[\w.+-]+|libsecret-1-0)\b)"));
        QStringList found, missing;
        auto it = package.globalMatch(text);
        while (it.hasNext()) {
            const QString p = it.next().captured(1);
            found << p;
            if (!list.NamesPackage(p))
                missing << p;
        }
        QVERIFY(found.contains(QStringLiteral("fonts-noto-cjk")));
        QCOMPARE(missing, QStringList{});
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
