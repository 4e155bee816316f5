import QtQuick
import QtQuick.Templates as T
import Velmora

// A list's scroll bar that never animates: its thumb and track show at once and hide at once.
// The controls' own bars fade in and out, also when an always-shown bar first appears; under
// software rendering every frame of a fade draws the whole window again (a page of charts made
// a quarter of a second of frames after it had appeared). While needed it shows when the list
// moves or the pointer is on it, and goes a moment after.
T.ScrollBar {
    id: bar
    // Seconds the bar stays after the list stopped moving.
    property int lingerMs: 3000
    property bool recentlyActive: false
    readonly property bool shown: bar.policy === T.ScrollBar.AlwaysOn || (bar.recentlyActive && bar.size < 1.0)

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    visible: bar.policy !== T.ScrollBar.AlwaysOff
    minimumSize: bar.orientation === Qt.Horizontal ? bar.height / Math.max(1, bar.width)
                                                   : bar.width / Math.max(1, bar.height)

    contentItem: Rectangle {
        implicitWidth: bar.interactive ? 12 : 6
        implicitHeight: bar.interactive ? 12 : 6
        visible: bar.shown
        color: bar.pressed ? Style.color("ScrollBarPressed")
             : bar.enabled && bar.interactive && bar.hovered ? Style.color("ScrollBarHovered")
             : Style.color("ScrollBarThumb")
    }
    background: Rectangle {
        implicitWidth: bar.interactive ? 12 : 6
        implicitHeight: bar.interactive ? 12 : 6
        visible: bar.shown && bar.size < 1.0
        color: Style.color("ScrollBarTrack")
    }

    onActiveChanged: {
        if (bar.active) {
            linger.stop()
            bar.recentlyActive = true
        } else {
            linger.restart()
        }
    }
    Timer {
        id: linger
        interval: bar.lingerMs
        onTriggered: bar.recentlyActive = false
    }
}
