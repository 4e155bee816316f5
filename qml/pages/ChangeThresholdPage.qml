import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora
import Velmora.Kit
import Velmora.Pages
import Velmora.Texts

// The threshold page: the title, the colour bar of the three CO2 levels with the two threshold
// entries and steppers under it, the mail switches with the temperature and CO2 lines, the
// address entry, the address rows, the save button and the note, under the busy overlay.
Item {
    id: layout
    required property ChangeThresholdPage page
    // Theme text and theme field.
    readonly property color themeText: Style.themed(Style.color("Black"), Style.color("White"))
    readonly property color themeField: Style.themed(Style.color("White"), "#708090")
    readonly property real contentWidth: Math.min(1000, layout.width - 40)

    component PageSwitch: Switch {
        id: toggle
        property SwitchElement element: null
        checked: toggle.element ? toggle.element.IsToggled : false
        enabled: toggle.element ? toggle.element.IsEnabled : true
        visible: toggle.element ? toggle.element.IsVisible : true
        onToggled: if (toggle.element) toggle.element.IsToggled = toggle.checked
    }
    component ThemeLabel: Text {
        color: Style.themed(Style.color("Black"), Style.color("White"))
        font.pixelSize: Style.fontSize("Default")
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    Flickable {
        id: scroll
        objectName: "thresholdScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: column
            x: 20
            y: 20
            width: scroll.width - 40
            spacing: 8

            Text {
                objectName: "thresholdTitle"
                Layout.alignment: Qt.AlignHCenter
                text: AppResources.STR_THRESHOLD_TITLE
                color: layout.themeText
                font.pixelSize: Style.fontSize("Large")
                font.bold: true
            }

            // The colour bar with the level names over it, and the thresholds under it.
            ColumnLayout {
                objectName: "barGrid"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: layout.contentWidth
                spacing: 10
                visible: layout.page.barGrid.IsVisible

                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 50
                    Image {
                        objectName: "barImage"
                        anchors.fill: parent
                        source: layout.page.barImage.Source
                        fillMode: Image.Stretch
                        sourceSize.width: 2000
                        sourceSize.height: 100
                    }
                    Row {
                        anchors.fill: parent
                        Repeater {
                            model: [AppResources.STR_CO2_GREAT, AppResources.STR_CO2_NOT_GOOD, AppResources.STR_CO2_BAD]
                            Text {
                                required property string modelData
                                width: parent.width / 3
                                height: parent.height
                                text: modelData
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                color: Style.color("Text")
                                font.pixelSize: Style.fontSize("Default")
                            }
                        }
                    }
                }

                // Columns 91*, 70, 70, 73*, 70, 70, 49*, 150: the stars share what is left.
                RowLayout {
                    id: thresholds
                    Layout.fillWidth: true
                    Layout.preferredHeight: 35
                    spacing: 0
                    readonly property real share: Math.max(0, (layout.contentWidth - 4 * 70 - 150) / (91 + 73 + 49))

                    ThemeLabel {
                        Layout.preferredWidth: 91 * thresholds.share
                        Layout.fillHeight: true
                        text: AppResources.STR_THRESHOLD
                    }
                    EntryField {
                        objectName: "InputLow"
                        Layout.preferredWidth: 70
                        element: layout.page.InputLow
                        horizontalAlignment: TextInput.AlignRight
                    }
                    ThemeLabel {
                        Layout.preferredWidth: 70
                        leftPadding: 4
                        text: "00 ppm"
                    }
                    Item {
                        Layout.preferredWidth: 73 * thresholds.share
                        Layout.fillHeight: true
                        StepperControl {
                            objectName: "stepperLow"
                            anchors.verticalCenter: parent.verticalCenter
                            element: layout.page.stepperLow
                        }
                    }
                    EntryField {
                        objectName: "InputHigh"
                        Layout.preferredWidth: 70
                        element: layout.page.InputHigh
                        horizontalAlignment: TextInput.AlignRight
                    }
                    ThemeLabel {
                        Layout.preferredWidth: 70
                        leftPadding: 4
                        text: "00 ppm"
                    }
                    Item {
                        Layout.preferredWidth: 49 * thresholds.share
                        Layout.fillHeight: true
                        StepperControl {
                            objectName: "stepperHigh"
                            anchors.verticalCenter: parent.verticalCenter
                            element: layout.page.stepperHigh
                        }
                    }
                    PageButton {
                        objectName: "defaultButton"
                        Layout.preferredWidth: 150
                        fontSize: "Default"
                        // A plain button's own padding: its text fits the 150 column whole.
                        horizontalPadding: 8
                        element: layout.page.defaultButton
                    }
                }

                // The grid's third row, empty.
                Item {
                    objectName: "barGridRow2"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 40
                }
            }

            // The mail switch, then the temperature and the CO2 notification lines.
            ColumnLayout {
                objectName: "notificationBlock"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: layout.contentWidth
                spacing: 4

                RowLayout {
                    Layout.fillWidth: true
                    ThemeLabel {
                        Layout.fillWidth: true
                        text: AppResources.STR_NOTIFY_MAIL
                        font.pixelSize: Style.fontSize("Medium")
                        font.bold: true
                    }
                    PageSwitch {
                        objectName: "mailSwitch"
                        Layout.preferredWidth: 200
                        element: layout.page.mailSwitch
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    ThemeLabel {
                        Layout.preferredWidth: Math.max(130, implicitWidth)
                        rightPadding: 30
                        horizontalAlignment: Text.AlignRight
                        text: AppResources.STR_TEMPERATURE
                        font.pixelSize: Style.fontSize("Subtitle")
                    }
                    EntryField {
                        objectName: "tempNotificationValue"
                        Layout.preferredWidth: 70
                        element: layout.page.tempNotificationValue
                        horizontalAlignment: TextInput.AlignHCenter
                        textColor: layout.themeText
                        fieldColor: layout.themeField
                    }
                    ThemeLabel {
                        Layout.preferredWidth: Math.max(110, implicitWidth)
                        leftPadding: 6
                        rightPadding: 6
                        text: AppResources.STR_TEMP_OVER
                    }
                    EntryField {
                        objectName: "tempDurationEntry"
                        Layout.preferredWidth: 70
                        element: layout.page.tempDurationEntry
                        horizontalAlignment: TextInput.AlignHCenter
                        textColor: layout.themeText
                        fieldColor: layout.themeField
                    }
                    ThemeLabel {
                        Layout.fillWidth: true
                        leftPadding: 6
                        text: AppResources.STR_NOTIFICATION_TIME
                    }
                    PageSwitch {
                        objectName: "tempSwitch"
                        Layout.preferredWidth: 200
                        element: layout.page.tempSwitch
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    ThemeLabel {
                        Layout.preferredWidth: Math.max(130, implicitWidth)
                        rightPadding: 30
                        horizontalAlignment: Text.AlignRight
                        text: AppResources.STR_CO2
                        font.pixelSize: Style.fontSize("Subtitle")
                    }
                    ThemeLabel {
                        objectName: "co2NotificationValue"
                        Layout.preferredWidth: 50
                        horizontalAlignment: Text.AlignRight
                        text: layout.page.co2NotificationValue.Text
                    }
                    ThemeLabel {
                        Layout.preferredWidth: 20
                        text: "00"
                    }
                    ThemeLabel {
                        Layout.preferredWidth: Math.max(110, implicitWidth)
                        leftPadding: 6
                        rightPadding: 6
                        text: AppResources.STR_CO2_OVER
                    }
                    EntryField {
                        objectName: "co2DurationEntry"
                        Layout.preferredWidth: 70
                        element: layout.page.co2DurationEntry
                        horizontalAlignment: TextInput.AlignHCenter
                        textColor: layout.themeText
                        fieldColor: layout.themeField
                    }
                    ThemeLabel {
                        Layout.fillWidth: true
                        leftPadding: 6
                        text: AppResources.STR_NOTIFICATION_TIME
                    }
                    PageSwitch {
                        objectName: "co2Switch"
                        Layout.preferredWidth: 200
                        element: layout.page.co2Switch
                    }
                }
            }

            // The address to add.
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: layout.contentWidth
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                EntryField {
                    objectName: "mailAddressEntry"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 100
                    element: layout.page.mailAddressEntry
                    textColor: layout.themeText
                    fieldColor: layout.themeField
                }
                PageButton {
                    objectName: "addMailButton"
                    Layout.preferredWidth: 200
                    padding: 6
                    verticalPadding: 2 // level with the entry beside it
                    element: layout.page.addMailButton
                }
            }

            // The address rows the page adds, as wide as they are; the scroll bar that is always
            // shown takes room beside them, not over them.
            ScrollView {
                id: rowsScroll
                objectName: "mailAddressScroll"
                // The widest row as it is drawn: a row's children with their spacing may take
                // more than the row's own width.
                readonly property real rowsWidth: {
                    let widest = rowsView.implicitWidth
                    for (let i = 0; i < rowsView.children.length; ++i) {
                        const row = rowsView.children[i] as Loader
                        if (row && row.item)
                            widest = Math.max(widest, row.item.implicitWidth)
                    }
                    return widest
                }
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(rowsScroll.rowsWidth + rowsScroll.leftPadding + rowsScroll.rightPadding,
                                                column.width)
                Layout.preferredHeight: Math.min(rowsView.implicitHeight + rowsScroll.topPadding + rowsScroll.bottomPadding,
                                                 330)
                padding: 5
                rightPadding: 5 + rowsScroll.ScrollBar.vertical.width
                contentWidth: rowsScroll.rowsWidth
                contentHeight: rowsView.implicitHeight
                ScrollBar.vertical.policy: ScrollBar.AlwaysOn
                ScrollBar.vertical.objectName: "mailAddressScrollBar"
                StackLayoutView {
                    id: rowsView
                    objectName: "mailAddressStack"
                    width: rowsScroll.rowsWidth
                    element: layout.page.mailAddressStack
                }
            }

            PageButton {
                objectName: "saveButton"
                Layout.fillWidth: true
                element: layout.page.saveButton
            }
            Text {
                objectName: "thresholdAttention"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                text: AppResources.STR_THRESHOLD_ATTENTION
                color: layout.themeText
                font.pixelSize: Style.fontSize("Micro")
                wrapMode: Text.Wrap
            }
        }
    }

    BusyOverlay {
        busy: layout.page.busyScreen.IsVisible
        indicatorVisible: layout.page.busyIndicator.IsBusy
        running: layout.page.busyIndicator.IsBusy
    }
}
