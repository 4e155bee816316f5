import QtQuick
import Velmora

// A flyout page in popover style: the detail fills the window; the flyout slides over it while
// presented, and a click beside it closes it.
Item {
    id: host
    property var page: null
    readonly property bool presented: page ? page.IsPresented : false
    // The menu's layout is built the first time the menu opens, then kept: closed, the menu shows
    // nothing, and the window's first page does not wait for it.
    property bool menuBuilt: presented
    onPresentedChanged: {
        if (host.presented)
            host.menuBuilt = true
    }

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
        // Closed it follows its width at once (also while the window first lays out); only opening
        // and closing slide.
        x: -width
        visible: x > -width
        color: Style.color("FlyoutBackground")
        states: State {
            when: host.presented
            PropertyChanges { target: panel; x: 0 }
        }
        transitions: Transition { NumberAnimation { property: "x"; duration: 150 } }
        PageHost {
            anchors.fill: parent
            page: host.menuBuilt && host.page ? host.page.Flyout : null
        }
    }
}
