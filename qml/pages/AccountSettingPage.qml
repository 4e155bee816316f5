import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora
import Velmora.Pages
import Velmora.Texts

// The account page: the address on a band, the three password fields and the save button
// (scrolled), then the log-out and delete buttons on a band at the bottom, under the busy
// overlay. Texts the design draws black follow the theme's text colour.
Item {
    id: layout
    required property AccountSettingPage page

    readonly property color band: Style.themed(Style.color("WhiteSmoke"), "#262626")

    ColumnLayout {
        id: mainGrid
        objectName: "MainGrid"
        anchors.fill: parent
        spacing: 0
        visible: layout.page.MainGrid.IsVisible

        Flickable {
            id: scroll
            objectName: "accountScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: accountGrid.implicitHeight + 20
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            ColumnLayout {
                id: accountGrid
                objectName: "AccountGrid"
                width: scroll.width
                spacing: 0
                visible: layout.page.AccountGrid.IsVisible

                Rectangle {
                    objectName: "mailAddressFrame"
                    Layout.fillWidth: true
                    Layout.topMargin: 10
                    Layout.preferredHeight: 60
                    color: layout.band
                    Text {
                        objectName: "LabelMailAddress"
                        anchors.left: parent.left
                        anchors.leftMargin: 20
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: layout.page.LabelMailAddress.Text
                        color: Style.color("Text")
                        font.pixelSize: Style.fontSize(layout.page.LabelMailAddress.FontSize)
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                }
                TextInputLayout {
                    objectName: "CurrentPasswordEntry"
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.topMargin: 20
                    inputView: layout.page.CurrentPasswordEntry
                    hint: AppResources.STR_CURRENT_PASSWORD
                    helperText: AppResources.STR_PASSWORD_HINT
                    isHintAlwaysFloated: true
                    containerType: "Outlined"
                    containerBackgroundColor: "transparent"
                    unfocusedColor: Style.color("Text")
                    hintColor: Style.color("Text")
                    helperColor: Style.color("Text")
                    hintFontSize: "Default"
                    helperFontSize: "Default"
                    inputFontSize: "Small"
                    enablePasswordVisibilityToggle: true
                }
                TextInputLayout {
                    objectName: "NewPasswordEntry"
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.topMargin: 20
                    inputView: layout.page.NewPasswordEntry
                    hint: AppResources.STR_NEW_PASSWORD
                    helperText: AppResources.STR_PASSWORD_HINT
                    isHintAlwaysFloated: true
                    containerType: "Outlined"
                    containerBackgroundColor: "transparent"
                    unfocusedColor: Style.color("Text")
                    hintColor: Style.color("Text")
                    helperColor: Style.color("Text")
                    hintFontSize: "Default"
                    helperFontSize: "Default"
                    inputFontSize: "Small"
                    enablePasswordVisibilityToggle: true
                }
                TextInputLayout {
                    objectName: "NewPasswordConfirmEntry"
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.topMargin: 20
                    inputView: layout.page.NewPasswordConfirmEntry
                    hint: AppResources.STR_PASSWORD_REENTER
                    isHintAlwaysFloated: true
                    containerType: "Outlined"
                    containerBackgroundColor: "transparent"
                    unfocusedColor: Style.color("Text")
                    hintColor: Style.color("Text")
                    hintFontSize: "Default"
                    inputFontSize: "Small"
                    enablePasswordVisibilityToggle: true
                }
                PageButton {
                    objectName: "SaveUserButton"
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.topMargin: 20
                    element: layout.page.SaveUserButton
                }
            }
        }

        // The band behind the two buttons.
        Rectangle {
            objectName: "buttonBand"
            Layout.fillWidth: true
            Layout.preferredHeight: buttons.implicitHeight
            color: layout.band

            ColumnLayout {
                id: buttons
                width: parent.width
                spacing: 0
                PageButton {
                    objectName: "LogoutButton"
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.topMargin: 20
                    Layout.bottomMargin: -5
                    element: layout.page.LogoutButton
                    background: Rectangle {
                        implicitHeight: 40
                        color: "transparent"
                        border.color: Style.color("SteelBlue")
                        border.width: 1
                    }
                }
                PageButton {
                    objectName: "DeleteUserButton"
                    Layout.fillWidth: true
                    Layout.margins: 20
                    font.bold: true
                    element: layout.page.DeleteUserButton
                    background: Rectangle {
                        implicitHeight: 40
                        color: "transparent"
                        border.color: Style.color("Red")
                        border.width: 1
                    }
                }
            }
        }
    }

    BusyOverlay {
        busy: layout.page.busyScreen.IsVisible
        indicatorVisible: layout.page.busyIndicator.IsVisible && layout.page.busyIndicator.IsBusy
        running: layout.page.busyIndicator.IsBusy
    }
}
