import QtQuick
import QtQuick.Controls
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

    function policyOf(visibility: string): int {
        return visibility === "Always" ? ScrollBar.AlwaysOn
             : visibility === "Never" ? ScrollBar.AlwaysOff : ScrollBar.AsNeeded
    }

    model: list.element ? list.element.Rows : null
    visible: list.element ? list.element.IsVisible : true
    enabled: list.element ? list.element.IsEnabled : true
    currentIndex: list.element ? list.element.SelectedItemIndex : -1
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    // Rows are built as they come into view, plus one screen either way.
    cacheBuffer: list.orientation === ListView.Horizontal ? list.width : list.height

    ScrollBar.horizontal: ScrollBar {
        objectName: "horizontalScrollBar"
        policy: list.orientation === ListView.Horizontal ? list.policyOf(list.horizontalScrollBarVisibility) : ScrollBar.AlwaysOff
    }
    ScrollBar.vertical: ScrollBar {
        objectName: "verticalScrollBar"
        policy: list.orientation === ListView.Vertical ? list.policyOf(list.verticalScrollBarVisibility) : ScrollBar.AlwaysOff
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
