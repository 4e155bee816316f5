import QtQuick
import QtQuick.Layouts
import Velmora
import Velmora.Kit
import Velmora.Texts
import Velmora.Pages as Pages

// The overview: the button bar, then the large or the small grid (a column of row titles beside a
// horizontally scrolling list with one cell per sensor, each cell's rows level with the titles),
// under the busy overlay. The cells sit on white or light gray whatever the theme, so their texts
// are black; only the charts follow the theme.
Item {
    id: root
    required property Pages.SensorDataPage page

    // Cell rows and title rows, in pixels: each title row is as high as the cell rows beside it.
    readonly property var largeTitleRows: [
        { "height": 24, "text": "" },
        { "height": 120, "text": AppResources.STR_CO2 },
        { "height": 60, "text": AppResources.STR_TEMP },
        { "height": 60, "text": AppResources.STR_HUMID },
        { "height": 20, "text": "" },
        { "height": 60, "text": AppResources.STR_WBGT_VALUE },
        { "height": 10, "text": "" },
        { "height": 60, "text": AppResources.STR_TREND },
        { "height": 30, "text": AppResources.STR_MEASURED_AT }
    ]
    readonly property var smallTitleRows: [
        { "height": 24, "text": "" },
        { "height": 120, "text": AppResources.STR_CO2 },
        { "height": 60, "text": AppResources.STR_TEMP },
        { "height": 60, "text": AppResources.STR_HUMID },
        { "height": 20, "text": "" },
        { "height": 30, "text": AppResources.STR_WBGT_VALUE },
        { "height": 10, "text": "" },
        { "height": 84, "text": AppResources.STR_TREND },
        { "height": 24, "text": AppResources.STR_MEASURED_AT }
    ]
    readonly property color ink: Style.color("Black")

    // "{0:N1}": one decimal in the number format of the current culture.
    function oneDecimal(value: real): string {
        return Number(value).toLocaleString(Qt.locale(CultureInfo.Name), "f", 1)
    }

    ColumnLayout {
        id: mainStack
        anchors.fill: parent
        spacing: 6

        // Columns "*", 150, 150; the buttons' texts come from the page.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            spacing: 6
            Item { Layout.fillWidth: true }
            PageButton {
                objectName: "sortButton"
                element: root.page.sortButton
                Layout.preferredWidth: 150
            }
            PageButton {
                objectName: "sizeButton"
                element: root.page.sizeButton
                Layout.preferredWidth: 150
            }
        }

        OverviewGrid {
            objectName: "largeGrid"
            element: root.page.largeGrid
            list: root.page.largeList
            titleRows: root.largeTitleRows
            titleFontSize: "Medium"
            cell: largeCell
        }
        OverviewGrid {
            objectName: "smallGrid"
            element: root.page.smallGrid
            list: root.page.smallList
            titleRows: root.smallTitleRows
            titleFontSize: "Micro"
            cell: smallCell
        }
        Item { Layout.fillHeight: true }
    }

    BusyOverlay {
        busy: root.page.busyScreen.IsVisible
        indicatorVisible: root.page.busyIndicator.IsVisible
        status: root.page.busyStatusLabel.Text
    }

    // A grid: its title column (margin 20 around the grid) and its list of cells. It is built the
    // first time it shows and kept from then on: the hidden layout costs nothing until it is asked
    // for, and both show the same cells once built.
    component OverviewGrid: Loader {
        id: grid
        property ViewElement element
        property ListViewElement list
        property var titleRows: []
        property string titleFontSize: "Medium"
        property Component cell
        readonly property bool shown: grid.element ? grid.element.IsVisible : false
        visible: grid.shown
        active: false
        onShownChanged: {
            if (grid.shown)
                grid.active = true
        }
        Component.onCompleted: {
            if (grid.shown)
                grid.active = true
        }
        Layout.fillWidth: true
        Layout.margins: 20
        // The grid's own properties, read from inside the component it loads.
        // qmllint disable unqualified
        sourceComponent: Component {
            RowLayout {
                spacing: 6

                Column {
                    objectName: grid.objectName === "largeGrid" ? "largeTitles" : "smallTitles"
                    Layout.alignment: Qt.AlignTop
                    // Level with the rows inside the cells' padding.
                    topPadding: 5
                    Repeater {
                        model: grid.titleRows
                        Text {
                            required property var modelData
                            // A positioner leaves out items without width: the empty rows need one.
                            width: Math.max(1, implicitWidth)
                            height: modelData.height
                            text: modelData.text
                            verticalAlignment: Text.AlignVCenter
                            font.pixelSize: Style.fontSize(grid.titleFontSize)
                            color: Style.color("Black")
                        }
                    }
                }
                ItemsListView {
                    objectName: grid.objectName === "largeGrid" ? "largeList" : "smallList"
                    element: grid.list
                    orientation: ListView.Horizontal
                    spacing: 5
                    horizontalScrollBarVisibility: "Always"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 500
                    Layout.alignment: Qt.AlignTop
                    delegate: grid.cell
                }
            }
        }
        // qmllint enable unqualified
    }

    // A value with its unit beside it at the bottom, centred in its row.
    component ValueRow: Item {
        id: valueRow
        property string valueName
        property string value
        property string unit
        property string valueFontSize: "Header"
        property color valueColor: Style.color("Black")
        width: parent ? parent.width : 0
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            height: parent.height
            spacing: 6
            Text {
                objectName: valueRow.valueName
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: valueRow.value
                font.bold: true
                font.pixelSize: Style.fontSize(valueRow.valueFontSize)
                color: valueRow.valueColor
            }
            Text {
                height: parent.height
                verticalAlignment: Text.AlignBottom
                text: valueRow.unit
                font.pixelSize: Style.fontSize("Small")
                color: Style.color("Black")
            }
        }
    }

    // A text of a cell, centred unless told otherwise. A text wider than its cell wraps onto more
    // lines, drawn past its row (the rows beside the long ones are spacers); only the name stays on
    // one line, cut at the cell's edge.
    component CellText: Text {
        width: parent ? parent.width : 0
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        color: Style.color("Black")
    }
    // The small cell's trend and time sit on adjacent rows with no spacer between them: a text too
    // wide for the cell is drawn smaller (down to 9 px) on its one line rather than over the other.
    component CellLine: CellText {
        wrapMode: Text.NoWrap
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 9
    }
    component CellName: CellText {
        objectName: "SensorName"
        wrapMode: Text.NoWrap
        clip: true
    }

    // Delegates reach the page (for their charts) through the file's root: fine at run time; the
    // checker of Qt 6.4 cannot be told that a delegate may reach its file's ids.
    // qmllint disable unqualified
    Component {
        id: largeCell
        Rectangle {
            id: cell
            objectName: "ParentGrid"
            required property Pages.SensorCell item
            // The reading's own fields (a base the checker cannot resolve; see SensorDataPage.h).
            readonly property var reading: cell.item
            width: 300
            height: rows.height + 10
            color: cell.item.BackColor

            Column {
                id: rows
                x: 5
                y: 5
                width: cell.width - 10
                CellName {
                    height: 24
                    text: cell.item.SensorName
                    font.pixelSize: Style.fontSize("Small")
                    horizontalAlignment: Text.AlignLeft
                    verticalAlignment: Text.AlignTop
                }
                Item {
                    width: parent.width
                    height: 36
                    Image {
                        objectName: "Co2Image"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 36
                        height: 36
                        sourceSize.width: 72
                        sourceSize.height: 72
                        fillMode: Image.PreserveAspectFit
                        source: cell.item.Co2ImageSource
                    }
                }
                CellText {
                    objectName: "EnvAdvisorStr"
                    height: 24
                    text: cell.item.EnvAdvisorStr
                    font.bold: true
                }
                ValueRow {
                    height: 60
                    valueName: "CO2"
                    value: String(cell.reading.CO2)
                    valueColor: cell.item.Co2TextColor
                    unit: "ppm"
                }
                ValueRow {
                    height: 60
                    valueName: "Temperature"
                    value: root.oneDecimal(cell.reading.Temperature)
                    unit: "\u2103"
                }
                ValueRow {
                    height: 60
                    valueName: "Humidity"
                    value: root.oneDecimal(cell.reading.Humidity)
                    unit: "\uFF05"
                }
                Item { width: parent.width; height: 20 }
                Item {
                    width: parent.width
                    height: 60
                    Image {
                        objectName: "WbgtImage"
                        x: 50
                        width: 60
                        height: 60
                        sourceSize.width: 120
                        sourceSize.height: 120
                        fillMode: Image.PreserveAspectFit
                        source: cell.item.WbgtImageSource
                    }
                    CellText {
                        objectName: "WBGT"
                        height: parent.height
                        text: cell.item.WBGT
                        font.bold: true
                        font.pixelSize: Style.fontSize("Subtitle")
                    }
                }
                Item { width: parent.width; height: 10 }
                Item {
                    width: parent.width
                    height: 60
                    LineChart {
                        objectName: "chart"
                        width: 200
                        height: parent.height
                        element: root.page.ChartOf(cell.item)
                    }
                    CellText {
                        objectName: "trend"
                        x: 200
                        width: parent.width - 200
                        height: parent.height
                        text: cell.reading.trend
                        font.pixelSize: Style.fontSize("Small")
                    }
                }
                CellText {
                    objectName: "datetimeStr"
                    height: 30
                    text: cell.item.datetimeStr
                    font.pixelSize: Style.fontSize("Small")
                    horizontalAlignment: Text.AlignRight
                }
                Item {
                    width: parent.width
                    height: 24
                    CellText {
                        objectName: "offlineMark"
                        height: parent.height
                        visible: cell.reading.IsOffline
                        text: AppResources.STR_OFFLINE
                        color: Style.color("OrangeRed")
                        font.pixelSize: Style.fontSize("Small")
                    }
                }
            }
        }
    }

    Component {
        id: smallCell
        Rectangle {
            id: cell
            objectName: "ParentGrid"
            required property Pages.SensorCell item
            readonly property var reading: cell.item
            width: 100
            height: rows.height + 10
            color: cell.item.BackColor

            Column {
                id: rows
                x: 5
                y: 5
                width: cell.width - 10
                CellName {
                    height: 24
                    text: cell.item.SensorName
                    font.pixelSize: Style.fontSize("Caption")
                    horizontalAlignment: Text.AlignLeft
                    verticalAlignment: Text.AlignTop
                }
                Item {
                    width: parent.width
                    height: 36
                    Image {
                        objectName: "Co2Image"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 36
                        height: 36
                        sourceSize.width: 72
                        sourceSize.height: 72
                        fillMode: Image.PreserveAspectFit
                        source: cell.item.Co2ImageSource
                    }
                }
                CellText {
                    objectName: "EnvAdvisorStr"
                    height: 24
                    text: cell.item.EnvAdvisorStr
                    font.bold: true
                }
                CellText {
                    objectName: "CO2"
                    height: 36
                    text: String(cell.reading.CO2)
                    font.bold: true
                    font.pixelSize: Style.fontSize("Large")
                    color: cell.item.Co2TextColor
                }
                CellText { height: 24; text: "ppm" }
                CellText {
                    objectName: "Temperature"
                    height: 36
                    text: root.oneDecimal(cell.reading.Temperature)
                    font.bold: true
                    font.pixelSize: Style.fontSize("Large")
                }
                CellText { height: 24; text: "\u2103" }
                CellText {
                    objectName: "Humidity"
                    height: 36
                    text: root.oneDecimal(cell.reading.Humidity)
                    font.bold: true
                    font.pixelSize: Style.fontSize("Large")
                }
                CellText { height: 24; text: "\uFF05" }
                Item { width: parent.width; height: 20 }
                Item {
                    width: parent.width
                    height: 30
                    Image {
                        objectName: "WbgtImage"
                        width: 30
                        height: 30
                        sourceSize.width: 60
                        sourceSize.height: 60
                        fillMode: Image.PreserveAspectFit
                        source: cell.item.WbgtImageSource
                    }
                    CellText {
                        objectName: "WBGT"
                        height: parent.height
                        text: cell.item.WBGT
                        font.bold: true
                    }
                }
                Item { width: parent.width; height: 10 }
                LineChart {
                    objectName: "chart"
                    width: parent.width
                    height: 60
                    element: root.page.ChartOf(cell.item)
                }
                CellLine {
                    objectName: "trend"
                    height: 24
                    text: cell.reading.trend
                    font.pixelSize: 13
                    verticalAlignment: Text.AlignTop
                }
                CellLine {
                    objectName: "datetimeStr"
                    height: 24
                    text: cell.item.datetimeStr
                    font.pixelSize: 13
                    horizontalAlignment: Text.AlignRight
                }
                Item {
                    width: parent.width
                    height: 24
                    CellText {
                        objectName: "offlineMark"
                        height: parent.height
                        visible: cell.reading.IsOffline
                        text: AppResources.STR_OFFLINE
                        color: Style.color("OrangeRed")
                        font.pixelSize: 13
                    }
                }
            }
        }
    }
    // qmllint enable unqualified
}
