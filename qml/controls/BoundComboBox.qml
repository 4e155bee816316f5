import QtQuick
import QtQuick.Controls
import Velmora
import Velmora.Kit

// The combo box of the page layouts, bound to a ComboBox element: it shows the element's items
// and selection; a choice of the user goes to the element (SelectRow), whose SelectionChanged the
// page handles. Not editable, one selection.
ComboBox {
    id: box
    property ComboBoxElement element: null
    objectName: element ? element.objectName : ""
    model: element ? element.ItemsSource : []
    currentIndex: element ? element.SelectedIndex : -1
    visible: element ? element.IsVisible : true
    enabled: element ? element.IsEnabled : true
    editable: false
    font.family: "Arial"
    implicitHeight: 40
    palette.text: Style.color("Black")
    palette.buttonText: Style.color("Black")

    // An indicator and rows of our own: the styles' image-based ones leak their textures on Qt 6.4.
    indicator: Text {
        x: box.width - width - 10
        y: (box.height - height) / 2
        text: "\u25BE"
        color: Style.color("Black")
        font.pixelSize: Style.fontSize("Default")
    }
    delegate: ItemDelegate {
        // qmllint disable unqualified
        required property int index
        required property var modelData
        width: box.width
        text: modelData
        font: box.font
        highlighted: box.highlightedIndex === index
    }

    function resync() {
        if (box.element && box.currentIndex !== box.element.SelectedIndex)
            box.currentIndex = Qt.binding(() => box.element ? box.element.SelectedIndex : -1)
    }
    // The element's selection is the one shown. The box may pick an item by itself (after a new
    // model); checked once the change is over, so that a choice of the user reaches the element
    // (activated) first.
    onCurrentIndexChanged: resyncLater.restart()
    Timer {
        id: resyncLater
        interval: 0
        onTriggered: box.resync()
    }
    onActivated: (index) => {
        if (box.element)
            box.element.SelectRow(index)
    }
}
