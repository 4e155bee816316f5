#pragma once
#include "cloudkit/CognitoIdentityProvider.h"
#include "kit/Elements.h"
#include "kit/Page.h"

#include <QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// The end of the forgotten-password flow: the user enters a new password and the mailed code
// for the address the sign-in page was given; the page sets the password at the identity
// service, remembers the address and the new password for the sign-in form, and goes back.
class SetNewPasswordFromForgotPage : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::View* MainGrid READ MainGrid CONSTANT)
    Q_PROPERTY(Velmora::Kit::Label* MailAddressText READ MailAddressText CONSTANT)
    Q_PROPERTY(Velmora::Kit::Entry* PasswordText READ PasswordText CONSTANT)
    Q_PROPERTY(Velmora::Kit::Entry* ConfirmCodeText READ ConfirmCodeText CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* CheckCodeButton READ CheckCodeButton CONSTANT)
    Q_PROPERTY(Velmora::Kit::Label* ReSendCodeLink READ ReSendCodeLink CONSTANT)
public:
    // The length of the mailed code.
    static constexpr int CodeLength = 6;

    // The response of the reset request is not kept.
    SetNewPasswordFromForgotPage(QString _email, CloudKit::ForgotPasswordResponse _response,
                                 QObject* parent = nullptr);
    QUrl Layout() const override;

    QString Email() const { return email; }
    Kit::View* MainGrid() { return &MainGrid_; }
    Kit::Label* MailAddressText() { return &MailAddressText_; }
    Kit::Entry* PasswordText() { return &PasswordText_; }
    Kit::Entry* ConfirmCodeText() { return &ConfirmCodeText_; }
    Kit::Button* CheckCodeButton() { return &CheckCodeButton_; }
    Kit::Label* ReSendCodeLink() { return &ReSendCodeLink_; }

    // The OK button: checks the fields, sets the new password, remembers it and goes back.
    QCoro::Task<> OnClickedCheckCode();
    // The resend link: asks the service to mail a new code for the address.
    QCoro::Task<> OnClickedReSendCode();

private:
    QString email;
    Kit::View MainGrid_{QStringLiteral("MainGrid")};
    Kit::Label MailAddressText_{QStringLiteral("MailAddressText")};
    Kit::Entry PasswordText_{QStringLiteral("PasswordText")};
    Kit::Entry ConfirmCodeText_{QStringLiteral("ConfirmCodeText")};
    Kit::Button CheckCodeButton_{QStringLiteral("CheckCodeButton")};
    Kit::Label ReSendCodeLink_{QStringLiteral("ReSendCodeLink")};
};

} // namespace Velmora
