import QtQuick

Rectangle {
    property var page
    color: "#ffffff"
    Text {
        anchors.centerIn: parent
        text: "Velmora"
        font.pixelSize: 24
    }
}
