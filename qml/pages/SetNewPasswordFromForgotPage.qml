import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora
import Velmora.Pages
import Velmora.Texts

// The password reset page: the note, the address (read only), the new password, the mailed code,
// the OK button and the resend link, scrolled. Texts the design draws black follow the theme's
// text colour, so that the page stays readable in the dark theme.
Item {
    id: layout
    required property SetNewPasswordFromForgotPage page

    Flickable {
        id: scroll
        objectName: "resetScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: grid.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: grid
            objectName: "MainGrid"
            x: 20
            y: 20
            width: scroll.width - 40
            spacing: 0
            visible: layout.page.MainGrid.IsVisible

            LinesText {
                objectName: "descriptionLabel"
                Layout.alignment: Qt.AlignHCenter
                Layout.margins: 20
                Layout.maximumWidth: grid.width - 40
                lines: AppResources.STR_2FA_CODE_DESCRIPTION
                color: Style.color("Text")
                font.pixelSize: Style.fontSize("Micro")
            }
            Text {
                objectName: "mailAddressCaption"
                Layout.leftMargin: 35
                Layout.bottomMargin: 5
                text: AppResources.STR_MAILADDRESS
                color: Style.color("Text")
                font.pixelSize: Style.fontSize("Caption")
            }
            Rectangle {
                objectName: "mailAddressFrame"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.preferredHeight: 50
                color: "transparent"
                border.color: Style.themed(Style.color("WhiteSmoke"), Style.color("DarkGray"))
                radius: 4
                Text {
                    objectName: "MailAddressText"
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: layout.page.MailAddressText.Text
                    color: Style.color("Text")
                    font.pixelSize: Style.fontSize(layout.page.MailAddressText.FontSize)
                    elide: Text.ElideRight
                }
            }
            TextInputLayout {
                objectName: "PasswordText"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 20
                inputView: layout.page.PasswordText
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
                objectName: "ConfirmCodeText"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 20
                inputView: layout.page.ConfirmCodeText
                hint: AppResources.STR_2FA_CODE
                isHintAlwaysFloated: true
                containerType: "Outlined"
                containerBackgroundColor: "transparent"
                unfocusedColor: Style.color("Text")
                hintColor: Style.color("Text")
                hintFontSize: "Default"
                inputFontSize: "Small"
            }
            PageButton {
                objectName: "CheckCodeButton"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 20
                element: layout.page.CheckCodeButton
            }
            LinkLabel {
                objectName: "ReSendCodeLink"
                Layout.alignment: Qt.AlignHCenter
                Layout.margins: 20
                Layout.maximumWidth: grid.width - 40
                element: layout.page.ReSendCodeLink
            }
        }
    }
}
