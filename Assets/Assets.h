#pragma once
// The application's images, embedded under qrc:/Assets/ with the names the pages use.
#include <QString>
#include <QUrl>

namespace Velmora::Assets {

// The resource URL of an image path as pages and view models hold it: "Assets/face_great.png"
// gives qrc:/Assets/face_great.png. The empty path (no image) gives the empty URL, so that an
// image bound to it shows nothing instead of failing to load; a qrc URL is kept.
QUrl Url(const QString& path);

} // namespace Velmora::Assets
