import QtQuick
import QtQuick.Controls
import Velmora
import Velmora.Kit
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
            // The list's spans one under the other, one Text each: Qt 6.4 draws a stray
            // underline in a long rich text with many underlined runs (as one FormattedLabel).
            // A line break ends the line of the span before it; a second one is a blank line.
            Column {
                id: list
                objectName: "LicenseList"
                readonly property var label: layout.page.LicenseList
                visible: list.label.IsVisible
                Repeater {
                    model: list.label.FormattedText ? list.label.FormattedText.Spans : []
                    // qmllint disable unqualified
                    delegate: Text {
                        id: span
                        required property SpanElement modelData
                        required property int index
                        readonly property bool lineBreak: span.modelData.Text === "\n" || span.modelData.Text === "\r\n"
                        readonly property bool blankLine: span.lineBreak && (span.index === 0
                            || list.label.FormattedText.Spans[span.index - 1].Text === "\n")
                        objectName: span.lineBreak ? "licenseLineBreak" : (span.modelData.IsTappable ? "licenseLink" : "licenseLibrary")
                        visible: !span.lineBreak || span.blankLine
                        text: span.lineBreak ? " " : span.modelData.Text
                        color: Style.pick(span.modelData.TextColor, Style.pick(list.label.TextColor, Style.color("Text")))
                        font.pixelSize: Style.fontSize(span.modelData.FontSize !== "" ? span.modelData.FontSize : list.label.FontSize)
                        font.bold: span.modelData.IsBold || list.label.IsBold
                        font.underline: span.modelData.TextDecorations === "Underline"
                        font.strikeout: span.modelData.TextDecorations === "Strikethrough"
                        width: Math.min(implicitWidth, column.width)
                        wrapMode: Text.Wrap
                        MouseArea {
                            anchors.fill: parent
                            enabled: span.modelData.IsTappable
                            cursorShape: span.modelData.IsTappable ? Qt.PointingHandCursor : Qt.ArrowCursor
                            onClicked: span.modelData.Tap()
                        }
                    }
                    // qmllint enable unqualified
                }
            }
        }
    }
}
