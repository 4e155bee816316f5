import QtQuick
import Velmora

// Renders one page of the kit by its kind.
Item {
    id: host
    property var page: null
    // The flyout page whose detail this is (its bar then shows the menu button).
    property var flyout: null
    readonly property string kind: page ? page.Kind : ""

    Loader {
        anchors.fill: parent
        active: host.kind === "content"
        sourceComponent: ContentHost { page: host.page }
    }
    Loader {
        anchors.fill: parent
        active: host.kind === "navigation"
        sourceComponent: NavigationHost { page: host.page; flyout: host.flyout }
    }
    Loader {
        anchors.fill: parent
        active: host.kind === "flyout"
        sourceComponent: FlyoutHost { page: host.page }
    }
}
