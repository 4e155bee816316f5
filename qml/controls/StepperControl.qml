import QtQuick
import QtQuick.Controls
import Velmora
import Velmora.Kit

// The stepper: a minus and a plus button side by side, each one Increment of its Stepper
// element; a button stands disabled at its end of the range.
Row {
    id: stepper
    property StepperElement element: null
    spacing: 0
    visible: stepper.element ? stepper.element.IsVisible : true
    enabled: stepper.element ? stepper.element.IsEnabled : true
    opacity: stepper.element ? stepper.element.Opacity : 1

    // The buttons read the stepper (fine at run time; the checker of Qt 6.4 cannot be told that an
    // inline component may reach its file's ids).
    // qmllint disable unqualified
    component StepButton: Button {
        id: step
        implicitWidth: 48
        implicitHeight: 32
        font.pixelSize: Style.fontSize("Large")
        background: Rectangle {
            color: stepper.element ? Style.pick(stepper.element.BackgroundColor, Style.color("LightGray")) : Style.color("LightGray")
            border.width: 1
            border.color: Style.color("Outline")
            opacity: step.enabled ? 1 : 0.5
        }
    }
    // qmllint enable unqualified

    StepButton {
        objectName: "stepDown"
        text: "\u2212"
        enabled: stepper.element ? stepper.element.CanStepDown : false
        onClicked: if (stepper.element) stepper.element.StepDown()
    }
    StepButton {
        objectName: "stepUp"
        text: "+"
        enabled: stepper.element ? stepper.element.CanStepUp : false
        onClicked: if (stepper.element) stepper.element.StepUp()
    }
}
