import QtQuick
import Velmora
import Velmora.Pages

// The manual page: the web view fills the page.
Item {
    id: layout
    required property WebManualPage page

    WebViewHost {
        objectName: "manual"
        anchors.fill: parent
        element: layout.page.manual
    }
}
