#pragma once
#include "kit/Elements.h"
#include "kit/Page.h"

#include <QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// The sign-in and sign-up page: signs an account in, registers a new one, and starts the
// forgotten-password flow. It is the root of the navigation page that the application shows while
// nobody is signed in (offline flavour: the no-network alert once, when first shown).
class SignUpPage : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Entry* InputEmail READ InputEmail CONSTANT)
    Q_PROPERTY(Velmora::Kit::Entry* InputPassword READ InputPassword CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* LoginButton READ LoginButton CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* RegisterButton READ RegisterButton CONSTANT)
    Q_PROPERTY(Velmora::Kit::Label* ForgotPasswordLink READ ForgotPasswordLink CONSTANT)
    Q_PROPERTY(Velmora::Kit::View* busyScreen READ busyScreen CONSTANT)
    Q_PROPERTY(Velmora::Kit::BusyIndicator* busyIndicator READ busyIndicator CONSTANT)
public:
    // The one password rule of sign-up, sign-in, reset and change.
    static constexpr char PasswordPattern[] = "^(?=.*[a-z])(?=.*[A-Z])(?=.*[0-9])[a-zA-Z0-9.?/-]{8,}$";
    // The rule over the whole text (a final line break is a character like any other).
    static bool IsValidPassword(const QString& password);
    // The identity user name of an address: the address without its "@" signs.
    static QString createUserName(const QString& email);
    // The example address of the forgotten-password prompt.
    static constexpr char ResetPromptPlaceholder[] = "name@example.com";

    explicit SignUpPage(bool hasNoNetwork, QObject* parent = nullptr);
    QUrl Layout() const override;
    // The layout file, also for loading it ahead (App::StartLayouts).
    static QUrl LayoutUrl();

    Kit::Entry* InputEmail() { return &InputEmail_; }
    Kit::Entry* InputPassword() { return &InputPassword_; }
    Kit::Button* LoginButton() { return &LoginButton_; }
    Kit::Button* RegisterButton() { return &RegisterButton_; }
    Kit::Label* ForgotPasswordLink() { return &ForgotPasswordLink_; }
    Kit::View* busyScreen() { return &busyScreen_; }
    Kit::BusyIndicator* busyIndicator() { return &busyIndicator_; }
    bool IsNetworkDialogRequired() const { return isNetworkDialogRequired; }

    // The handlers of the two buttons and the link (started by their events).
    QCoro::Task<> login_button_Clicked();
    QCoro::Task<> register_button_Clicked();
    QCoro::Task<> OnClickedForgotPassword();

    void StartIndicator();
    void StopIndicator();

protected:
    void OnAppearing() override;

private:
    QCoro::Task<> ShowNetworkAlert();
    // An alert titled STR_ERR with the message and the button STR_OK.
    QCoro::Task<> ShowError(QString message);
    // The checks that sign-in and registration start with: the address, the password rule (an
    // alert each, before anything is shown or sent), then the busy overlay and the connectivity
    // probe. True: go on, the overlay is shown.
    QCoro::Task<bool> BeginAccountCall(QString email, QString password);
    // Remembers the address and the password for the next sign-in form and saves the stores.
    QCoro::Task<> StoreCredentials(QString email, QString password);

    bool isNetworkDialogRequired = false;
    Kit::Entry InputEmail_{QStringLiteral("InputEmail")};
    Kit::Entry InputPassword_{QStringLiteral("InputPassword")};
    Kit::Button LoginButton_{QStringLiteral("LoginButton")};
    Kit::Button RegisterButton_{QStringLiteral("RegisterButton")};
    Kit::Label ForgotPasswordLink_{QStringLiteral("ForgotPasswordLink")};
    Kit::View busyScreen_{QStringLiteral("busyScreen")};
    Kit::BusyIndicator busyIndicator_{QStringLiteral("busyIndicator")};
};

} // namespace Velmora
