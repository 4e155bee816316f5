import QtQuick
import QtQuick.Layouts
import Velmora
import Velmora.Texts
import Velmora.KitSamples as Samples

// The stand-in page's layout, written as a page layout is: named after its page, the page's
// module imported under a name (the file's own type would hide the page type otherwise), a
// typed page, every element reached through it, the kit's controls, texts by key and images by
// their design path.
Rectangle {
    id: root
    required property Samples.KitSamplePage page
    color: Style.color("PageBackground")

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        RowLayout {
            spacing: 12
            Image {
                objectName: "logo"
                source: root.page.logo.Source
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
            }
            Text {
                objectName: "okText"
                text: AppResources.STR_OK
                color: Style.color("Text")
                font.pixelSize: Style.fontSize("Medium")
            }
            LinkLabel {
                objectName: "forgotPasswordLink"
                element: root.page.forgotPassword
            }
        }

        RowLayout {
            spacing: 12
            TextInputLayout {
                objectName: "emailLayout"
                Layout.preferredWidth: 260
                inputView: root.page.InputEmail
                hint: AppResources.STR_MAILADDRESS
                isHintAlwaysFloated: true
            }
            TextInputLayout {
                objectName: "passwordLayout"
                Layout.preferredWidth: 260
                inputView: root.page.InputPassword
                hint: AppResources.STR_PASSWORD
                helperText: AppResources.STR_PASSWORD_HINT
                isHintAlwaysFloated: true
                enablePasswordVisibilityToggle: true
            }
            TextInputLayout {
                objectName: "plainLayout"
                Layout.preferredWidth: 160
                hint: "Plain"
            }
        }

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            ItemsListView {
                objectName: "menuList"
                element: root.page.listView
                Layout.preferredWidth: 200
                Layout.preferredHeight: 130
                delegate: Rectangle {
                    id: row
                    required property Samples.SampleRow item
                    required property int index
                    objectName: "menuRow"
                    width: 200
                    height: 40
                    color: ListView.isCurrentItem ? Style.color("LightGray") : Style.color("FlyoutBackground")
                    Image {
                        x: 5
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        height: 24
                        source: row.item.IconSource
                    }
                    Text {
                        objectName: "menuRowTitle"
                        x: 40
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.item.Title
                        color: Style.color("White")
                    }
                }
            }
            LineChart {
                objectName: "standaloneChart"
                element: root.page.co2Chart
                Layout.preferredWidth: 200
                Layout.preferredHeight: 120
            }
        }

        ItemsListView {
            objectName: "cellList"
            element: root.page.cellList
            orientation: ListView.Horizontal
            horizontalScrollBarVisibility: "Always"
            spacing: 5
            Layout.fillWidth: true
            Layout.preferredHeight: 190
            delegate: Rectangle {
                id: cell
                required property Samples.SampleCell item
                objectName: "cell"
                width: 200
                height: 180
                color: cell.item.BackColor
                Column {
                    anchors.fill: parent
                    anchors.margins: 5
                    Text {
                        objectName: "cellName"
                        text: cell.item.SensorName
                        font.pixelSize: Style.fontSize("Small")
                    }
                    Text {
                        objectName: "cellCo2"
                        text: cell.item.CO2
                        font.bold: true
                        font.pixelSize: Style.fontSize("Large")
                    }
                    LineChart {
                        objectName: "cellChart"
                        element: cell.item.Co2Chart
                        width: 190
                        height: 60
                    }
                    Text {
                        objectName: "cellOffline"
                        visible: cell.item.IsOffline
                        text: AppResources.STR_OFFLINE
                        color: Style.color("OrangeRed")
                        font.pixelSize: Style.fontSize("Small")
                    }
                }
            }
        }
    }

    BusyOverlay {
        objectName: "busyOverlay"
        busy: root.page.IsBusy
        status: AppResources.STR_LOADING
    }
}
