#include "SetNewPasswordFromForgotPage.h"

namespace Velmora {

SetNewPasswordFromForgotPage::SetNewPasswordFromForgotPage(QString _email,
                                                           CloudKit::ForgotPasswordResponse _response,
                                                           QObject* parent)
    : Kit::ContentPage(parent), email(std::move(_email))
{
    Q_UNUSED(_response)
    MailAddressText_.SetText(email);
}

} // namespace Velmora
