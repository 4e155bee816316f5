import QtQuick
import Velmora
import Velmora.Pages as Pages

// The flyout menu: one row per entry, its icon beside its title in white.
Item {
    id: layout
    required property Pages.FlyoutMenuPage page

    ItemsListView {
        objectName: "listView"
        anchors.fill: parent
        element: layout.page.listView
        delegate: Item {
            id: row
            required property Pages.FlyoutPageItem item
            required property int index
            objectName: "flyoutRow" + row.index
            width: ListView.view ? ListView.view.width : 0
            height: 10 + 30 + 10
            Rectangle {
                anchors.fill: parent
                color: Style.color("White")
                opacity: row.ListView.isCurrentItem ? 0.12 : 0
            }
            Image {
                objectName: "flyoutRowIcon"
                x: 5
                y: 10
                width: 30
                height: 30
                fillMode: Image.PreserveAspectFit
                source: row.item.IconSource
                sourceSize.width: 60
                sourceSize.height: 60
            }
            Text {
                objectName: "flyoutRowTitle"
                x: 5 + 30 + 6
                width: row.width - x - 5
                anchors.verticalCenter: parent.verticalCenter
                text: row.item.Title
                color: Style.color("White")
                font.pixelSize: Style.fontSize("Default")
                elide: Text.ElideRight
            }
        }
    }
}
