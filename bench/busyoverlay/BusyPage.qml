import QtQuick
import QtQuick.Controls
import Velmora

// The stand-in page: ten mini charts of an hour of CO2 (as the overview's cells have them), with
// the busy overlay over them: the kit's (BusyOverlay) or a stock busy indicator on the same gray
// box (page.Stock).
Rectangle {
    id: root
    property var page
    color: Style.color("WhiteSmoke")

    Grid {
        anchors.fill: parent
        anchors.margins: 20
        columns: 5
        spacing: 8
        Repeater {
            model: root.page ? root.page.Charts : []
            delegate: Rectangle {
                id: cell
                required property var modelData
                width: 180
                height: 300
                color: Style.color("White")
                Column {
                    anchors.fill: parent
                    anchors.margins: 5
                    Text { text: "Room"; font.pixelSize: Style.fontSize("Small") }
                    Text { text: "812"; font.bold: true; font.pixelSize: Style.fontSize("Header") }
                    Text { text: "23.5 \u2103"; font.bold: true; font.pixelSize: Style.fontSize("Header") }
                    LineChart { element: cell.modelData; width: 170; height: 60 }
                    Text { text: "05/01 10:00:00"; font.pixelSize: Style.fontSize("Small") }
                }
            }
        }
    }

    BusyOverlay {
        visible: root.page !== null && !root.page.Stock
        busy: true
        status: "Loading..."
    }
    Rectangle {
        visible: root.page !== null && root.page.Stock
        anchors.fill: parent
        color: Qt.rgba(128 / 255, 128 / 255, 128 / 255, 0.8)
        BusyIndicator {
            anchors.centerIn: parent
            width: 120
            height: 120
            running: parent.visible
        }
    }
}
