#pragma once
// The build's licence list (cmake/licenses.json) for the tests that hold it against what the
// build really links and loads, both ways: which shared objects, QML modules and font packages it
// names, and which of its entries nothing uses any more.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace Velmora::Testing {

class LicenseList {
public:
    struct Entry {
        QString group;  // the licence
        QString urlKey; // its address's configuration key
        QString name;   // the library as shown
        QList<QRegularExpression> libraries{};
        QStringList qmlModules{};
        QStringList debian{};
        QString partOf{};
    };

    explicit LicenseList(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        for (const QJsonValue& g :
             QJsonDocument::fromJson(file.readAll()).object().value("groups").toArray()) {
            const QJsonObject group = g.toObject();
            for (const QJsonValue& l : group.value("libraries").toArray()) {
                const QJsonObject library = l.toObject();
                Entry e{group.value("license").toString(), group.value("urlKey").toString(),
                        library.value("name").toString()};
                for (const QJsonValue& p : library.value("libraries").toArray())
                    e.libraries << QRegularExpression(p.toString());
                for (const QJsonValue& m : library.value("qmlModules").toArray())
                    e.qmlModules << m.toString();
                for (const QJsonValue& d : library.value("debian").toArray())
                    e.debian << d.toString();
                e.partOf = library.value("partOf").toString();
                entries_ << e;
            }
        }
    }
    const QList<Entry>& Entries() const { return entries_; }

    // The entry naming the shared object (a file name such as "libQt6Core.so.6"); null if none.
    const Entry* ForLibrary(const QString& soname) const
    {
        for (const Entry& e : entries_)
            for (const QRegularExpression& re : e.libraries)
                if (re.match(soname).hasMatch())
                    return &e;
        return nullptr;
    }
    const Entry* ForQmlModule(const QString& module) const
    {
        for (const Entry& e : entries_)
            if (e.qmlModules.contains(module))
                return &e;
        return nullptr;
    }
    bool NamesPackage(const QString& package) const
    {
        for (const Entry& e : entries_)
            if (e.debian.contains(package))
                return true;
        return false;
    }

    // Every shared object the process `pid` (0: this one) has mapped now, by file name.
    static QStringList MappedLibraries(qint64 pid = 0)
    {
        static const QRegularExpression sharedObject(QStringLiteral("\\.so(\\.|$)"));
        QSet<QString> names;
        QFile maps(pid ? QStringLiteral("/proc/%1/maps").arg(pid) : QStringLiteral("/proc/self/maps"));
        if (maps.open(QIODevice::ReadOnly))
            for (const QByteArray& line : maps.readAll().split('\n')) {
                const int slash = line.lastIndexOf('/');
                if (slash < 0)
                    continue;
                const QString name = QString::fromUtf8(line.mid(slash + 1)).trimmed();
                if (sharedObject.match(name).hasMatch())
                    names << name;
            }
        QStringList out(names.cbegin(), names.cend());
        out.sort();
        return out;
    }
    // Those of them of the families the list covers (Qt, QCoro, QtKeychain, OpenSSL, libsecret).
    // The test framework's own library is not part of the application.
    static QStringList LoadedLibraries(qint64 pid = 0)
    {
        static const QRegularExpression tracked(
            QStringLiteral("^lib(Qt6|QCoro|qt6keychain|ssl|crypto|secret-1)[^/]*\\.so"));
        static const QRegularExpression testOnly(QStringLiteral("^libQt6(Test|QuickTest)\\.so"));
        QStringList out = MappedLibraries(pid);
        out.removeIf([](const QString& name) {
            return !tracked.match(name).hasMatch() || testOnly.match(name).hasMatch();
        });
        return out;
    }

