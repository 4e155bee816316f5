import QtQuick
import Velmora
import Velmora.Pages

// The settings menu: one row per entry on white, its title over its grey description, a light
// gray line between rows.
Rectangle {
    id: layout
    required property AppSettingPage page
    color: Style.color("White")

    ItemsListView {
        objectName: "appSettingList"
        // Not anchored: the page is laid out once with a negative height inside its navigation
        // page, which a list's cache buffer does not take.
        width: layout.width
        height: Math.max(0, layout.height)
        element: layout.page.appSettingList
        delegate: Rectangle {
            id: row
            required property AppSettingMenuItem item
            required property int index
            objectName: "settingRow" + row.index
            width: ListView.view ? ListView.view.width : 0
            height: cell.implicitHeight + 20 + 1
            color: Style.pick(row.item.backColor, "transparent")

            Column {
                id: cell
                x: 20
                y: 10
                width: row.width - 40
                spacing: 2
                Text {
                    objectName: "settingAreaTitle"
                    width: parent.width
                    visible: row.item.AreaTitleIsVisible
                    text: row.item.AreaTitle
                    color: "#808000"
                    font.pixelSize: Style.fontSize("Medium")
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "settingCellTitle"
                    width: parent.width
                    text: row.item.CellTitle
                    color: Style.color("Black")
                    font.pixelSize: Style.fontSize("Medium")
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "settingCellDescription"
                    width: parent.width
                    visible: row.item.CellDescriptionIsVisible
                    text: row.item.CellDescription
                    color: Style.color("Gray")
                    font.pixelSize: Style.fontSize("Default")
                    wrapMode: Text.Wrap
                }
            }
            Rectangle {
                objectName: "settingSeparator"
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Style.color("LightGray")
            }
        }
    }
}
