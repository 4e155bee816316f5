#pragma once
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <deque>
#include <optional>
#include <variant>

namespace Velmora::Kit {

enum class Keyboard { Default, Text, Numeric, Telephone, Email, Url, Chat, Plain };

struct AlertRequest {
    QString title;
    QString message;
    QString accept; // empty: a one-button alert whose only button is `cancel`
    QString cancel;
};

struct PromptRequest {
    QString title;
    QString message;
    QString accept;
    QString cancel;
    QString placeholder;
    int maxLength = -1;
    Keyboard keyboard = Keyboard::Default;
    QString initialValue;
};

// Shows alerts and prompts. The window's presenter shows modal dialogs; tests install a
// scripted one. ShowAlert gives true for the accept button; ShowPrompt gives null on cancel.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    virtual QCoro::Task<bool> ShowAlert(AlertRequest request) = 0;
    virtual QCoro::Task<std::optional<QString>> ShowPrompt(PromptRequest request) = 0;

    static AlertPresenter* Current();
    static void Install(AlertPresenter* presenter); // not owned; null removes it
};

// Records every alert and prompt and answers them from a script, after a turn of the event loop
// (as a real dialog would). With the script empty: alerts are cancelled, prompts give null.
class ScriptedAlertPresenter : public QObject, public AlertPresenter {
    Q_OBJECT
public:
    using Answer = std::variant<bool, std::optional<QString>>;
    struct Shown {
        bool isPrompt = false;
        AlertRequest alert;
        PromptRequest prompt;
    };

    void AnswerNext(bool accept) { script_.push_back(accept); }
    void AnswerNextPrompt(std::optional<QString> text) { script_.push_back(std::move(text)); }
    const QList<Shown>& History() const { return history_; }
    QStringList Messages() const; // the message of every alert and prompt, in order
    void ClearHistory() { history_.clear(); }

    QCoro::Task<bool> ShowAlert(AlertRequest request) override;
    QCoro::Task<std::optional<QString>> ShowPrompt(PromptRequest request) override;

signals:
    void AlertShown(const QString& title, const QString& message);

private:
    std::deque<Answer> script_;
    QList<Shown> history_;
};

// The window's presenter: the shell's QML lists `Pending` dialogs and calls Answer.
class QmlAlertPresenter : public QObject, public AlertPresenter {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariantList Pending READ Pending NOTIFY PendingChanged)
public:
    using QObject::QObject;
    QVariantList Pending() const;
    Q_INVOKABLE void Answer(int id, bool accepted, const QString& text = {});

    QCoro::Task<bool> ShowAlert(AlertRequest request) override;
    QCoro::Task<std::optional<QString>> ShowPrompt(PromptRequest request) override;

signals:
    void PendingChanged();
    void Answered(int id, bool accepted, const QString& text);

private:
    struct Item {
        int id;
        bool isPrompt;
        AlertRequest alert;
        PromptRequest prompt;
    };
    QCoro::Task<std::pair<bool, QString>> wait(Item item);
    void resolve(int id, bool accepted, const QString& text);
    QList<Item> pending_;
    int nextId_ = 1;
};

} // namespace Velmora::Kit
