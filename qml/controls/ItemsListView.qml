import QtQuick
import QtQuick.Templates as T
import Velmora.Kit

// A list of rows from a ListView element: one delegate per object of its ItemsSource. The
// delegate declares `required property <RowType> item` (and `required property int index` when
// it needs the row number) and binds the row object's properties. A click on a row taps it: the
// row is selected (the element's ItemSelected, when that changes), then ItemTapped follows.
// Scroll bars: "Default" (while scrolling), "Always" or "Never", as the design's
// ScrollBarVisibility.
ListView {
    id: list
    property ListViewElement element: null
    property string horizontalScrollBarVisibility: "Default"
    property string verticalScrollBarVisibility: "Default"
    // The user has moved the list (dragged, flicked, wheeled or taken a scroll bar).
    property bool moved: false

    function policyOf(visibility: string): int {
        return visibility === "Always" ? T.ScrollBar.AlwaysOn
             : visibility === "Never" ? T.ScrollBar.AlwaysOff : T.ScrollBar.AsNeeded
    }

    model: list.element ? list.element.Rows : null
    visible: list.element ? list.element.IsVisible : true
    enabled: list.element ? list.element.IsEnabled : true
    currentIndex: list.element ? list.element.SelectedItemIndex : -1
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    // Rows are built as they come into view. Once the list has been moved, one screen either way
    // is built ahead as well, in the window's idle time; until then only the rows in view are
    // built, and a page that has just appeared draws no frames for rows out of sight.
    cacheBuffer: !list.moved ? 0 : list.orientation === ListView.Horizontal ? list.width : list.height
    onMovementStarted: list.moved = true

    // Bars that never animate (ListScrollBar.qml).
    T.ScrollBar.horizontal: ListScrollBar {
        objectName: "horizontalScrollBar"
        onPressedChanged: {
            if (pressed)
                list.moved = true
        }
        policy: list.orientation === ListView.Horizontal ? list.policyOf(list.horizontalScrollBarVisibility) : T.ScrollBar.AlwaysOff
    }
    T.ScrollBar.vertical: ListScrollBar {
        objectName: "verticalScrollBar"
        onPressedChanged: {
            if (pressed)
                list.moved = true
        }
        policy: list.orientation === ListView.Vertical ? list.policyOf(list.verticalScrollBarVisibility) : T.ScrollBar.AlwaysOff
    }

    TapHandler {
        onTapped: (eventPoint) => {
            const p = eventPoint.position
            const row = list.indexAt(p.x + list.contentX, p.y + list.contentY)
            if (row >= 0 && list.element)
                list.element.TapRow(row)
        }
    }
}
