import QtQuick
import Velmora
import Velmora.Kit

// A web page of a WebView element. The web engine's QML loads with the first web view shown
// (not with the layouts), after the element has set the engine's switches for this process.
Item {
    id: host
    property WebViewElement element: null
    visible: host.element ? host.element.IsVisible : true

    Rectangle {
        anchors.fill: parent
        color: Style.color("PageBackground")
    }
    Loader {
        id: content
        objectName: "webContent"
        anchors.fill: parent
        active: host.element !== null && host.visible
        Component.onCompleted: {
            if (host.element)
                host.element.PrepareEngine()
            content.setSource("qrc:/qt/qml/VelmoraWeb/WebEngineContent.qml",
                              { "element": host.element, "background": Style.color("PageBackground") })
        }
    }
}
