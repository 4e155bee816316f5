import QtQuick
import QtQuick.Controls
import Velmora
import Velmora.Kit

// A one-line text field that shows and edits its Entry element: text both ways, placeholder,
// password, length limit, Enter, spell checking and text prediction. A numeric entry asks the
// input method for digits; what is typed reaches the element unchanged (its page decides what it
// accepts).
TextField {
    id: field
    property EntryElement element: null
    property string fontSize: "Default"
    property color textColor: Style.color("Text")
    property color fieldColor: Style.color("PageBackground")

    text: field.element ? field.element.Text : ""
    placeholderText: field.element ? field.element.Placeholder : ""
    echoMode: field.element && field.element.IsPassword ? TextInput.Password : TextInput.Normal
    maximumLength: field.element && field.element.MaxLength >= 0 ? field.element.MaxLength : 32767
    // Digits for a numeric entry; no dictionary (corrections, completions) when the entry turns
    // spell checking or text prediction off.
    inputMethodHints: !field.element ? Qt.ImhNone
        : (field.element.IsNumeric ? Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText : Qt.ImhNone)
          | (field.element.IsSpellCheckEnabled && field.element.IsTextPredictionEnabled ? Qt.ImhNone
             : Qt.ImhNoPredictiveText)
    visible: field.element ? field.element.IsVisible : true
    enabled: field.element ? field.element.IsEnabled : true
    font.pixelSize: Style.fontSize(field.fontSize)
    color: field.textColor
    selectByMouse: true
    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 32
        color: field.element ? Style.pick(field.element.BackgroundColor, field.fieldColor) : field.fieldColor
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Style.color("Accent") : Style.color("Outline")
        opacity: field.enabled ? 1 : 0.5
    }

    onTextEdited: if (field.element) field.element.Text = field.text
    onAccepted: if (field.element) field.element.Complete()
}
