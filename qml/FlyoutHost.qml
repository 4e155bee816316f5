import QtQuick
import Velmora

// A flyout page in popover style: the detail fills the window; the flyout slides over it while
// presented, and a click beside it closes it.
Item {
    id: host
    property var page: null
    readonly property bool presented: page ? page.IsPresented : false

    PageHost {
        objectName: "flyoutDetail"
        anchors.fill: parent
        page: host.page ? host.page.Detail : null
        flyout: host.page
    }

    Rectangle {
        anchors.fill: parent
        visible: host.presented
        color: Style.color("DialogDim")
        MouseArea {
            anchors.fill: parent
            onClicked: host.page.IsPresented = false
        }
    }

    Rectangle {
        id: panel
        objectName: "flyoutPanel"
        width: Math.min(Style.flyoutWidth, host.width * 0.8)
        anchors { top: parent.top; bottom: parent.bottom }
        x: host.presented ? 0 : -width
        visible: x > -width
        color: Style.color("FlyoutBackground")
        Behavior on x { NumberAnimation { duration: 150 } }
        PageHost {
            anchors.fill: parent
            page: host.page ? host.page.Flyout : null
        }
    }
}
