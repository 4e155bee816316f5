#pragma once
// What a test's application still has running: a page handler that outlives its test would send
// its requests through the next test's network and write the next test's stores.
#include "kit/Application.h"
#include "kit/Page.h"

#include <QDeadlineTimer>
#include <QList>
#include <QPointer>
#include <QtTest>

namespace Velmora::Testing {

// Every page the application holds: the main page, the modal stack and what they contain.
inline QList<QPointer<Kit::Page>> PagesOf(Kit::Application& app, QList<Kit::Page*> extra = {})
{
    QList<Kit::Page*> pages = extra;
    pages << app.MainPage() << app.ModalStack();
    QList<QPointer<Kit::Page>> out;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        Kit::Page* page = pages.at(i);
        if (!page)
            continue;
        out << QPointer<Kit::Page>(page);
        if (auto* flyout = qobject_cast<Kit::FlyoutPage*>(page))
            pages << flyout->Flyout() << flyout->Detail();
        else if (auto* nav = qobject_cast<Kit::NavigationPage*>(page))
            pages << nav->Stack();
    }
    return out;
}

inline bool AnyAtWork(const QList<QPointer<Kit::Page>>& pages)
{
    for (const auto& page : pages)
        if (page && page->RunningHandlers() > 0)
            return true;
    return false;
}

// Waits (bounded) until none of the pages runs a handler any more; a page gone counts as done.
inline void WaitUntilIdle(const QList<QPointer<Kit::Page>>& pages, int timeoutMs = 60000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (AnyAtWork(pages) && !deadline.hasExpired())
        QTest::qWait(10);
    if (AnyAtWork(pages))
        qWarning("pages of the ending test are still at work");
}

} // namespace Velmora::Testing
