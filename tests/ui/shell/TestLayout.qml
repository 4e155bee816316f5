import QtQuick

Rectangle {
    property var page
    color: "#e0f0e0"
    Text {
        objectName: "testLabel"
        anchors.centerIn: parent
        text: parent.page ? parent.page.label.Text : ""
        font.pixelSize: 24
    }
}
