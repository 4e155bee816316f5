#include "Assets.h"

#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>

namespace Velmora::Kit {
namespace {

const QString Folder = QStringLiteral("Assets/");

// A relative "Assets/..." source is resolved against its layout's URL before it reaches us:
// qrc:/qt/qml/Velmora/pages/Assets/x.png. Every resource URL with an Assets folder inside it is
// such a source.
class AssetInterceptor : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl& url, DataType type) override
    {
        if (type != UrlString || url.scheme() != QLatin1String("qrc"))
            return url;
        const QString path = url.path();
        if (path.startsWith(QLatin1Char('/') + Folder))
            return url;
        const qsizetype at = path.lastIndexOf(QLatin1Char('/') + Folder);
        if (at < 0)
            return url;
        QUrl mapped(QStringLiteral("qrc:/") + path.mid(at + 1));
        return mapped;
    }
};

AssetInterceptor interceptor;

} // namespace

QUrl Assets::Url(const QString& designPath)
{
    if (designPath.isEmpty())
        return {};
    QString path = designPath;
    if (path.startsWith(QLatin1String("qrc:")))
        path = path.mid(4);
    if (path.startsWith(QLatin1Char('/') + Folder))
        path = path.mid(1);
    if (path.startsWith(Folder))
        return QUrl(QStringLiteral("qrc:/") + path);
    return QUrl(designPath);
}

void Assets::Install(QQmlEngine& engine)
{
    if (!engine.urlInterceptors().contains(&interceptor))
        engine.addUrlInterceptor(&interceptor);
}

} // namespace Velmora::Kit
