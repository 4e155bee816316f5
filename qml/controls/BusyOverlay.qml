import QtQuick
import QtQuick.Controls
import Velmora

// The busy overlay of waiting pages: a gray box over the whole page, the busy indicator in its
// middle and an optional status line under it.
Rectangle {
    id: overlay
    property bool busy: false
    property string status: ""
    anchors.fill: parent
    visible: busy
    // Only the box is see-through; the indicator and the status line are drawn solid.
    color: Qt.rgba(128 / 255, 128 / 255, 128 / 255, 0.8)
    z: 100
    MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.AllButtons }
    Column {
        anchors.centerIn: parent
        spacing: 12
        BusyIndicator {
            objectName: "busyIndicator"
            anchors.horizontalCenter: parent.horizontalCenter
            running: overlay.busy
        }
        Label {
            objectName: "busyStatus"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: overlay.status !== ""
            text: overlay.status
            color: Style.color("White")
            font.pixelSize: Style.fontSize("Medium")
        }
    }
}
