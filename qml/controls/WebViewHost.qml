import QtQuick
import Velmora
import Velmora.Kit

// A web page of a WebView element. The web engine's QML loads with the first web view made (not
// with the layouts), after the element has set the engine's switches for this process; the view
// then stays for the life of the layout (a page under another keeps its page and place).
Item {
    id: host
    property WebViewElement element: null
    visible: host.element ? host.element.IsVisible : true

    function load(): void {
        if (!host.element || content.status !== Loader.Null)
            return
        host.element.PrepareEngine()
        content.setSource("qrc:/qt/qml/VelmoraWeb/WebEngineContent.qml",
                          { "element": host.element, "background": Style.color("PageBackground") })
    }
    onElementChanged: host.load()
    Component.onCompleted: host.load()

    Rectangle {
        anchors.fill: parent
        color: Style.color("PageBackground")
    }
    Loader {
        id: content
        objectName: "webContent"
        anchors.fill: parent
    }
}
