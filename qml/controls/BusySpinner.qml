import QtQuick
import Velmora

// The busy indicator: twelve spokes whose bright end moves round in steps, a few steps a second,
// instead of a continuous animation. Under software rendering every change of the window makes
// the whole scene render again; a continuous animation does that every frame (several cores over
// a page of charts), these steps only a few times a second. It stands still while hidden.
Item {
    id: spinner
    property bool running: false
    property color color: Style.color("BusySpinner")
    property int stepsPerSecond: 8
    property int step: 0
    implicitWidth: 120
    implicitHeight: 120

    Timer {
        interval: Math.round(1000 / Math.max(1, spinner.stepsPerSecond))
        repeat: true
        running: spinner.running && spinner.visible
        onTriggered: spinner.step = (spinner.step + 1) % 12
    }

    Item {
        id: wheel
        anchors.centerIn: parent
        width: Math.min(spinner.width, spinner.height)
        height: width
        rotation: spinner.step * 30
        Repeater {
            model: 12
            // Each spoke reads the wheel and the spinner (fine at run time; the checker of
            // Qt 6.4 cannot be told that a delegate may reach its file's ids).
            // qmllint disable unqualified
            delegate: Rectangle {
                id: spoke
                required property int index
                width: wheel.width * 0.08
                height: wheel.height * 0.27
                radius: width / 2
                x: (wheel.width - width) / 2
                y: 0
                color: spinner.color
                // The brightest spoke leads (clockwise), the others fade behind it.
                opacity: 0.2 + 0.8 * (spoke.index / 11)
                transform: Rotation {
                    origin.x: spoke.width / 2
                    origin.y: wheel.height / 2
                    angle: spoke.index * 30
                }
            }
            // qmllint enable unqualified
        }
    }
}
