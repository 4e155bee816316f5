import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora
import Velmora.Pages as Pages
import Velmora.Texts

// The router connection: the networks the sensor sees (or a stealth name), the passphrase and
// whether to keep it, the sensor's name, the back and connect buttons, and the busy layer with
// its status line.
Rectangle {
    id: layout
    required property Pages.ConnectRouterPage page
    color: Style.color("White")

    Flickable {
        id: scroll
        objectName: "connectRouterScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: column
            width: scroll.width
            height: scroll.contentHeight
            spacing: 6

            Text {
                objectName: "startConnectionLabel"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 40
                Layout.bottomMargin: 40
                Layout.maximumWidth: column.width - 40
                text: AppResources.STR_START_CONNECTION
                color: Style.color("Black")
                font.pixelSize: Style.fontSize("Large")
                font.bold: true
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Text {
                    objectName: "ssidText"
                    Layout.alignment: Qt.AlignBottom
                    text: layout.page.ssidText.Text
                    color: Style.color("Black")
                    font.pixelSize: Style.fontSize("Default")
                }
                Item {
                    Layout.fillWidth: true
                }
                PageButton {
                    objectName: "reScanButton"
                    leftPadding: 10
                    rightPadding: 10
                    fontSize: "Micro"
                    element: layout.page.reScanButton
                }
            }
            BoundComboBox {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.preferredHeight: 40
                element: layout.page.SsidComboBox
            }
            TextInputLayout {
                objectName: "StealthSsidLayout"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                visible: layout.page.StealthSsidLayout.IsVisible
                inputView: layout.page.StealthSsidText
                hint: AppResources.STR_INPUT_SSID
                unfocusedColor: Style.color("Black")
                hintColor: Style.color("Gray")
                hintBackgroundColor: Style.color("White")
                inputBackgroundColor: Style.color("LightGray")
                inputFontSize: "Small"
                enablePasswordVisibilityToggle: false
            }
            RowLayout {
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                CheckBox {
                    objectName: "SwitchStealthSsid"
                    checked: layout.page.SwitchStealthSsid.IsChecked
                    onToggled: layout.page.SwitchStealthSsid.IsChecked = checked
                }
                Text {
                    leftPadding: 5
                    rightPadding: 5
                    topPadding: 12
                    bottomPadding: 12
                    text: AppResources.STR_USE_STEALTH_SSID
                    color: Style.color("Black")
                }
            }
            Text {
                objectName: "PasswordLabel"
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: layout.page.PasswordLabel.Text
                color: Style.color("Black")
            }
            TextInputLayout {
                objectName: "PasswordLayout"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                visible: layout.page.PasswordLayout.IsVisible
                inputView: layout.page.InputPasswordText
                containerType: "Outlined"
                containerBackgroundColor: "transparent"
                unfocusedColor: Style.color("Black")
                hintBackgroundColor: Style.color("White")
                inputBackgroundColor: Style.color("LightGray")
                inputFontSize: "Small"
                enablePasswordVisibilityToggle: true
            }
            RowLayout {
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                CheckBox {
                    objectName: "SwitchPasswordStore"
                    checked: layout.page.SwitchPasswordStore.IsChecked
                    onToggled: layout.page.SwitchPasswordStore.IsChecked = checked
                }
                Text {
                    leftPadding: 5
                    rightPadding: 5
                    topPadding: 12
                    bottomPadding: 12
                    text: AppResources.STR_SAVE_MAIL_PASSWORD
                    color: Style.color("Black")
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Text {
                    objectName: "SensorNameLabel"
                    text: layout.page.SensorNameLabel.Text
                    color: Style.color("Black")
                }
                EntryField {
                    objectName: "EntrySensorName"
                    Layout.fillWidth: true
                    element: layout.page.EntrySensorName
                    fontSize: "Small"
                    textColor: Style.color("Black")
                    fieldColor: Style.color("White")
                    inputMethodHints: Qt.ImhNoPredictiveText
                }
            }
            Item {
                Layout.fillHeight: true
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom
                Layout.leftMargin: 10
                Layout.rightMargin: 10
                Layout.topMargin: 20
                Layout.bottomMargin: 20
                spacing: 6
                PageButton {
                    objectName: "BackButton"
                    padding: 20
                    element: layout.page.BackButton
                }
                PageButton {
                    objectName: "ConnectButton"
                    Layout.fillWidth: true
                    padding: 20
                    element: layout.page.ConnectButton
                }
            }
        }
    }

    BusyOverlay {
        busy: layout.page.busyScreen.IsVisible
        indicatorVisible: layout.page.busyIndicator.IsVisible
        running: layout.page.busyIndicator.IsVisible
        status: layout.page.busyStatusLabel.Text
    }
}
