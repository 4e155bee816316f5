/*
 * Answers alert and prompt requests through coroutines, either from a script or from dialogs drawn
 * by QML. The scripted presenter records the request, takes the next answer and finishes after a
 * turn of the event loop. The QML presenter queues an item under a new id and suspends; Answer
 * later removes that item and emits Answered, which wakes the waiting coroutine. Callers reach
 * whichever presenter is installed through one process-wide pointer.
 */
#include "Alerts.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QTimer>
#include <QVariantMap>
#include <stdexcept>

namespace Velmora::Kit {
namespace {
// Not owned, so a presenter must be uninstalled before it is destroyed.
AlertPresenter* current = nullptr;

QCoro::Task<> nextTurn()
{
    // A zero timer fires only once control is back in the event loop; it lives in the coroutine
    // frame while the wait lasts.
    QTimer t;
    t.setSingleShot(true);
    t.start(0);
    co_await t;
}
} // namespace

AlertPresenter* AlertPresenter::Current()
{
    return current;
}
void AlertPresenter::Install(AlertPresenter* presenter)
{
    current = presenter;
}

QStringList ScriptedAlertPresenter::Messages() const
{
    QStringList list;
    for (const auto& s : history_)
        list << (s.isPrompt ? s.prompt.message : s.alert.message);
    return list;
}

QCoro::Task<bool> ScriptedAlertPresenter::ShowAlert(AlertRequest request)
{
    history_.push_back({false, request, {}});
    // The signal comes before the script is read, so a directly connected slot can still queue the
    // answer to this very alert.
    emit AlertShown(request.title, request.message);
    bool answer = false;
    if (!script_.empty()) {
        const Answer a = script_.front();
        script_.pop_front();
        if (!std::holds_alternative<bool>(a))
            throw std::logic_error("scripted presenter: a prompt answer was scripted, an alert came: " +
                                   request.message.toStdString());
        answer = std::get<bool>(a);
    }
    co_await nextTurn();
    // Without an accept button the result is false, even when true was scripted.
    co_return request.accept.isEmpty() ? false : answer;
}

QCoro::Task<std::optional<QString>> ScriptedAlertPresenter::ShowPrompt(PromptRequest request)
{
    history_.push_back({true, {}, request});
    emit AlertShown(request.title, request.message);
    std::optional<QString> answer;
    if (!script_.empty()) {
        const Answer a = script_.front();
        script_.pop_front();
        if (!std::holds_alternative<std::optional<QString>>(a))
            throw std::logic_error("scripted presenter: an alert answer was scripted, a prompt came: " +
                                   request.message.toStdString());
        answer = std::get<std::optional<QString>>(a);
        // A limit of 3 turns "abcdef" into "abc"; a negative limit leaves the text whole. A null
        // answer stays null, which differs from an empty text.
        if (answer && request.maxLength >= 0)
            answer = answer->left(request.maxLength); // the field takes no more
    }
    co_await nextTurn();
    co_return answer;
}

QVariantList QmlAlertPresenter::Pending() const
{
    QVariantList list;
    for (const auto& i : pending_) {
        QVariantMap m;
        m["id"] = i.id;
        m["isPrompt"] = i.isPrompt;
        if (i.isPrompt) {
            m["title"] = i.prompt.title;
            m["message"] = i.prompt.message;
            m["accept"] = i.prompt.accept;
            m["cancel"] = i.prompt.cancel;
            m["placeholder"] = i.prompt.placeholder;
            m["maxLength"] = i.prompt.maxLength;
            // QML gets one flag for both digit keyboards; the other kinds all arrive as false.
            m["numeric"] = i.prompt.keyboard == Keyboard::Numeric || i.prompt.keyboard == Keyboard::Telephone;
            m["initialValue"] = i.prompt.initialValue;
        } else {
            m["title"] = i.alert.title;
            m["message"] = i.alert.message;
            m["accept"] = i.alert.accept;
            m["cancel"] = i.alert.cancel;
        }
        list << m;
    }
    return list;
}

// The text is captured by value because the caller's string may be gone when the queued call runs.
// With this object as context, the call is dropped if the presenter is destroyed first.
void QmlAlertPresenter::Answer(int id, bool accepted, const QString& text)
{
    // Called from the dialog's own handler: the dialog goes away after that handler returns.
    QMetaObject::invokeMethod(
        this, [this, id, accepted, text] { resolve(id, accepted, text); }, Qt::QueuedConnection);
}

void QmlAlertPresenter::resolve(int id, bool accepted, const QString& text)
{
    // The item leaves the list before any signal, so listeners see the list without it. An unknown
    // id, or a second answer to the same dialog, finds nothing and is ignored.
    for (int i = 0; i < pending_.size(); ++i) {
        if (pending_[i].id == id) {
            pending_.removeAt(i);
            emit PendingChanged();
            emit Answered(id, accepted, text);
            return;
        }
    }
}

QCoro::Task<std::pair<bool, QString>> QmlAlertPresenter::wait(Item item)
{
    const int id = item.id;
    pending_.push_back(std::move(item));
    emit PendingChanged();
    // Answered is shared by all open dialogs. With 1 and 2 open, an answer to 2 wakes both waits;
    // the one for 1 sees a foreign id and waits again.
    for (;;) {
        const auto [answeredId, accepted, text] = co_await qCoro(this, &QmlAlertPresenter::Answered);
        if (answeredId == id)
            co_return std::make_pair(accepted, text);
    }
}

QCoro::Task<bool> QmlAlertPresenter::ShowAlert(AlertRequest request)
{
    Item item{nextId_++, false, request, {}};
    const auto [accepted, text] = co_await wait(std::move(item));
    co_return accepted && !request.accept.isEmpty();
}

QCoro::Task<std::optional<QString>> QmlAlertPresenter::ShowPrompt(PromptRequest request)
{
    Item item{nextId_++, true, {}, request};
    const int maxLength = request.maxLength;
    const auto [accepted, text] = co_await wait(std::move(item));
    if (!accepted)
        co_return std::nullopt;
    // The limit is applied here too, so the result keeps to it whatever text the dialog passes.
    co_return maxLength >= 0 ? text.left(maxLength) : text;
}

} // namespace Velmora::Kit
