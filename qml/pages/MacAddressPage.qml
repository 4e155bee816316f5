import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora
import Velmora.Pages as Pages
import Velmora.Texts

// The MAC address entry: where to find the address (picture), the address field, the sensor's
// name in WPS mode, the back and add buttons at the bottom, and the busy layer with its status.
Item {
    id: layout
    required property Pages.MacAddressPage page

    Flickable {
        id: scroll
        objectName: "macAddressScroll"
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

            Image {
                objectName: "macImage"
                Layout.alignment: Qt.AlignHCenter
                Layout.margins: 10
                Layout.preferredHeight: 160
                Layout.maximumWidth: column.width - 20
                fillMode: Image.PreserveAspectFit
                source: "Assets/MAC.jpg"
                sourceSize.height: 160
            }
            Text {
                objectName: "inputMacLabel"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 20
                Layout.bottomMargin: 20
                Layout.maximumWidth: column.width
                text: AppResources.STR_INPUT_MAC
                color: Style.color("Black")
                font.pixelSize: Style.fontSize("Large")
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            EntryField {
                objectName: "EntryMacAddress"
                Layout.fillWidth: true
                // Asks for 1000 wide; a narrower page gives it its whole width instead.
                Layout.minimumWidth: Math.min(1000, column.width)
                element: layout.page.EntryMacAddress
                font.pixelSize: 24
                textColor: Style.color("Black")
                fieldColor: Style.color("White")
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            }
            Text {
                objectName: "SensorNameLabel"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                topPadding: 20
                bottomPadding: 20
                visible: layout.page.SensorNameLabel.IsVisible
                text: layout.page.SensorNameLabel.Text
                color: Style.color("Black")
                font.pixelSize: Style.fontSize("Large")
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            EntryField {
                objectName: "EntrySensorName"
                Layout.fillWidth: true
                // Asks for 1000 wide; a narrower page gives it its whole width instead.
                Layout.minimumWidth: Math.min(1000, column.width)
                element: layout.page.EntrySensorName
                font.pixelSize: 24
                textColor: Style.color("Black")
                fieldColor: Style.color("White")
                inputMethodHints: Qt.ImhNoPredictiveText
            }
            Text {
                objectName: "LabelMacAddress"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                text: layout.page.LabelMacAddress.Text
                color: Style.color("Black")
                font.pixelSize: 24
            }
            Item {
                Layout.fillHeight: true
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom
                spacing: 6
                PageButton {
                    objectName: "BackButton"
                    padding: 20
                    element: layout.page.BackButton
                }
                PageButton {
                    objectName: "addButton"
                    Layout.fillWidth: true
                    topPadding: 20
                    bottomPadding: 20
                    element: layout.page.addButton
                }
            }
        }
    }

    BusyOverlay {
        busy: layout.page.busyScreen.IsVisible
        indicatorVisible: layout.page.busyIndicator.IsVisible
        running: layout.page.busyIndicator.IsVisible
        status: layout.page.busyStatusLabel.Text
    }
}
