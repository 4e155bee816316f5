#pragma once
#include "kit/Elements.h"
#include "kit/Page.h"
#include "kit/WebView.h"

#include <QtQml/qqmlregistration.h>

namespace Velmora {

// The product's online manual in a web view (the address is a setting of the build). No menu
// leads here; its back key brings the flyout shell back at its root page.
class WebManualPage : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Label* PageTitle READ PageTitle CONSTANT)
    Q_PROPERTY(Velmora::Kit::WebView* manual READ manual CONSTANT)
public:
    explicit WebManualPage(QObject* parent = nullptr);
    QUrl Layout() const override;

    Kit::Label* PageTitle() { return &PageTitle_; }
    Kit::WebView* manual() { return &manual_; }

protected:
    bool OnBackButtonPressed() override;

private:
    Kit::Label PageTitle_{QStringLiteral("PageTitle")};
    Kit::WebView manual_{QStringLiteral("manual")};
};

} // namespace Velmora
