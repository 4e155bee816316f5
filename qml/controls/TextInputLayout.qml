import QtQuick
import QtQuick.Controls
import Velmora

// An outlined text field with a floating hint, a helper or error line and a password toggle.
Item {
    id: root
    property alias text: field.text
    property alias field: field
    property string hint: ""
    property string helperText: ""
    property string errorText: ""
    property bool password: false
    property bool showPassword: false
    property int maximumLength: 32767
    implicitWidth: 280
    implicitHeight: box.height + helper.height + 6

    Rectangle {
        id: box
        width: parent.width
        height: 48
        radius: 4
        color: "transparent"
        border.width: field.activeFocus ? 2 : 1
        border.color: root.errorText !== "" ? Style.color("Red") : (field.activeFocus ? Style.color("SteelBlue") : Style.color("Gray"))

        Label {
            id: hintLabel
            text: root.hint
            x: 10
            readonly property bool floating: field.activeFocus || field.text !== ""
            y: floating ? -height / 2 : (box.height - height) / 2
            font.pixelSize: floating ? Style.fontSize("Caption") : Style.fontSize("Default")
            color: root.errorText !== "" ? Style.color("Red") : Style.color("Gray")
            background: Rectangle { color: Style.color("PageBackground"); visible: hintLabel.floating }
            leftPadding: 2
            rightPadding: 2
        }
        TextField {
            id: field
            anchors { left: parent.left; right: toggle.left; verticalCenter: parent.verticalCenter; leftMargin: 8 }
            background: null
            maximumLength: root.maximumLength
            echoMode: root.password && !root.showPassword ? TextInput.Password : TextInput.Normal
        }
        ToolButton {
            id: toggle
            objectName: "passwordToggle"
            visible: root.password
            width: visible ? implicitWidth : 0
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            text: root.showPassword ? "\u25C9" : "\u25CE"
            onClicked: root.showPassword = !root.showPassword
        }
    }
    Label {
        id: helper
        anchors { top: box.bottom; topMargin: 4; left: parent.left; leftMargin: 10 }
        text: root.errorText !== "" ? root.errorText : root.helperText
        visible: text !== ""
        height: visible ? implicitHeight : 0
        color: root.errorText !== "" ? Style.color("Red") : Style.color("Gray")
        font.pixelSize: Style.fontSize("Caption")
    }
}
