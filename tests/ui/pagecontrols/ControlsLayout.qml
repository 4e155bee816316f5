import QtQuick
import Velmora

// The kit's controls over one test page's elements, as a page layout uses them.
Rectangle {
    id: root
    property var page
    objectName: "themedBackground"
    color: Style.themed("#ffffff", "#000000")

    Column {
        x: 10
        y: 10
        spacing: 8
        Row {
            spacing: 8
            StepperControl { objectName: "stepperLowControl"; element: root.page.stepperLow }
            EntryField { objectName: "inputLowField"; element: root.page.InputLow; width: 80 }
            Text {
                objectName: "themedTitle"
                text: root.page.PageTitle.Text
                color: root.page.PageTitle.TextColor
                font.pixelSize: 20
                font.bold: true
            }
        }
        DatePickerField { objectName: "startDatePickerField"; element: root.page.startDatePicker }
        FormattedLabel { objectName: "licenseLabel"; element: root.page.licenses; width: 400 }
        StackLayoutView { objectName: "mailAddressStackView"; element: root.page.mailAddressStack }
        ItemsListView {
            objectName: "sensorListView"
            element: root.page.sensorList
            width: 300
            height: 70
            delegate: Text {
                required property var item
                required property int index
                objectName: "sensorRow" + index
                width: 300
                height: 30
                text: item.objectName
                color: Style.color("Text")
            }
        }
    }
}
