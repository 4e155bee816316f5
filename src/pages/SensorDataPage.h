#pragma once
#include "kit/Elements.h"
#include "kit/Page.h"

#include <QtQml/qqmlregistration.h>

namespace Velmora {

// The overview of the signed-in user's sensors, the shell's detail page when there are sensors.
// For now only its title: the overview work adds its layout, cells and behaviour.
class SensorDataPage : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Label* PageTitle READ PageTitle CONSTANT)
public:
    explicit SensorDataPage(QObject* parent = nullptr);
    Kit::Label* PageTitle() { return &PageTitle_; }

private:
    Kit::Label PageTitle_{QStringLiteral("PageTitle")};
};

} // namespace Velmora
