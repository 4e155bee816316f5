import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora
import Velmora.Pages as Pages
import Velmora.Texts

// The sign-in and sign-up page: the application icon, the title and note, the outlined address
// and password fields, the two buttons and the forgotten-password link, under the busy overlay.
Item {
    id: layout
    required property Pages.SignUpPage page

    Flickable {
        id: scroll
        objectName: "signUpScroll"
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
            spacing: 6

            Image {
                objectName: "appIcon"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 128
                Layout.preferredHeight: 128
                fillMode: Image.PreserveAspectFit
                source: "Assets/Square44x44Logo.scale-200.png"
                sourceSize.width: 256
                sourceSize.height: 256
            }
            Text {
                objectName: "titleLabel"
                Layout.alignment: Qt.AlignHCenter
                Layout.margins: 20
                Layout.maximumWidth: column.width - 40
                text: AppResources.STR_USER_REGISTRATION_TITLE
                color: Style.color("Black")
                font.pixelSize: Style.fontSize("Large")
                font.bold: true
                wrapMode: Text.Wrap
            }
            LinesText {
                objectName: "noteLabel"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                leftPadding: 40
                rightPadding: 40
                topPadding: 10
                bottomPadding: 10
                lines: AppResources.STR_USER_REGISTRATION_NOTE
                color: Style.color("Black")
                font.pixelSize: Style.fontSize("Micro")
            }
            TextInputLayout {
                objectName: "InputEmail"
                Layout.fillWidth: true
                inputView: layout.page.InputEmail
                hint: AppResources.STR_MAILADDRESS
                isHintAlwaysFloated: true
                containerType: "Outlined"
                containerBackgroundColor: "transparent"
                unfocusedColor: Style.color("Black")
                hintColor: Style.color("Black")
                hintFontSize: "Default"
                inputFontSize: "Small"
                enablePasswordVisibilityToggle: false
            }
            TextInputLayout {
                objectName: "InputPassword"
                Layout.fillWidth: true
                Layout.bottomMargin: 20
                inputView: layout.page.InputPassword
                hint: AppResources.STR_PASSWORD
                helperText: AppResources.STR_PASSWORD_HINT
                isHintAlwaysFloated: true
                containerType: "Outlined"
                containerBackgroundColor: "transparent"
                unfocusedColor: Style.color("Black")
                hintColor: Style.color("Black")
                helperColor: Style.color("Black")
                hintFontSize: "Default"
                helperFontSize: "Default"
                inputFontSize: "Small"
                enablePasswordVisibilityToggle: true
            }
            Text {
                objectName: "passwordNoteLabel"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                leftPadding: 20
                rightPadding: 20
                topPadding: 10
                bottomPadding: 10
                text: AppResources.STR_PASSWORD_NOTE
                color: Style.color("Black")
                font.pixelSize: Style.fontSize("Micro")
                font.bold: true
                wrapMode: Text.Wrap
            }
            PageButton {
                objectName: "LoginButton"
                Layout.fillWidth: true
                Layout.topMargin: 10
                element: layout.page.LoginButton
            }
            PageButton {
                objectName: "RegisterButton"
                Layout.fillWidth: true
                element: layout.page.RegisterButton
            }
            LinkLabel {
                objectName: "ForgotPasswordLink"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                padding: 20
                element: layout.page.ForgotPasswordLink
            }
        }
    }

    BusyOverlay {
        busy: layout.page.busyScreen.IsVisible
        indicatorVisible: layout.page.busyIndicator.IsVisible && layout.page.busyIndicator.IsBusy
        running: layout.page.busyIndicator.IsBusy
    }
}
