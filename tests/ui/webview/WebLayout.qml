import QtQuick
import Velmora

// A page that is one web view, as the manual page is.
Item {
    id: root
    property var page
    WebViewHost {
        objectName: "manualHost"
        anchors.fill: parent
        element: root.page.manual
    }
}
