#pragma once
#include <QString>
#include <QUrl>

class QQmlEngine;

namespace Velmora::Kit {

// The application's images live in the resources under /Assets (qrc:/Assets/face_great.png).
// Pages and layouts name them as the design does, "Assets/face_great.png".
class Assets {
public:
    // "Assets/x.png" (also "/Assets/x.png", "qrc:/Assets/x.png") gives qrc:/Assets/x.png; any
    // other text is taken as a URL as it stands; an empty text gives an empty URL.
    static QUrl Url(const QString& designPath);
    // Makes the engine load "Assets/..." image sources from the resources, wherever the layout
    // file lies (a relative source would otherwise be looked for beside the layout).
    static void Install(QQmlEngine& engine);
};

} // namespace Velmora::Kit
