import QtQuick
import QtQuick.Layouts
import Velmora
import Velmora.Pages
import Velmora.Texts

// The sensor management list: the explanation of the action on top, then one row per sensor
// (its name, and in firmware-update mode its firmware version), under the busy overlay.
Item {
    id: layout
    required property SensorListPage page

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        Text {
            objectName: "ExplanationLabel"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: layout.width - 20
            Layout.topMargin: 6
            text: layout.page.ExplanationLabel.Text
            visible: layout.page.ExplanationLabel.IsVisible
            color: Style.color("Text")
            font.pixelSize: Style.fontSize(layout.page.ExplanationLabel.FontSize)
            wrapMode: Text.Wrap
        }
        ItemsListView {
            id: list
            objectName: "sensorList"
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
            Layout.preferredWidth: Math.min(layout.page.sensorList.WidthRequest, layout.width)
            Layout.fillHeight: true
            element: layout.page.sensorList
            delegate: Item {
                id: row
                // A SensorDataV2 cell of the page's view model.
                required property var item
                required property int index
                objectName: "sensorRow" + row.index
                width: ListView.view ? ListView.view.width : 0
                height: column.implicitHeight + 1
                Rectangle {
                    anchors.fill: parent
                    color: Style.color("Accent")
                    opacity: row.ListView.isCurrentItem ? 0.15 : 0
                }
                Column {
                    id: column
                    width: parent.width
                    Text {
                        objectName: "sensorName"
                        x: 20
                        width: row.width - 40
                        topPadding: 10
                        bottomPadding: 10
                        text: row.item ? row.item.SensorName : ""
                        color: Style.color("Text")
                        font.pixelSize: Style.fontSize("Medium")
                        elide: Text.ElideRight
                    }
                    Row {
                        objectName: "firmwareLine"
                        visible: row.item ? row.item.IsFirmUp : false
                        Text {
                            text: AppResources.STR_FIRMWARE_VERSION
                            color: Style.color("Text")
                            font.pixelSize: Style.fontSize("Small")
                        }
                        Text {
                            text: ": "
                            color: Style.color("Text")
                            font.pixelSize: Style.fontSize("Small")
                        }
                        Text {
                            objectName: "firmwareVersion"
                            text: row.item && row.item.FirmwareVersion ? row.item.FirmwareVersion : ""
                            color: Style.color("Text")
                            font.pixelSize: Style.fontSize("Small")
                        }
                    }
                }
                // The separator between rows.
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Style.color("White")
                }
            }
        }
    }

    BusyOverlay {
        busy: layout.page.busyScreen.IsVisible
        indicatorVisible: layout.page.busyIndicator.IsBusy
        running: layout.page.busyIndicator.IsBusy
    }
}
