#pragma once
#include "cloudkit/CognitoIdentityProvider.h"
#include "kit/Elements.h"
#include "kit/Page.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// Where the forgotten-password flow goes on: a new password and the mailed code for the address.
// For now it holds the address only: the password reset work adds its layout and behaviour.
class SetNewPasswordFromForgotPage : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Label* MailAddressText READ MailAddressText CONSTANT)
public:
    // The response of the reset request is not kept.
    SetNewPasswordFromForgotPage(QString _email, CloudKit::ForgotPasswordResponse _response,
                                 QObject* parent = nullptr);
    QString Email() const { return email; }
    Kit::Label* MailAddressText() { return &MailAddressText_; }

private:
    QString email;
    Kit::Label MailAddressText_{QStringLiteral("MailAddressText")};
};

} // namespace Velmora
