import QtQuick
import Velmora
import Velmora.Pages

// The manual page: the web view fills the page. It is made while the element is shown: the web
// engine starts with the first web view made, and a hidden one needs none.
Item {
    id: layout
    required property WebManualPage page

    Loader {
        anchors.fill: parent
        active: layout.page.manual.IsVisible
        // qmllint disable unqualified
        sourceComponent: WebViewHost {
            objectName: "manual"
            element: layout.page.manual
        }
        // qmllint enable unqualified
    }
}
