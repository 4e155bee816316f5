import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora
import Velmora.Pages as Pages
import Velmora.Texts

// How WPS works: the title, the picture, the two steps, and the back and search buttons at the
// bottom, on white.
Rectangle {
    id: layout
    required property Pages.WpsDescriptionPage page
    color: Style.color("White")

    Flickable {
        id: scroll
        objectName: "wpsDescriptionScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 60)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: column
            x: 20
            y: 30
            width: scroll.width - 40
            height: scroll.contentHeight - 60
            spacing: 6

            Text {
                objectName: "wpsTitleLabel"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 20
                Layout.bottomMargin: 20
                Layout.maximumWidth: column.width
                text: AppResources.STR_WPS_CONNECT
                color: Style.color("Black")
                font.pixelSize: Style.fontSize("Large")
                font.bold: true
                wrapMode: Text.Wrap
            }
            Image {
                objectName: "wpsStartImage"
                Layout.alignment: Qt.AlignHCenter | Qt.AlignVCenter
                Layout.preferredHeight: 120
                Layout.maximumWidth: column.width
                fillMode: Image.PreserveAspectFit
                source: "Assets/wps_start.png"
                sourceSize.height: 120
            }
            Text {
                objectName: "wpsConnectionLabel"
                Layout.topMargin: 20
                Layout.fillWidth: true
                text: AppResources.STR_WPS_CONNECTION
                color: Style.color("Black")
                font.pixelSize: Style.fontSize("Medium")
                wrapMode: Text.Wrap
            }
            LinesText {
                objectName: "howToConnectLabel"
                Layout.fillWidth: true
                lines: AppResources.STR_HOW_TO_CONNECT_VIA_WIFI
                color: Style.color("Black")
                font.pixelSize: Style.fontSize("Small")
            }
            Text {
                objectName: "searchConnectedLabel"
                Layout.topMargin: 20
                Layout.fillWidth: true
                text: AppResources.STR_SEARCH_CONNECTED_SENSOR
                color: Style.color("Black")
                font.pixelSize: Style.fontSize("Medium")
                wrapMode: Text.Wrap
            }
            LinesText {
                objectName: "tapSearchLabel"
                Layout.fillWidth: true
                lines: AppResources.STR_TAP_SEARCH_SENSOR_BUTTON
                color: Style.color("Black")
                font.pixelSize: Style.fontSize("Small")
            }
            Item {
                Layout.fillHeight: true
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom
                Layout.topMargin: 10
                Layout.bottomMargin: 10
                spacing: 6
                PageButton {
                    objectName: "BackButton"
                    padding: 20
                    element: layout.page.BackButton
                }
                PageButton {
                    objectName: "SearchButton"
                    Layout.fillWidth: true
                    topPadding: 20
                    bottomPadding: 20
                    element: layout.page.SearchButton
                }
            }
        }
    }
}
