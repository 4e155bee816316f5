import QtQuick
import QtQuick.Layouts
import Velmora
import Velmora.Kit

// The children of a StackLayout element, drawn one after another (vertically or horizontally,
// with its Spacing), each as its kind of control with its own WidthRequest, HeightRequest and
// HorizontalOptions. Page code adds and removes children at run time; each comes and goes
// alone, so the other children's controls stay as they are. A child layout is drawn the same way.
GridLayout {
    id: stack
    property StackLayoutElement element: null
    readonly property bool vertical: stack.element ? stack.element.Orientation === "Vertical" : true

    flow: stack.vertical ? GridLayout.TopToBottom : GridLayout.LeftToRight
    rowSpacing: stack.element ? stack.element.Spacing : 6
    columnSpacing: stack.element ? stack.element.Spacing : 6
    visible: stack.element ? stack.element.IsVisible : true
    enabled: stack.element ? stack.element.IsEnabled : true

    Repeater {
        model: stack.element ? stack.element.ChildrenModel : null
        // Each child reads the stack (fine at run time; the checker of Qt 6.4 cannot be told that a
        // delegate may reach its file's ids).
        // qmllint disable unqualified
        delegate: ElementView {
            required property var view
            required property string kind
            element: view
            elementKind: kind
            // Along the stack's axis a child keeps its size; across it, its options place it.
            Layout.preferredWidth: view && view.WidthRequest >= 0 ? view.WidthRequest : -1
            Layout.preferredHeight: view && view.HeightRequest >= 0 ? view.HeightRequest : -1
            Layout.fillWidth: stack.vertical && view && view.HorizontalOptions === "Fill" && view.WidthRequest < 0
            Layout.alignment: (!view || !stack.vertical ? Qt.AlignLeft
                              : view.HorizontalOptions === "Center" ? Qt.AlignHCenter
                              : view.HorizontalOptions === "End" ? Qt.AlignRight : Qt.AlignLeft) | Qt.AlignVCenter
        }
        // qmllint enable unqualified
    }
}