    // The shared objects `binary` links (NEEDED), and those of every library of the build it
    // links, found in `buildDir` (the project's own libraries), recursively.
    static QStringList NeededLibraries(const QString& binary, const QString& buildDir)
    {
        QHash<QString, QString> own; // file name -> path
        QDirIterator files(buildDir, {QStringLiteral("*.so"), QStringLiteral("*.so.*")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            own.insert(files.fileName(), path);
        }
        QSet<QString> names;
        QStringList todo{binary};
        QSet<QString> seen;
        while (!todo.isEmpty()) {
            const QString file = todo.takeFirst();
            if (seen.contains(file))
                continue;
            seen << file;
            for (const QString& name : dynamicNeeded(file)) {
                names << name;
                if (own.contains(name))
                    todo << own.value(name);
            }
        }
        QStringList out(names.cbegin(), names.cend());
        out.sort();
        return out;
    }

    // The Debian packages scripts/deps installs (the words of its PACKAGES list).
    static QStringList DependencyPackages(const QString& depsScript)
    {
        QFile file(depsScript);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        bool inList = false;
        for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const QString line = raw.section(QLatin1Char('#'), 0, 0).trimmed();
            if (!inList) {
                inList = line == QLatin1String("PACKAGES=(");
                continue;
            }
            if (line == QLatin1String(")"))
                return out;
            out << line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
        return {}; // no end of the list
    }
    // The shared objects (by file name) that the installed `packages` ship, and those that these
    // link (NEEDED): what comes with the packages.
    static QStringList PackageLibraries(const QStringList& packages)
    {
        QProcess dpkg;
        dpkg.start(QStringLiteral("dpkg"), QStringList{QStringLiteral("-L")} + packages);
        if (!dpkg.waitForFinished(60000))
            return {};
        static const QRegularExpression sharedObject(QStringLiteral("/[^/]+\\.so(\\.[0-9.]+)?$"));
        QSet<QString> names;
        QSet<QString> files; // the real files, once each
        for (const QString& line : QString::fromUtf8(dpkg.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QFileInfo info(line.trimmed());
            if (!sharedObject.match(info.filePath()).hasMatch() || !info.exists())
                continue;
            names << info.fileName();
            files << info.canonicalFilePath();
        }
        for (const QString& file : files)
            for (const QString& name : dynamicNeeded(file))
                names << name;
        QStringList out(names.cbegin(), names.cend());
        out.sort();
        return out;
    }

    // What no longer belongs on the list: a library pattern that matches none of `used` (file
    // names of shared objects), an entry shipping neither libraries nor QML modules whose
    // packages are none of `packages`. As "<entry>: <pattern or packages>".
    QStringList Stale(const QStringList& used, const QStringList& packages) const
    {
        QStringList out;
        for (const Entry& e : entries_) {
            for (const QRegularExpression& re : e.libraries)
                if (used.filter(re).isEmpty())
                    out << e.name + QStringLiteral(": ") + re.pattern();
            if (e.libraries.isEmpty() && e.qmlModules.isEmpty() && !e.debian.isEmpty()) {
                const bool installed = std::any_of(e.debian.cbegin(), e.debian.cend(),
                                                   [&](const QString& d) { return packages.contains(d); });
                if (!installed)
                    out << e.name + QStringLiteral(": ") + e.debian.join(QLatin1Char(' '));
            }
        }
        return out;
    }
    // Those of `names` that no entry names.
    QStringList Unlisted(const QStringList& names) const
    {
        QStringList out;
        for (const QString& n : names)
            if (!ForLibrary(n))
                out << n;
        return out;
    }

private:
    static QStringList dynamicNeeded(const QString& file)
    {
        QProcess readelf;
        readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
        if (!readelf.waitForFinished(30000) || readelf.exitCode() != 0)
            return {};
        static const QRegularExpression needed(
            QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])"));
        QStringList out;
        auto it = needed.globalMatch(QString::fromUtf8(readelf.readAllStandardOutput()));
        while (it.hasNext())
            out << it.next().captured(1);
        return out;
    }
    QList<Entry> entries_;
};

} // namespace Velmora::Testing
