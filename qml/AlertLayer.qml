import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora
import Velmora.Kit

// The alert presenter's dialogs: alerts with one or two buttons, prompts with a field. One dialog
// at a time, the oldest first: a later alert waits, and the open one is never rebuilt under the
// user's typing when the queue changes.
Item {
    id: alerts
    property var presenter: KitShell.Alerts
    readonly property var pending: presenter ? presenter.Pending : []
    property var shown: null

    function showOldest() {
        const oldest = pending.length > 0 ? pending[0] : null
        if ((oldest ? oldest.id : -1) !== (shown ? shown.id : -1))
            shown = oldest
    }
    onPendingChanged: showOldest()
    Component.onCompleted: showOldest()

    Repeater {
        model: alerts.shown ? [alerts.shown] : []
        // The dialog answers through the layer's presenter (a delegate reaching its file's ids
        // is fine at run time; the checker of Qt 6.4 cannot be told so otherwise).
        // qmllint disable unqualified
        delegate: Item {
            id: entry
            required property var modelData
            Dialog {
                id: dialog
                objectName: "alertDialog"
                parent: Overlay.overlay
                anchors.centerIn: parent
                width: Math.min(440, alerts.width - 40)
                modal: true
                closePolicy: Popup.CloseOnEscape
                title: entry.modelData.title
                visible: true
                property bool answered: false

                function answer(accepted) {
                    if (answered)
                        return
                    answered = true
                    alerts.presenter.Answer(entry.modelData.id, accepted, field.text)
                }

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 12
                    Label {
                        objectName: "alertMessage"
                        Layout.fillWidth: true
                        text: entry.modelData.message
                        wrapMode: Text.Wrap
                    }
                    TextField {
                        id: field
                        objectName: "promptField"
                        Layout.fillWidth: true
                        visible: entry.modelData.isPrompt
                        placeholderText: entry.modelData.isPrompt ? entry.modelData.placeholder : ""
                        text: entry.modelData.isPrompt ? entry.modelData.initialValue : ""
                        maximumLength: entry.modelData.isPrompt && entry.modelData.maxLength >= 0 ? entry.modelData.maxLength : 32767
                        inputMethodHints: entry.modelData.isPrompt && entry.modelData.numeric ? Qt.ImhDigitsOnly : Qt.ImhNone
                        onAccepted: dialog.answer(true)
                    }
                    RowLayout {
                        Layout.alignment: Qt.AlignRight
                        Button {
                            objectName: "alertAccept"
                            visible: entry.modelData.accept !== ""
                            text: entry.modelData.accept
                            onClicked: dialog.answer(true)
                        }
                        Button {
                            objectName: "alertCancel"
                            text: entry.modelData.cancel
                            onClicked: dialog.answer(false)
                        }
                    }
                }
                onClosed: answer(false)
            }
        }
        // qmllint enable unqualified
    }
}
