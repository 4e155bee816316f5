import QtQuick
import QtQuick.Controls
import Velmora
import Velmora.Kit

// The outlined text input layout: a field inside an outline, its hint on the outline (always
// there with isHintAlwaysFloated, else while the field has focus or text), a helper or error line
// under it and, for passwords, a toggle that shows the typed text. The field shows and edits its
// Entry element (inputView): text both ways, placeholder, password, length limit, Enter.
// Properties follow the design's names, with the lower-case start that QML requires.
Item {
    id: root
    property EntryElement inputView: null
    property string hint: ""
    property string helperText: ""
    property string errorText: ""
    property bool isHintAlwaysFloated: false
    // Only the outlined container is drawn.
    property string containerType: "Outlined"
    property color containerBackgroundColor: "transparent"
    // The entry's own background, inside the outline (none unless asked for).
    property color inputBackgroundColor: "transparent"
    property color unfocusedColor: Style.color("Outline")
    property color focusedColor: Style.color("Accent")
    property color hintColor: Style.color("SecondaryText")
    property color helperColor: Style.color("SecondaryText")
    property string hintFontSize: "Default"
    property string helperFontSize: "Caption"
    property string inputFontSize: "Default"
    // Behind the floated hint, so that the outline does not run through it.
    property color hintBackgroundColor: Style.color("PageBackground")
    property bool enablePasswordVisibilityToggle: false
    property bool showPassword: false
    readonly property bool hintFloated: root.isHintAlwaysFloated || field.activeFocus || field.text !== ""
    readonly property bool hasError: root.errorText !== ""
    property alias text: field.text
    property alias field: field

    visible: root.inputView ? root.inputView.IsVisible : true
    enabled: root.inputView ? root.inputView.IsEnabled : true
    implicitWidth: 280
    implicitHeight: box.y + box.height + (helper.visible ? helper.height + 4 : 0)

    Rectangle {
        id: box
        objectName: "textInputBox"
        // Room above the outline for the floated hint's upper half.
        y: Math.round(Style.fontSize("Caption") * 0.7)
        width: parent.width
        height: 48
        radius: 4
        color: root.containerBackgroundColor
        border.width: field.activeFocus ? 2 : 1
        border.color: root.hasError ? Style.color("Error") : (field.activeFocus ? root.focusedColor : root.unfocusedColor)

        Rectangle {
            id: fieldBackground
            objectName: "textInputFieldBackground"
            anchors.fill: parent
            anchors.margins: box.border.width
            radius: Math.max(0, box.radius - box.border.width)
            color: root.inputBackgroundColor
            visible: color.a > 0
        }
        TextField {
            id: field
            objectName: "textInputField"
            // The input view's own margin, left and right, inside the outline.
            anchors {
                left: parent.left
                right: toggle.left
                verticalCenter: parent.verticalCenter
                leftMargin: 8 + (root.inputView ? root.inputView.Margin[0] : 0)
                rightMargin: root.inputView ? root.inputView.Margin[2] : 0
            }
            background: null
            font.pixelSize: Style.fontSize(root.inputFontSize)
            color: Style.color("Text")
            text: root.inputView ? root.inputView.Text : ""
            // The placeholder only once the hint has moved out of its way.
            placeholderText: root.hintFloated && root.inputView ? root.inputView.Placeholder : ""
            maximumLength: root.inputView && root.inputView.MaxLength >= 0 ? root.inputView.MaxLength : 32767
            echoMode: root.inputView && root.inputView.IsPassword && !root.showPassword ? TextInput.Password : TextInput.Normal
            inputMethodHints: root.inputView && root.inputView.IsNumeric ? Qt.ImhDigitsOnly : Qt.ImhNone
            onTextEdited: {
                if (root.inputView)
                    root.inputView.Text = field.text
            }
            onAccepted: {
                if (root.inputView)
                    root.inputView.Complete()
            }
        }
        Text {
            id: toggle
            objectName: "passwordToggle"
            visible: root.enablePasswordVisibilityToggle
            width: visible ? 40 : 0
            height: parent.height
            anchors.right: parent.right
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: root.showPassword ? "\u25C9" : "\u25CE"
            color: root.unfocusedColor
            font.pixelSize: Style.fontSize("Large")
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.showPassword = !root.showPassword
            }
        }
    }
    Text {
        id: hintLabel
        objectName: "textInputHint"
        text: root.hint
        x: 10
        y: root.hintFloated ? box.y - height / 2 : box.y + (box.height - height) / 2
        leftPadding: 2
        rightPadding: 2
        font.pixelSize: root.hintFloated ? Style.fontSize("Caption") : Style.fontSize(root.hintFontSize)
        color: root.hasError ? Style.color("Error") : (field.activeFocus ? root.focusedColor : root.hintColor)
        Rectangle {
            z: -1
            anchors.fill: parent
            color: root.hintBackgroundColor
            // Without a hint there is nothing to keep the outline off.
            visible: root.hintFloated && root.hint !== ""
        }
    }
    Text {
        id: helper
        objectName: "textInputHelper"
        anchors { top: box.bottom; topMargin: 4; left: parent.left; leftMargin: 10; right: parent.right }
        text: root.hasError ? root.errorText : root.helperText
        visible: text !== ""
        wrapMode: Text.Wrap
        color: root.hasError ? Style.color("Error") : root.helperColor
        font.pixelSize: Style.fontSize(root.helperFontSize)
    }
}
