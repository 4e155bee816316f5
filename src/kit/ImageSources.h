#pragma once
#include <QUrl>

class QQmlEngine;

namespace Velmora::Kit {

// The application's images live in the resources under /Assets (qrc:/Assets/face_great.png);
// pages and layouts name them as the design does, "Assets/face_great.png". In a layout such a
// relative source would be looked for beside the layout file: the engines that show pages map
// it to the resources.
class ImageSources {
public:
    // The rule: a resource URL with an Assets folder inside it (what "Assets/x.png" becomes once
    // resolved against a layout's URL) names qrc:/Assets/x.png; any other URL stays as it is.
    static QUrl Map(const QUrl& resolved);
    // Installs the rule in the engine (ShellWindow::Prepare does it for every kit engine).
    static void Install(QQmlEngine& engine);
};

} // namespace Velmora::Kit
