/*
 * Builds the licence page in its constructor: the embedded list is parsed into groups, the groups
 * are flattened into one formatted text, and each licence name becomes a span with a command. A
 * tap runs from that command through one shared action to OpenLink, a coroutine that logs its
 * failures. A list that fails to load is logged too, and the page then opens without entries.
 */
#include "OpenSourceLicense.h"
#include "App.h"
#include "PageHelpers.h"

#include "kit/Config.h"
#include "kit/Essentials.h"
#include "kit/PageTypes.h"
#include "kit/ThemeBinding.h"
#include "texts/AppResources.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace Velmora {

using Resources::AppResources;

QList<OpenSourceLicense::LicenseGroup> OpenSourceLicense::Groups()
{
    QFile file(QStringLiteral(":/licenses/licenses.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the licence list is not part of this build");
    // Text that is not valid JSON, or whose root is no object, gives an empty object here, so it
    // ends in the empty-array check below instead of a parse error.
    const QJsonObject list = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray groups = list.value(QStringLiteral("groups")).toArray();
    if (groups.isEmpty())
        throw std::runtime_error("the licence list holds no licence");
    QList<LicenseGroup> out;
    for (const QJsonValue& g : groups) {
        const QJsonObject group = g.toObject();
        LicenseGroup entry;
        entry.License = group.value(QStringLiteral("license")).toString();
        // The list holds a configuration key, not the address itself.
        entry.Address = Kit::Config::Require(group.value(QStringLiteral("urlKey")).toString());
        for (const QJsonValue& library : group.value(QStringLiteral("libraries")).toArray())
            entry.Libraries << library.toObject().value(QStringLiteral("name")).toString();
        out << entry;
    }
    return out;
}

OpenSourceLicense::OpenSourceLicense(QObject* parent) : Kit::ContentPage(parent)
{
    // White in both themes, as every bar title: the bar is dark navy in both, so a black title
    // would not be read.
    ShowBarTitle(this, PageTitle_, AppResources::STR_APP_LICENSES(), QMarginsF(-60, 0, 0, 0));
    HeadingLabel_.SetText(QString::fromLatin1(Heading));
    HeadingLabel_.SetIsBold(true);
    HeadingLabel_.SetFontSize(QStringLiteral("Large"));
    HeadingLabel_.SetHorizontalOptions(QStringLiteral("Center"));
    LicenseList_.SetIsBold(true);
    LicenseList_.SetFontSize(QStringLiteral("Small"));
    LicenseList_.SetHorizontalOptions(QStringLiteral("Start"));
    using Kit::AppThemeBinding;
    AppThemeBinding::Bind(&HeadingLabel_, &Kit::Label::SetTextColor, QColor(Qt::black), QColor(Qt::white));
    AppThemeBinding::Bind(&LicenseList_, &Kit::Label::SetTextColor, QColor(Qt::black), QColor(Qt::white));
    // The cast makes the target's type match the class its setter is named from.
    AppThemeBinding::Bind(static_cast<Kit::Page*>(this), &Kit::Page::SetBackgroundColor, QColor(Qt::white),
                          QColor(Qt::black));

    // Library names, one a line, then the licence as a link; a blank line between licences.
    const QString newLine = QStringLiteral("\n");
    auto* text = new Kit::FormattedString;
    text->Add(newLine);
    QList<LicenseGroup> groups;
    try {
        // Assigned only once the whole list has been read: a failure partway leaves `groups`
        // empty, and the loop below adds nothing.
        groups = Groups();
    } catch (const std::exception& e) {
        App::DebugLog(QStringLiteral("OpenSourceLicense/list=") + QString::fromUtf8(e.what()));
    }
    // With libraries A and B under L1, and C under L2, the lines after the leading break are A, B,
    // L1, a blank one, C, L2. Of the two breaks before a later group, the first ends the licence's
    // line and the second makes the blank one.
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (i > 0) {
            text->Add(newLine);
            text->Add(newLine);
        }
        for (const QString& library : groups[i].Libraries) {
            text->Add(library);
            text->Add(newLine);
        }
        Kit::Span* link = text->Add(groups[i].License);
        link->SetTextColor(Qt::blue);
        link->SetTextDecorations(QStringLiteral("Underline"));
        link->SetCommandParameter(groups[i].Address);
        link->SetCommand(TapCommand());
    }
    LicenseList_.SetFormattedText(text);
    SetBindingContext(this);
}

QUrl OpenSourceLicense::Layout() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/pages/OpenSourceLicense.qml"));
}

Kit::Span::Command OpenSourceLicense::TapCommand()
{
    // The links differ only in the parameter set on their span, so one action serves them all.
    if (!tapAction_)
        tapAction_ = std::make_shared<std::function<void(const QString&)>>(
            [this](const QString& address) { StartHandler(OpenLink(address)); });
    const auto action = tapAction_;
    return [action](const QVariant& parameter) { (*action)(parameter.toString()); };
}

// Taking the address by value gives the coroutine its own copy, still there to be logged after the
// await, when the tap's temporary string is gone.
QCoro::Task<> OpenSourceLicense::OpenLink(QString address)
{
    // The page stays as it is whatever the desktop does with the link.
    const QUrl url(address);
    try {
        const bool opened = co_await Kit::Launcher::OpenAsync(url);
        if (!opened)
            App::DebugLog(QStringLiteral("OpenSourceLicense/openFailed=") + address);
    } catch (const std::exception& e) {
        App::DebugLog(QStringLiteral("OpenSourceLicense/openFailed=") + address + QStringLiteral(" ") +
                      QString::fromUtf8(e.what()));
    }
}

VELMORA_PAGE_TYPE(OpenSourceLicense)

} // namespace Velmora
