import QtQuick
import QtQuick.Layouts
import Velmora
import Velmora.Pages
import Velmora.Texts

// The CSV export: the download period with its start and end dates on top, the note and the
// download button at the bottom, on white, under the busy overlay with its status line.
Item {
    id: layout
    required property SaveCsvPage page

    Rectangle {
        anchors.fill: parent
        color: Style.color("White")

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            spacing: 6

            Text {
                objectName: "SavePeriod"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 20
                text: layout.page.SavePeriod.Text
                color: Style.pick(layout.page.SavePeriod.TextColor, Style.color("Black"))
                font.pixelSize: Style.fontSize(layout.page.SavePeriod.FontSize)
                font.bold: layout.page.SavePeriod.IsBold
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 12
                Text {
                    objectName: "startDateLabel"
                    text: AppResources.STR_CSV_START_DATE
                    color: Style.color("Black")
                    font.pixelSize: Style.fontSize("Medium")
                }
                DatePickerField {
                    objectName: "startDatePicker"
                    element: layout.page.startDatePicker
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 12
                Text {
                    objectName: "endDateLabel"
                    text: AppResources.STR_CSV_END_DATE
                    color: Style.color("Black")
                    font.pixelSize: Style.fontSize("Medium")
                }
                DatePickerField {
                    objectName: "endDatePicker"
                    element: layout.page.endDatePicker
                }
            }
            Item {
                Layout.fillHeight: true
            }
            Text {
                objectName: "csvInfo"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: layout.width - 40
                text: AppResources.STR_CSV_INFO
                color: Style.color("Black")
                font.pixelSize: Style.fontSize("Small")
                wrapMode: Text.Wrap
            }
            PageButton {
                objectName: "CsvDaybutton"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 10
                Layout.bottomMargin: 10
                padding: 20
                element: layout.page.CsvDaybutton
            }
        }
    }

    BusyOverlay {
        busy: layout.page.busyScreen.IsVisible
        indicatorVisible: layout.page.busyIndicator.IsVisible
        running: layout.page.busyIndicator.IsVisible
        status: layout.page.busyStatusLabel.IsVisible ? layout.page.busyStatusLabel.Text : ""
    }
}
