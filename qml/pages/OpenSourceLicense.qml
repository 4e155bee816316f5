import QtQuick
import QtQuick.Controls
import Velmora
import Velmora.Pages

// The licence page: the heading over the list of libraries, each licence under its libraries as a
// link. The page's colours come from its elements (black on white, or white on black in the
// dark theme).
Item {
    id: layout
    required property OpenSourceLicense page

    Flickable {
        id: scroll
        objectName: "licenseScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: column
            x: 20
            width: scroll.width - 40
            spacing: 6

            Text {
                objectName: "HeadingLabel"
                anchors.horizontalCenter: parent.horizontalCenter
                text: layout.page.HeadingLabel.Text
                color: Style.pick(layout.page.HeadingLabel.TextColor, Style.color("Text"))
                font.pixelSize: Style.fontSize(layout.page.HeadingLabel.FontSize)
                font.bold: layout.page.HeadingLabel.IsBold
            }
            FormattedLabel {
                objectName: "LicenseList"
                width: Math.min(implicitWidth, column.width)
                element: layout.page.LicenseList
            }
        }
    }
}
