import QtQuick
import QtQuick.Controls
import Velmora
import Velmora.Kit

// The date picker: the date in its element's format, and on a click a month view to pick a day
// from (days outside the element's range stand disabled). Escape or a click outside closes the
// month view without a change.
Item {
    id: picker
    property DatePickerElement element: null
    readonly property var culture: Qt.locale(CultureInfo.Name)
    // The month shown (1 to 12) and its year.
    property int shownYear: 2000
    property int shownMonth: 1
    implicitWidth: Math.max(120, shown.implicitWidth + 16)
    implicitHeight: 36
    visible: picker.element ? picker.element.IsVisible : true
    enabled: picker.element ? picker.element.IsEnabled : true

    function open(): void {
        if (!picker.element)
            return
        picker.shownYear = picker.element.Year
        picker.shownMonth = picker.element.Month
        monthView.open()
    }
    function moveMonth(by: int): void {
        let m = picker.shownMonth - 1 + by
        picker.shownYear += Math.floor(m / 12)
        picker.shownMonth = ((m % 12) + 12) % 12 + 1
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: Style.color("Outline")
        radius: 2
    }
    Text {
        id: shown
        objectName: "dateText"
        anchors.centerIn: parent
        text: picker.element ? picker.element.DisplayText : ""
        color: picker.element ? Style.pick(picker.element.TextColor, Style.color("Text")) : Style.color("Text")
        font.pixelSize: Style.fontSize(picker.element ? picker.element.FontSize : "Default")
        opacity: picker.enabled ? 1 : 0.5
    }
    MouseArea {
        objectName: "dateField"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: picker.open()
    }

    Popup {
        id: monthView
        objectName: "monthView"
        y: picker.height
        padding: 8
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle {
            color: Style.color("PageBackground")
            border.color: Style.color("Outline")
        }

        Column {
            spacing: 4
            Row {
                spacing: 4
                anchors.horizontalCenter: parent.horizontalCenter
                ToolButton {
                    objectName: "previousMonth"
                    text: "\u2039"
                    enabled: picker.element ? picker.element.HasSelectableDayIn(picker.shownMonth === 1 ? picker.shownYear - 1 : picker.shownYear, picker.shownMonth === 1 ? 12 : picker.shownMonth - 1) : false
                    onClicked: picker.moveMonth(-1)
                }
                Text {
                    objectName: "monthTitle"
                    width: 160
                    height: parent.height
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: Style.color("Text")
                    font.pixelSize: Style.fontSize("Default")
                    font.bold: true
                    text: picker.culture.standaloneMonthName(picker.shownMonth - 1, Locale.LongFormat) + " " + picker.shownYear
                }
                ToolButton {
                    objectName: "nextMonth"
                    text: "\u203a"
                    enabled: picker.element ? picker.element.HasSelectableDayIn(picker.shownMonth === 12 ? picker.shownYear + 1 : picker.shownYear, picker.shownMonth === 12 ? 1 : picker.shownMonth + 1) : false
                    onClicked: picker.moveMonth(1)
                }
            }
            DayOfWeekRow {
                width: grid.width
                locale: picker.culture // qmllint disable type
                delegate: Text {
                    required property string shortName
                    text: shortName
                    horizontalAlignment: Text.AlignHCenter
                    color: Style.color("SecondaryText")
                    font.pixelSize: Style.fontSize("Caption")
                }
            }
            MonthGrid {
                id: grid
                objectName: "monthGrid"
                width: 7 * 36
                height: 6 * 30
                month: picker.shownMonth - 1
                year: picker.shownYear
                locale: picker.culture // qmllint disable type
                // Each day reads the picker (fine at run time; the checker of Qt 6.4 cannot be
                // told that a delegate may reach its file's ids).
                // qmllint disable unqualified
                delegate: Rectangle {
                    id: cell
                    required property var model
                    readonly property bool inMonth: cell.model.month === grid.month
                    readonly property bool selectable: picker.element ? picker.element.IsSelectable(cell.model.year, cell.model.month + 1, cell.model.day) : false
                    readonly property bool chosen: picker.element ? (picker.element.Year === cell.model.year && picker.element.Month === cell.model.month + 1 && picker.element.Day === cell.model.day) : false
                    objectName: "day:" + cell.model.year + "-" + (cell.model.month + 1) + "-" + cell.model.day
                    implicitWidth: 36
                    implicitHeight: 30
                    radius: 3
                    color: cell.chosen ? Style.color("Accent") : "transparent"
                    border.width: cell.model.today ? 1 : 0
                    border.color: Style.color("Accent")
                    Text {
                        anchors.centerIn: parent
                        text: cell.model.day
                        color: cell.chosen ? Style.color("White") : Style.color("Text")
                        opacity: !cell.selectable ? 0.25 : (cell.inMonth ? 1 : 0.5)
                        font.pixelSize: Style.fontSize("Default")
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: cell.selectable
                        onClicked: {
                            picker.element.SelectDay(cell.model.year, cell.model.month + 1, cell.model.day)
                            monthView.close()
                        }
                    }
                }
                // qmllint enable unqualified
            }
        }
    }
}
