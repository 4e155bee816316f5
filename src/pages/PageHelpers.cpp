/*
 * Alert, title and save helpers for the pages, with button texts taken from the resources. The
 * alerts and the save are coroutines, so a caller that awaits them goes on only when they have
 * finished.
 */
#include "PageHelpers.h"

#include "kit/Application.h"
#include "kit/DebugLog.h"
#include "texts/AppResources.h"

namespace Velmora {

using Resources::AppResources;

QCoro::Task<> ShowErrorAlert(Kit::Page* page, QString message)
{
    const QString title = AppResources::STR_ERR();
    co_await ShowAlert(page, title, message);
}

QCoro::Task<> ShowAlert(Kit::Page* page, QString title, QString message)
{
    const QString ok = AppResources::STR_OK();
    co_await page->DisplayAlert(title, message, ok);
}

QCoro::Task<bool> AskYesNo(Kit::Page* page, QString title, QString message)
{
    const QString yes = AppResources::STR_YES();
    const QString no = AppResources::STR_NO();
    const bool answer = co_await page->DisplayAlert(title, message, yes, no);
    co_return answer;
}

// The page is handed the caller's own label, not a copy, so pages keep it as a member. A margin of
// (-60, 0, 0, 0) changes only the left side.
void ShowBarTitle(Kit::Page* page, Kit::Label& title, const QString& text, QMarginsF margin)
{
    title.SetText(text);
    title.SetIsBold(true);
    title.SetFontSize(QStringLiteral("Medium"));
    title.SetHorizontalTextAlignment(QStringLiteral("Center"));
    title.SetTextColor(Qt::white);
    title.SetMargin(margin.left(), margin.top(), margin.right(), margin.bottom());
    page->SetTitleView(&title);
}

// `operation` is kept as a bare pointer and read after the await, so it must outlive the save, as
// a string literal does.
QCoro::Task<> SaveStoresQuietly(const char* operation)
{
    Kit::Application* app = Kit::Application::Current();
    if (!app)
        co_return;
    try {
        co_await app->SavePropertiesAsync();
    } catch (const std::exception& e) {
        Kit::DebugLog(QString::fromLatin1(operation) + QStringLiteral("/save=") +
                      QString::fromUtf8(e.what()));
    }
}

} // namespace Velmora
