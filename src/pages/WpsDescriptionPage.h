#pragma once
#include "kit/Elements.h"
#include "kit/Page.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// How a sensor joins the router by WPS; its search button opens the MAC address page in WPS mode.
class WpsDescriptionPage : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Label* PageTitle READ PageTitle CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* BackButton READ BackButton CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* SearchButton READ SearchButton CONSTANT)
public:
    explicit WpsDescriptionPage(QObject* parent = nullptr);
    QUrl Layout() const override;

    Kit::Label* PageTitle() { return &PageTitle_; }
    Kit::Button* BackButton() { return &BackButton_; }
    Kit::Button* SearchButton() { return &SearchButton_; }

    QCoro::Task<> OnWpsButtonClicked();
    QCoro::Task<> BackButton_Clicked();

private:
    Kit::Label PageTitle_{QStringLiteral("PageTitle")};
    Kit::Button BackButton_{QStringLiteral("BackButton")};
    Kit::Button SearchButton_{QStringLiteral("SearchButton")};
};

} // namespace Velmora
