import QtQuick
import Velmora
import Velmora.Kit

// A label that is tapped (the design's Label with a tap gesture recognizer): shows its Label
// element and reports a click as the element's Tapped event. Underlined unless told otherwise.
Text {
    id: link
    property LabelElement element: null
    property bool underline: true
    text: link.element ? link.element.Text : ""
    visible: link.element ? link.element.IsVisible : true
    enabled: link.element ? link.element.IsEnabled : true
    color: link.element ? Style.pick(link.element.TextColor, Style.color("Text")) : Style.color("Text")
    font.pixelSize: Style.fontSize(link.element ? link.element.FontSize : "Default")
    font.bold: link.element ? link.element.IsBold : false
    font.underline: link.underline
    horizontalAlignment: !link.element || link.element.HorizontalTextAlignment === "Start" ? Text.AlignLeft
                       : link.element.HorizontalTextAlignment === "Center" ? Text.AlignHCenter : Text.AlignRight
    wrapMode: Text.Wrap

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            if (link.element)
                link.element.Tap()
        }
    }
}
