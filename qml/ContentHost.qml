import QtQuick
import Velmora

// A content page: its background and padding, and its own layout file.
Rectangle {
    id: host
    property var page: null
    color: page ? Style.pick(page.BackgroundColor, Style.color("PageBackground")) : Style.color("PageBackground")
    objectName: page ? "content:" + page.objectName : "content"

    Loader {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: host.page ? host.page.Padding[0] : 0
        anchors.topMargin: host.page ? host.page.Padding[1] : 0
        anchors.rightMargin: host.page ? host.page.Padding[2] : 0
        anchors.bottomMargin: host.page ? host.page.Padding[3] : 0
        Component.onCompleted: host.reload()
    }
    onPageChanged: reload()

    function reload() {
        if (page && page.Layout.toString() !== "")
            layout.setSource(page.Layout, { "page": page })
        else
            layout.source = ""
    }
}
