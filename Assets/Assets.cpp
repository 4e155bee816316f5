/*
 * Turns an image path into a qrc URL, dropping leading slashes so that "/Assets/a.png" and
 * "Assets/a.png" give one result.
 */
#include "Assets.h"

namespace Velmora::Assets {

QUrl Url(const QString& path)
{
    if (path.isEmpty())
        return {};
    if (path.startsWith(QLatin1String("qrc:")))
        return QUrl(path);
    QString relative = path;
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QUrl(QLatin1String("qrc:/") + relative);
}

} // namespace Velmora::Assets
