import QtQuick
import Velmora

// The busy overlay of waiting pages: a gray box (RGB 128, 128, 128 at 0.8) over the whole page
// that takes every click, the busy indicator in its middle and an optional status line under it.
// `busy` shows the box; the indicator shows with it unless `indicatorVisible` says otherwise.
Item {
    id: overlay
    property bool busy: false
    property bool indicatorVisible: busy
    property bool running: indicatorVisible
    property string status: ""
    property int indicatorSize: 120
    anchors.fill: parent
    visible: busy || indicatorVisible
    z: 100

    Rectangle {
        objectName: "busyScreen"
        anchors.fill: parent
        visible: overlay.busy
        // Only the box is see-through; the indicator and the status line are drawn solid.
        color: Qt.rgba(128 / 255, 128 / 255, 128 / 255, 0.8)
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
    }
    Column {
        anchors.centerIn: parent
        spacing: 12
        visible: overlay.indicatorVisible
        BusySpinner {
            objectName: "busyIndicator"
            anchors.horizontalCenter: parent.horizontalCenter
            width: overlay.indicatorSize
            height: overlay.indicatorSize
            running: overlay.running
        }
        Text {
            objectName: "busyStatus"
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            visible: overlay.status !== ""
            text: overlay.status
            color: Style.color("White")
            font.pixelSize: Style.fontSize("Medium")
        }
    }
}
