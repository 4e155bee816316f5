import QtQuick
import Velmora

// A flat button of the navigation bar: one glyph, no control style to load.
Item {
    id: button
    property alias text: glyph.text
    property color color: Style.color("BarText")
    signal clicked()
    implicitWidth: visible ? 40 : 0
    implicitHeight: 40
    Rectangle {
        anchors.fill: parent
        radius: 4
        color: area.pressed ? "#33ffffff" : (area.containsMouse ? "#1affffff" : "transparent")
    }
    Text {
        id: glyph
        anchors.centerIn: parent
        color: button.color
        font.pixelSize: Style.fontSize("Large")
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
