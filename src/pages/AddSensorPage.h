#pragma once
#include "kit/Elements.h"
#include "kit/Page.h"

#include <QtQml/qqmlregistration.h>

namespace Velmora {

// The start of a new sensor's set-up, the shell's detail page for a user without sensors. For now
// only its title: the set-up work adds its layout and behaviour.
class AddSensorPage : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Label* PageTitle READ PageTitle CONSTANT)
public:
    explicit AddSensorPage(QObject* parent = nullptr);
    Kit::Label* PageTitle() { return &PageTitle_; }

private:
    Kit::Label PageTitle_{QStringLiteral("PageTitle")};
};

} // namespace Velmora
