#include "PageFlow.h"

#include <stdexcept>

namespace Velmora::PageFlow {

QCoro::Task<> PopIfShown(Kit::Page* page)
{
    const QList<Kit::Page*> stack = page->Navigation().NavigationStack();
    // The root of a stack cannot be popped; a page under another is not the one to leave.
    if (stack.size() < 2 || stack.last() != page)
        co_return;
    co_await page->Navigation().PopAsync();
}

QString DescribeError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

} // namespace Velmora::PageFlow
