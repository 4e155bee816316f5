/*
 * Declares a page that owns its visual elements as plain members and exposes them to its QML
 * layout through constant pointer properties. The layout draws the elements, and the code behind
 * the page sets their texts and reacts to the buttons' signals. The button handlers are
 * coroutines, so the interface keeps running while they wait for an answer or the service.
 */
#pragma once
#include "kit/Elements.h"
#include "kit/Page.h"

#include <QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// The signed-in account: its address, a password change, log-out and deletion of the account.
// Log-out and deletion end the application's process; the next start begins at the sign-in page.
class AccountSettingPage : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Label* PageTitle READ PageTitle CONSTANT)
    Q_PROPERTY(Velmora::Kit::View* MainGrid READ MainGrid CONSTANT)
    Q_PROPERTY(Velmora::Kit::View* AccountGrid READ AccountGrid CONSTANT)
    Q_PROPERTY(Velmora::Kit::Label* LabelMailAddress READ LabelMailAddress CONSTANT)
    Q_PROPERTY(Velmora::Kit::Entry* CurrentPasswordEntry READ CurrentPasswordEntry CONSTANT)
    Q_PROPERTY(Velmora::Kit::Entry* NewPasswordEntry READ NewPasswordEntry CONSTANT)
    Q_PROPERTY(Velmora::Kit::Entry* NewPasswordConfirmEntry READ NewPasswordConfirmEntry CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* SaveUserButton READ SaveUserButton CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* LogoutButton READ LogoutButton CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* DeleteUserButton READ DeleteUserButton CONSTANT)
    Q_PROPERTY(Velmora::Kit::View* busyScreen READ busyScreen CONSTANT)
    Q_PROPERTY(Velmora::Kit::BusyIndicator* busyIndicator READ busyIndicator CONSTANT)
public:
    // Sets up all texts, colours and signal connections, and reads the mail address from the
    // current tokens, so the tokens should be in place before the page is made.
    explicit AccountSettingPage(QObject* parent = nullptr);
    QUrl Layout() const override;

    // The accessors return addresses of members. A pointer stays the same for the page's whole
    // life, which is what CONSTANT promises to QML, and it must not be deleted or kept after the
    // page is gone.
    Kit::Label* PageTitle() { return &PageTitle_; }
    Kit::View* MainGrid() { return &MainGrid_; }
    Kit::View* AccountGrid() { return &AccountGrid_; }
    Kit::Label* LabelMailAddress() { return &LabelMailAddress_; }
    Kit::Entry* CurrentPasswordEntry() { return &CurrentPasswordEntry_; }
    Kit::Entry* NewPasswordEntry() { return &NewPasswordEntry_; }
    Kit::Entry* NewPasswordConfirmEntry() { return &NewPasswordConfirmEntry_; }
    Kit::Button* SaveUserButton() { return &SaveUserButton_; }
    Kit::Button* LogoutButton() { return &LogoutButton_; }
    Kit::Button* DeleteUserButton() { return &DeleteUserButton_; }
    Kit::View* busyScreen() { return &busyScreen_; }
    Kit::BusyIndicator* busyIndicator() { return &busyIndicator_; }

    // The three buttons' handlers (started by their events).
    QCoro::Task<> SaveUserButton_Clicked();
    QCoro::Task<> LogoutButton_Clicked();
    QCoro::Task<> DeleteUserButton_Clicked();

    // Shows the overlay and the busy indicator together; each path that stays on the page has to
    // reach StopIndicator, which the handlers ensure with a scope guard.
    void StartIndicator();
    void StopIndicator();

private:
    // Expects passwords that SaveUserButton_Clicked has already validated, and reports success or
    // failure to the user itself instead of returning a result.
    QCoro::Task<> ChangePassword(QString oldPassword, QString newPassword);
    // The diagnostic line before the end of the process.
    static void LogEndpoint();
    // Ends the application's process.
    static QCoro::Task<> EndApplication();

    // Each element is given the name of its property as a string, so renaming one means changing
    // the member, the accessor, the property and the string together.
    Kit::Label PageTitle_{QStringLiteral("PageTitle")};
    Kit::View MainGrid_{QStringLiteral("MainGrid")};
    Kit::View AccountGrid_{QStringLiteral("AccountGrid")};
    Kit::Label LabelMailAddress_{QStringLiteral("LabelMailAddress")};
    Kit::Entry CurrentPasswordEntry_{QStringLiteral("CurrentPasswordEntry")};
    Kit::Entry NewPasswordEntry_{QStringLiteral("NewPasswordEntry")};
    Kit::Entry NewPasswordConfirmEntry_{QStringLiteral("NewPasswordConfirmEntry")};
    Kit::Button SaveUserButton_{QStringLiteral("SaveUserButton")};
    Kit::Button LogoutButton_{QStringLiteral("LogoutButton")};
    Kit::Button DeleteUserButton_{QStringLiteral("DeleteUserButton")};
    Kit::View busyScreen_{QStringLiteral("busyScreen")};
    Kit::BusyIndicator busyIndicator_{QStringLiteral("busyIndicator")};
};

} // namespace Velmora
