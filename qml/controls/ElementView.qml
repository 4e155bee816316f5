import QtQuick
import QtQuick.Controls
import Velmora
import Velmora.Kit

// One element drawn by its kind (a StackLayout's child): a label, a button, an entry, a check
// box, a switch, an image, a stepper, a date picker or a layout of its own.
Loader {
    id: host
    property var element: null
    property string elementKind: ""

    objectName: host.element && host.element.AutomationId !== "" ? "element:" + host.element.AutomationId : "element"
    visible: host.element ? host.element.IsVisible : true
    sourceComponent: host.elementKind === "Label" ? labelView
                   : host.elementKind === "Button" ? buttonView
                   : host.elementKind === "Entry" ? entryView
                   : host.elementKind === "CheckBox" ? checkBoxView
                   : host.elementKind === "Switch" ? switchView
                   : host.elementKind === "Image" ? imageView
                   : host.elementKind === "Stepper" ? stepperView
                   : host.elementKind === "DatePicker" ? datePickerView
                   : host.elementKind === "StackLayout" ? layoutView : null

    // The controls read the host's element (fine at run time; the checker of Qt 6.4 cannot be told
    // that a component may reach its file's ids).
    // qmllint disable unqualified
    Component {
        id: labelView
        Text {
            id: label
            readonly property LabelElement element: host.element
            text: label.element ? label.element.Text : ""
            color: label.element ? Style.pick(label.element.TextColor, Style.color("Text")) : Style.color("Text")
            font.pixelSize: Style.fontSize(label.element ? label.element.FontSize : "Default")
            font.bold: label.element ? label.element.IsBold : false
            horizontalAlignment: !label.element || label.element.HorizontalTextAlignment === "Start" ? Text.AlignLeft
                               : label.element.HorizontalTextAlignment === "Center" ? Text.AlignHCenter : Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            enabled: label.element ? label.element.IsEnabled : true
            MouseArea {
                anchors.fill: parent
                onClicked: if (label.element) label.element.Tap()
            }
        }
    }
    Component {
        id: buttonView
        Button {
            id: button
            readonly property ButtonElement element: host.element
            text: button.element ? button.element.Text : ""
            enabled: button.element ? button.element.IsEnabled : true
            font.pixelSize: Style.fontSize("Small")
            contentItem: Text {
                text: button.text
                font: button.font
                color: button.element ? Style.pick(button.element.TextColor, Style.color("Text")) : Style.color("Text")
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            background: Rectangle {
                implicitHeight: 32
                color: button.element ? Style.pick(button.element.BackgroundColor, Style.color("LightGray")) : Style.color("LightGray")
                opacity: button.enabled ? 1 : 0.5
            }
            onClicked: if (button.element) button.element.Click()
        }
    }
    Component {
        id: entryView
        EntryField { element: host.element }
    }
    Component {
        id: checkBoxView
        CheckBox {
            id: box
            readonly property CheckBoxElement element: host.element
            checked: box.element ? box.element.IsChecked : false
            enabled: box.element ? box.element.IsEnabled : true
            onToggled: if (box.element) box.element.IsChecked = box.checked
        }
    }
    Component {
        id: switchView
        Switch {
            id: toggle
            readonly property SwitchElement element: host.element
            checked: toggle.element ? toggle.element.IsToggled : false
            enabled: toggle.element ? toggle.element.IsEnabled : true
            onToggled: if (toggle.element) toggle.element.IsToggled = toggle.checked
        }
    }
    Component {
        id: imageView
        Image {
            id: picture
            readonly property ImageElement element: host.element
            source: picture.element ? picture.element.Source : ""
            fillMode: Image.PreserveAspectFit
        }
    }
    Component {
        id: stepperView
        StepperControl { element: host.element }
    }
    Component {
        id: datePickerView
        DatePickerField { element: host.element }
    }
    Component {
        id: layoutView
        // By address: a layout file cannot use itself by type.
        Loader {
            id: nested
            Component.onCompleted: nested.setSource("StackLayoutView.qml", { "element": host.element })
        }
    }
    // qmllint enable unqualified
}
