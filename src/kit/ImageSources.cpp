/*
 * Redirects relative image sources in QML engines: one interceptor object, shared by the engines
 * it is installed in, sends each string URL through the mapping rule.
 */
#include "ImageSources.h"

#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>

namespace Velmora::Kit {
namespace {

const QString Folder = QStringLiteral("/Assets/");

class AssetInterceptor : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl& url, DataType type) override
    {
        // QML files, scripts and qmldir files arrive as other types and must load from where they
        // are.
        return type == UrlString ? ImageSources::Map(url) : url;
    }
};

AssetInterceptor interceptor;

} // namespace

QUrl ImageSources::Map(const QUrl& resolved)
{
    if (resolved.scheme() != QLatin1String("qrc"))
        return resolved;
    const QString path = resolved.path();
    if (path.startsWith(Folder))
        return resolved;
    const qsizetype at = path.lastIndexOf(Folder);
    if (at < 0)
        return resolved;
    // qrc:/qt/qml/Velmora/Assets/x.png: the last "/Assets/" starts at 15, which leaves
    // qrc:/Assets/x.png.
    return QUrl(QStringLiteral("qrc:") + path.mid(at));
}

void ImageSources::Install(QQmlEngine& engine)
{
    if (!engine.urlInterceptors().contains(&interceptor))
        engine.addUrlInterceptor(&interceptor);
}

} // namespace Velmora::Kit
