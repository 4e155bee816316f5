import QtQuick
import QtQuick.Layouts
import Velmora
import Velmora.Pages as Pages
import Velmora.Texts

// The WPS set-up under way: "Searching", the step in progress, and the activity indicator.
Item {
    id: layout
    required property Pages.WpsInitializeSensor page

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 50
        spacing: 6

        Text {
            objectName: "searchingLabel"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: parent.width
            text: AppResources.STR_SEARCHING
            color: Style.color("Black")
            font.pixelSize: Style.fontSize("Large")
            font.bold: true
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "message"
            Layout.fillWidth: true
            topPadding: 50
            bottomPadding: 50
            text: layout.page.message.Text.replace(/\r\n/g, "\n")
            color: Style.color("Black")
            font.pixelSize: Style.fontSize("Medium")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        BusySpinner {
            objectName: "Indicator"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 60
            Layout.preferredHeight: 60
            visible: layout.page.Indicator.IsBusy
            running: layout.page.Indicator.IsBusy
            color: "orange"
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
