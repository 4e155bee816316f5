import QtQuick
import Velmora

// Renders one page of the kit by its kind. The hosts are loaded by URL: navigation and flyout
// hosts contain page hosts themselves.
Item {
    id: host
    property var page: null
    // The flyout page whose detail this is (its bar then shows the menu button).
    property var flyout: null
    readonly property string kind: page ? page.Kind : ""

    Loader {
        anchors.fill: parent
        source: host.kind === "content" ? "ContentHost.qml"
              : host.kind === "navigation" ? "NavigationHost.qml"
              : host.kind === "flyout" ? "FlyoutHost.qml" : ""
        onLoaded: {
            item.page = Qt.binding(function() { return host.page })
            if (host.kind === "navigation")
                item.flyout = Qt.binding(function() { return host.flyout })
        }
    }
}
