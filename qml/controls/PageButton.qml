import QtQuick
import QtQuick.Templates as T
import Velmora
import Velmora.Kit

// A page's button: shows its Button element (text, text and background colour, visibility,
// enabled state) and reports a click as the element's Clicked event. It draws itself, so it is
// built on the template alone: the controls' style (and its import, a good part of a page's first
// load) is not needed. Sizes and paddings are those the style's button gives.
T.Button {
    id: button
    property ButtonElement element: null
    property string fontSize: "Small"
    readonly property color fill: button.element ? Style.pick(button.element.BackgroundColor, Style.color("Accent"))
                                                 : Style.color("Accent")
    text: button.element ? button.element.Text : ""
    visible: button.element ? button.element.IsVisible : true
    enabled: button.element ? button.element.IsEnabled : true
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    // The style's button is a little flatter than wide; a padding the layout gives holds on
    // every side, as a layout's padding means.
    padding: 15
    verticalPadding: padding === 15 ? 11 : padding
    font.pixelSize: Style.fontSize(button.fontSize)

    contentItem: Text {
        text: button.text
        font: button.font
        color: button.element ? Style.pick(button.element.TextColor, Style.color("Text")) : Style.color("Text")
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: 40
        color: button.down ? Qt.darker(button.fill, 1.2) : button.fill
        opacity: button.enabled ? 1.0 : 0.5
    }
    onClicked: {
        if (button.element)
            button.element.Click()
    }
}
