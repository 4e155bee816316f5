#pragma once
#include "kit/Elements.h"
#include "kit/FormattedText.h"
#include "kit/Page.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

namespace Velmora {

// The libraries the application uses, grouped by licence; each licence name is a link that
// opens the licence's text in the desktop's browser. Black on white in the light theme, white on
// black in the dark one.
class OpenSourceLicense : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Label* PageTitle READ PageTitle CONSTANT)
    Q_PROPERTY(Velmora::Kit::Label* HeadingLabel READ HeadingLabel CONSTANT)
    Q_PROPERTY(Velmora::Kit::Label* LicenseList READ LicenseList CONSTANT)
public:
    // One licence and the libraries under it, in display order.
    struct LicenseGroup {
        QString License;
        QString Address; // of the licence's text, from the configuration
        QStringList Libraries;
    };
    // The groups of the build's licence list (embedded with the build), with their addresses.
    // A list that cannot be read fails with std::runtime_error.
    static QList<LicenseGroup> Groups();
    static constexpr char Heading[] = "Open Source License";

    explicit OpenSourceLicense(QObject* parent = nullptr);
    QUrl Layout() const override;

    Kit::Label* PageTitle() { return &PageTitle_; }
    Kit::Label* HeadingLabel() { return &HeadingLabel_; }
    Kit::Label* LicenseList() { return &LicenseList_; }

    // A new command around the page's one link action (made on first use and kept): it opens
    // the address it is given.
    Kit::Span::Command TapCommand();

private:
    QCoro::Task<> OpenLink(QString address);

    std::shared_ptr<std::function<void(const QString&)>> tapAction_;
    Kit::Label PageTitle_{QStringLiteral("PageTitle")};
    Kit::Label HeadingLabel_{QStringLiteral("HeadingLabel")};
    Kit::Label LicenseList_{QStringLiteral("LicenseList")};
};

} // namespace Velmora
