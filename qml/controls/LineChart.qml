import QtQuick
import QtCharts
import Velmora
import Velmora.Kit

// The mini chart: the line of a Chart element's points over time, with no axes, labels, grid or
// legend. The element feeds the series in one step whenever its points change; nothing of the
// chart is drawn again in between (no animation). The background follows the theme.
ChartView {
    id: view
    property ChartElement element: null
    legend.visible: false
    antialiasing: true
    animationOptions: ChartView.NoAnimation
    backgroundColor: view.element ? Style.pick(view.element.BackgroundColor, Style.color("ChartBackground")) : Style.color("ChartBackground")
    backgroundRoundness: 0
    dropShadowEnabled: false
    margins.left: 0
    margins.right: 0
    margins.top: 0
    margins.bottom: 0
    visible: view.element ? view.element.IsVisible : true

    LineSeries {
        id: line
        // A width without a colour is drawn black: both are set.
        color: view.element ? Style.pick(view.element.LineColor, Style.color("ChartLine")) : Style.color("ChartLine")
        width: view.element ? view.element.LineWidth : 1.5
        pointsVisible: false
        axisX: DateTimeAxis {
            visible: false
            gridVisible: false
            lineVisible: false
            labelsVisible: false
        }
    }

    // Each change of the points (a Connections handler cannot name a signal that starts with a
    // capital letter in Qt 6.4: the revision stands in for PointsChanged).
    readonly property int revision: view.element ? view.element.Revision : -1
    // Fed once when complete (not for each property set while it is made), then on each change.
    property bool complete: false
    function feed() {
        if (view.element)
            view.element.Feed(line)
        else
            line.clear()
    }
    onRevisionChanged: {
        if (view.complete)
            view.feed()
    }
    onElementChanged: {
        if (view.complete)
            view.feed()
    }
    Component.onCompleted: {
        view.complete = true
        view.feed()
    }
}
