import QtQuick
import QtQuick.Window
import Velmora
import Velmora.Kit

// The window: the application's main page, the modal pages above it, then the alert dialogs.
// Plain Qt Quick here keeps the first frame quick; the dialogs' controls load with the first alert.
Window {
    id: window
    width: 1024
    height: 720
    visible: false
    title: "Velmora"
    color: Style.color("PageBackground")

    readonly property var app: KitShell.App

    PageHost {
        objectName: "mainPageHost"
        anchors.fill: parent
        page: window.app ? window.app.MainPage : null
    }

    Repeater {
        // A model, not a list: pushing or popping one modal page leaves the others' layouts be.
        model: window.app ? window.app.ModalModel : null
        delegate: Rectangle {
            id: modal
            required property var page
            anchors.fill: parent
            color: Style.color("PageBackground")
            // Clicks must not reach the pages underneath.
            MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true }
            PageHost { anchors.fill: parent; page: modal.page }
        }
    }

    Loader {
        anchors.fill: parent
        active: KitShell.Alerts.Pending.length > 0
        source: "AlertLayer.qml"
    }

    Shortcut {
        sequence: "Escape"
        onActivated: KitShell.BackPressed()
    }
}
