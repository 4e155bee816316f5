import QtQuick
import QtQuick.Layouts

// A text of several lines from the text table, wrapped where its room is narrower. The texts
// carry Windows line ends; a bare line feed breaks the line here. Qt counts a wrapping text's
// lines end to end in its implicit width, so a layout would make its box as wide as all lines
// in a row (and a centred box would sit off centre); it asks for its widest line instead.
Text {
    id: label
    property string lines: ""
    text: label.lines.replace(/\r\n/g, "\n")
    wrapMode: Text.Wrap
    Layout.preferredWidth: natural.implicitWidth + label.leftPadding + label.rightPadding

    Text {
        id: natural
        visible: false
        text: label.text
        font: label.font
    }
}
