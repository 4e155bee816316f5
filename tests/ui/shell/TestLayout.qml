import QtQuick
import Velmora

// Outside the module's own folder, as the page layouts are: the module's singletons and controls
// come through the import.
Rectangle {
    property var page
    color: "#e0f0e0"
    Text {
        objectName: "testLabel"
        anchors.centerIn: parent
        text: parent.page ? parent.page.label.Text : ""
        color: Style.color("Black")
        font.pixelSize: 24
    }
    BusyOverlay {
        busy: false
    }
}
