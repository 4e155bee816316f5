import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora
import Velmora.Pages as Pages
import Velmora.Texts

// The start of a set-up: switch the sensor on (picture), the note on sensors of the phone app,
// and the two methods' buttons at the bottom.
Item {
    id: layout
    required property Pages.AddSensorPage page

    Flickable {
        id: scroll
        objectName: "addSensorScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 40)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: column
            x: 20
            y: 20
            width: scroll.width - 40
            height: scroll.contentHeight - 40
            spacing: 6

            Text {
                objectName: "connectPowerLabel"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                text: AppResources.STR_CONNECT_POWER
                color: Style.color("Black")
                font.pixelSize: Style.fontSize("Large")
                font.bold: true
                wrapMode: Text.Wrap
            }
            Image {
                objectName: "connectPowerImage"
                Layout.alignment: Qt.AlignHCenter | Qt.AlignVCenter
                Layout.preferredHeight: 360
                Layout.maximumWidth: column.width
                fillMode: Image.PreserveAspectFit
                source: "Assets/connectpower.jpg"
                sourceSize.height: 360
            }
            LinesText {
                objectName: "cannotCombinedLabel"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                lines: AppResources.STR_SENSOR_CANNOT_COMBINED
                color: Style.color("Black")
                font.pixelSize: Style.fontSize("Small")
                horizontalAlignment: Text.AlignHCenter
            }
            Item {
                Layout.fillHeight: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom
                spacing: 6
                PageButton {
                    objectName: "AddSensorMacButton"
                    Layout.fillWidth: true
                    padding: 20
                    element: layout.page.AddSensorMacButton
                }
                PageButton {
                    objectName: "WpsButton"
                    Layout.fillWidth: true
                    padding: 20
                    element: layout.page.WpsButton
                }
            }
        }
    }
}
