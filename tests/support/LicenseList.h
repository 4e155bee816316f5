#pragma once
// The build's licence list (cmake/licenses.json) for the tests that hold it against what the
// build really links and loads: which shared objects, QML modules and font packages it names.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace Velmora::Testing {

class LicenseList {
public:
    struct Entry {
        QString group;  // the licence
        QString urlKey; // its address's configuration key
        QString name;   // the library as shown
        QList<QRegularExpression> libraries;
        QStringList qmlModules;
        QStringList debian;
        QString partOf;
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

    // The shared objects of the families the list covers that this process has loaded now (Qt,
    // QCoro, QtKeychain, OpenSSL, libsecret), by file name. The test framework's own library is
    // not part of the application.
    static QStringList LoadedLibraries()
    {
        static const QRegularExpression tracked(
            QStringLiteral("^lib(Qt6|QCoro|qt6keychain|ssl|crypto|secret-1)[^/]*\\.so"));
        static const QRegularExpression testOnly(QStringLiteral("^libQt6(Test|QuickTest)\\.so"));
        QSet<QString> names;
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (maps.open(QIODevice::ReadOnly))
            for (const QByteArray& line : maps.readAll().split('\n')) {
                const int slash = line.lastIndexOf('/');
                if (slash < 0)
                    continue;
                const QString name = QString::fromUtf8(line.mid(slash + 1)).trimmed();
                if (tracked.match(name).hasMatch() && !testOnly.match(name).hasMatch())
                    names << name;
            }
        QStringList out(names.cbegin(), names.cend());
        out.sort();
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
    QList<Entry> entries_;
};

} // namespace Velmora::Testing
