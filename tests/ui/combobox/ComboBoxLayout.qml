import QtQuick
import Velmora

// A layout outside the module's folder, as page layouts are, with one bound combo box.
Item {
    property var element
    width: 320
    height: 240
    BoundComboBox {
        x: 10
        y: 10
        width: 300
        element: parent.element
    }
}
