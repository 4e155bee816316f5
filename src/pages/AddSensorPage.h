#pragma once
#include "kit/Elements.h"
#include "kit/Page.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// The start of a new sensor's set-up, the shell's detail page for a user without sensors: the
// calibration warning on every appearance, the account's sensor limit, and the choice between
// the access-point method and WPS.
class AddSensorPage : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Label* PageTitle READ PageTitle CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* AddSensorMacButton READ AddSensorMacButton CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* WpsButton READ WpsButton CONSTANT)
public:
    // An account holds at most this many sensors.
    static constexpr int MaxSensors = 10;

    explicit AddSensorPage(QObject* parent = nullptr);
    QUrl Layout() const override;

    Kit::Label* PageTitle() { return &PageTitle_; }
    Kit::Button* AddSensorMacButton() { return &AddSensorMacButton_; }
    Kit::Button* WpsButton() { return &WpsButton_; }

    // The two buttons' handlers (started by their events).
    QCoro::Task<> OnAddSensorMacButtonClicked();
    QCoro::Task<> OnWpsButtonClicked();

protected:
    void OnAppearing() override;
    bool OnBackButtonPressed() override;

private:
    QCoro::Task<> ShowWarning();
    // Whether the account may take one more sensor, counted in the cloud at the moment of the
    // tap; false after its alert.
    QCoro::Task<bool> CanAddSensor();
    QCoro::Task<> ShowError(QString message);

    Kit::Label PageTitle_{QStringLiteral("PageTitle")};
    Kit::Button AddSensorMacButton_{QStringLiteral("AddSensorMacButton")};
    Kit::Button WpsButton_{QStringLiteral("WpsButton")};
};

} // namespace Velmora
