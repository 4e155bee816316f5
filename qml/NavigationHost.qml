import QtQuick
import QtQuick.Layouts
import Velmora

// A navigation page: its bar (menu button on a flyout's detail, back button, title or title
// view) over the current page of its stack.
Item {
    id: host
    property var page: null
    property var flyout: null
    readonly property var current: page ? page.CurrentPage : null
    readonly property bool barShown: current ? current.HasNavigationBar : false
    readonly property color barText: page ? Style.pick(page.BarTextColor, Style.color("BarText")) : Style.color("BarText")

    Rectangle {
        id: bar
        objectName: "navigationBar"
        visible: host.barShown
        height: host.barShown ? Style.barHeight : 0
        anchors { left: parent.left; right: parent.right; top: parent.top }
        color: host.page ? Style.pick(host.page.BarBackgroundColor, Style.color("DetailBar")) : Style.color("DetailBar")

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            spacing: 4
            BarButton {
                objectName: "menuButton"
                visible: host.flyout !== null
                text: "\u2630"
                color: host.barText
                onClicked: host.flyout.IsPresented = !host.flyout.IsPresented
            }
            BarButton {
                objectName: "backButton"
                visible: host.page !== null && host.page.Depth > 1 && host.current !== null && host.current.HasBackButton
                text: "\u2190"
                color: host.barText
                onClicked: host.page.GoBack()
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                readonly property var titleView: host.current ? host.current.TitleView : null
                Text {
                    objectName: "navigationTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    readonly property var tv: parent.titleView
                    // A title view spans the title area, widened or narrowed by its side margins;
                    // a centred one is centred there (a negative left margin evens out the buttons).
                    readonly property string align: tv && tv.HorizontalTextAlignment !== undefined ? tv.HorizontalTextAlignment : "Start"
                    readonly property real inset: align === "Start" ? (tv ? 16 : 8) : 0
                    x: (tv ? tv.Margin[0] : 0) + inset
                    width: parent.width - x - (tv ? tv.Margin[2] : 0)
                    horizontalAlignment: align === "Center" ? Text.AlignHCenter : align === "End" ? Text.AlignRight : Text.AlignLeft
                    visible: tv ? tv.IsVisible : true
                    text: tv ? (tv.Text !== undefined ? tv.Text : "") : (host.current ? host.current.Title : "")
                    color: tv && tv.TextColor !== undefined ? Style.pick(tv.TextColor, host.barText) : host.barText
                    font.pixelSize: tv && tv.FontSize !== undefined ? Style.fontSize(tv.FontSize) : Style.fontSize("Medium")
                    font.bold: tv && tv.IsBold !== undefined ? tv.IsBold : false
                    // A title too long for the bar is shortened as the title view asks.
                    readonly property string lineBreak: tv && tv.LineBreakMode !== undefined ? tv.LineBreakMode : "TailTruncation"
                    elide: lineBreak === "MiddleTruncation" ? Text.ElideMiddle
                         : lineBreak === "HeadTruncation" ? Text.ElideLeft : Text.ElideRight
                }
            }
        }
    }

    PageHost {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        page: host.current
    }
}
