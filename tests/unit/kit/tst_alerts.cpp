// Alerts and prompts of pages: what the presenter is asked, and the answers pages get back.
#include "KitTest.h"
#include "kit/Alerts.h"
#include "kit/Page.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Velmora;
using KitTest::run;

// Checks page dialogs against two presenters: a scripted one that replies from answers queued
// beforehand and records each request, and the window's one, whose dialogs stay open until they
// are answered by id. The page is never handed a presenter; it uses whichever one was last
// installed, which is state shared by all tests here. So a fresh scripted presenter is installed
// before each test and taken out after it. Answers have to be queued before the dialog that uses
// them is opened. Tests that expect a failure go through KitTest::run, because a plain waitFor
// would not return.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(Velmora::Kit::Keyboard)

class AlertsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Kit::ScriptedAlertPresenter> presenter;
    // One page serves all the tests, while the answers and the history live in the presenter,
    // which is new for each test.
    Kit::ContentPage page;

private slots:
    void init()
    {
        presenter = std::make_unique<Kit::ScriptedAlertPresenter>();
        // Install gets a raw pointer; the unique_ptr member keeps ownership, so the presenter must
        // stay alive while it is installed.
        Kit::AlertPresenter::Install(presenter.get());
    }
    void cleanup()
    {
        // Uninstalling comes before the reset, so the installed pointer never refers to a deleted
        // presenter. It also takes out a presenter that a test installed itself.
        Kit::AlertPresenter::Install(nullptr);
        presenter.reset();
    }

    void oneButtonAlert()
    {
        // The spy has to exist before DisplayAlert is called, because the signal comes during that
        // call.
        QSignalSpy shown(presenter.get(), &Kit::ScriptedAlertPresenter::AlertShown);
        auto task =
            page.DisplayAlert(QStringLiteral("Error"), QStringLiteral("No sensor"), QStringLiteral("OK"));
        QVERIFY2(!task.isReady(), "the alert is answered after a turn of the event loop, as a dialog is");
        // The event loop has not turned yet, so a count of 1 shows that the presenter is asked at
        // once and only the answer is delayed.
        QCOMPARE(shown.count(), 1);
        KIT_VERIFY_COMPLETED(run(std::move(task)));

        QCOMPARE(presenter->History().size(), 1);
        const auto& alert = presenter->History().first();
        QVERIFY(!alert.isPrompt);
        QCOMPARE(alert.alert.title, QStringLiteral("Error"));
        QCOMPARE(alert.alert.message, QStringLiteral("No sensor"));
        // The single button's text travels as "cancel"; the empty "accept" is what marks an alert
        // with one button.
        QVERIFY2(alert.alert.accept.isEmpty(), "a one-button alert has no accept button");
        QCOMPARE(alert.alert.cancel, QStringLiteral("OK"));
    }

    void questionAnswers_data()
    {
        QTest::addColumn<bool>("scripted");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("expected");
        QTest::newRow("accepted") << true << true << true;
        QTest::newRow("cancelled") << true << false << false;
        // The answer column is not used in this row, as nothing gets queued.
        QTest::newRow("nothing scripted: cancelled") << false << false << false;
    }

    void questionAnswers()
    {
        QFETCH(bool, scripted);
        QFETCH(bool, answer);
        QFETCH(bool, expected);
        if (scripted)
            presenter->AnswerNext(answer);
        // Starting out empty lets the test tell "never answered" from an answer of false.
        std::optional<bool> result;
        // The lambda may capture by reference because waitFor runs the coroutine to its end within
        // this statement, while the closure and the locals still exist.
        QCoro::waitFor([&]() -> QCoro::Task<> {
            const QString title = QStringLiteral("Delete"), message = QStringLiteral("Delete the sensor?"),
                          accept = QStringLiteral("Yes"), cancel = QStringLiteral("No");
            result = co_await page.DisplayAlert(title, message, accept, cancel);
        }());
        QVERIFY(result.has_value());
        QCOMPARE(*result, expected);
        const auto& alert = presenter->History().last().alert;
        QCOMPARE(alert.accept, QStringLiteral("Yes"));
        QCOMPARE(alert.cancel, QStringLiteral("No"));
    }

    void promptAnswers_data()
    {
        QTest::addColumn<bool>("scripted");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<std::optional<QString>>("expected");
        const auto text = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };
        QTest::newRow("text") << true << text("Living room") << -1 << text("Living room");
        // An empty text is an optional that holds "", a cancel is an optional that holds nothing;
        // pages can tell the two apart.
        QTest::newRow("empty text is not a cancel") << true << text("") << -1 << text("");
        QTest::newRow("cancelled") << true << std::optional<QString>() << -1 << std::optional<QString>();
        QTest::newRow("nothing scripted: cancelled")
            << false << text("unused") << -1 << std::optional<QString>();
        // The 16 typed characters are cut to the first 12. A limit of -1, as in the rows above,
        // means no cut.
        QTest::newRow("cut to max length") << true << text("0123456789abcdef") << 12 << text("0123456789ab");
        QTest::newRow("shorter than max length") << true << text("abc") << 12 << text("abc");
        // Zero is a real limit and not "unlimited": "abc" becomes "", and the prompt still counts
        // as accepted.
        QTest::newRow("max length 0") << true << text("abc") << 0 << text("");
    }

    void promptAnswers()
    {
        QFETCH(bool, scripted);
        QFETCH(std::optional<QString>, answer);
        QFETCH(int, maxLength);
        QFETCH(std::optional<QString>, expected);
        if (scripted)
            presenter->AnswerNextPrompt(answer);
        // The starting text differs from every expected result, so a null at the end must have
        // been written by the prompt itself.
        std::optional<QString> result = QStringLiteral("not answered");
        QCoro::waitFor([&]() -> QCoro::Task<> {
            const QString title = QStringLiteral("Name"), message = QStringLiteral("Sensor name"),
                          accept = QStringLiteral("OK"), cancel = QStringLiteral("Cancel"),
                          placeholder = QStringLiteral("name"), initial = QStringLiteral("old name");
            const Kit::Keyboard keyboard = Kit::Keyboard::Text;
            result = co_await page.DisplayPromptAsync(title, message, accept, cancel, placeholder, maxLength,
                                                      keyboard, initial);
        }());
        // Comparing has_value first guards the dereference below: QCOMPARE leaves the test on a
        // mismatch, so result holds a text whenever expected does.
        QCOMPARE(result.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(*result, *expected);
    }

    void promptRequestIsRecorded()
    {
        presenter->AnswerNextPrompt(QStringLiteral("1500"));
        // The returned text is ignored; this test looks at the request as the presenter recorded
        // it.
        QCoro::waitFor(page.DisplayPromptAsync(QStringLiteral("Threshold"), QStringLiteral("Upper limit"),
                                               QStringLiteral("Set"), QStringLiteral("Back"),
                                               QStringLiteral("ppm"), 4, Kit::Keyboard::Numeric,
                                               QStringLiteral("2000")));
        const auto& shown = presenter->History().last();
        QVERIFY(shown.isPrompt);
        QCOMPARE(shown.prompt.title, QStringLiteral("Threshold"));
        QCOMPARE(shown.prompt.message, QStringLiteral("Upper limit"));
        QCOMPARE(shown.prompt.accept, QStringLiteral("Set"));
        QCOMPARE(shown.prompt.cancel, QStringLiteral("Back"));
        QCOMPARE(shown.prompt.placeholder, QStringLiteral("ppm"));
        QCOMPARE(shown.prompt.maxLength, 4);
        QCOMPARE(shown.prompt.keyboard, Kit::Keyboard::Numeric);
        QCOMPARE(shown.prompt.initialValue, QStringLiteral("2000"));

        // The defaults of a prompt given only its texts.
        QCoro::waitFor(page.DisplayPromptAsync(QStringLiteral("T"), QStringLiteral("M")));
        // The second prompt adds its own record, so last() now gives that one and not the
        // "Threshold" request.
        const auto& plain = presenter->History().last().prompt;
        QCOMPARE(plain.accept, QStringLiteral("OK"));
        QCOMPARE(plain.cancel, QStringLiteral("Cancel"));
        QCOMPARE(plain.maxLength, -1);
        QCOMPARE(plain.keyboard, Kit::Keyboard::Default);
        QVERIFY(plain.initialValue.isEmpty());
    }

    // Answers are used in the order the dialogs come; the history keeps them all.
    void historyFollowsTheDialogs()
    {
        // Alert and prompt answers are queued in the order their dialogs will open. Three are
        // enough for four dialogs, since the last one has a single button and nothing to choose.
        presenter->AnswerNext(true);
        presenter->AnswerNextPrompt(QStringLiteral("abc"));
        presenter->AnswerNext(false);
        std::optional<bool> first, third;
        std::optional<QString> second;
        // Each co_await finishes before the next dialog opens, which fixes the order in which the
        // queued answers are taken.
        QCoro::waitFor([&]() -> QCoro::Task<> {
            const QString t = "T", yes = "Yes", no = "No", ok = "OK";
            const QString m1 = "first", m2 = "second", m3 = "third", m4 = "fourth";
            first = co_await page.DisplayAlert(t, m1, yes, no);
            second = co_await page.DisplayPromptAsync(t, m2);
            third = co_await page.DisplayAlert(t, m3, yes, no);
            co_await page.DisplayAlert(t, m4, ok);
        }());
        QCOMPARE(first, std::optional<bool>(true));
        QCOMPARE(second, std::optional<QString>("abc"));
        QCOMPARE(third, std::optional<bool>(false));
        // Messages lists the message texts of alerts and prompts together, in the order shown,
        // including the one that needed no answer.
        QCOMPARE(presenter->Messages(), (QStringList{"first", "second", "third", "fourth"}));
        presenter->ClearHistory();
        QVERIFY(presenter->History().isEmpty());
    }

    void wrongScriptedAnswerFails()
    {
        // An answer of the wrong kind is used up by the dialog that fails on it. If this true were
        // still queued, the question further down would take it and complete instead of failing.
        presenter->AnswerNext(true);
        // The error text must contain the dialog's message, which tells the reader of a failed
        // test which dialog had the wrong answer.
        KIT_VERIFY_LOGIC_ERROR(run(page.DisplayPromptAsync("T", "Sensor name")), "Sensor name");
        presenter->AnswerNextPrompt(QStringLiteral("x"));
        KIT_VERIFY_LOGIC_ERROR(run(page.DisplayAlert("T", "Delete?", "Yes", "No")), "Delete?");
    }

    void noPresenterIsAnError()
    {
        // This undoes the Install made by init. All three kinds of dialog must then fail with a
        // logic_error, not wait for an answer that cannot come.
        Kit::AlertPresenter::Install(nullptr);
        KIT_VERIFY_LOGIC_ERROR(run(page.DisplayAlert("T", "M", "OK")), "presenter");
        KIT_VERIFY_LOGIC_ERROR(run(page.DisplayAlert("T", "M", "Yes", "No")), "presenter");
        KIT_VERIFY_LOGIC_ERROR(run(page.DisplayPromptAsync("T", "M")), "presenter");
    }

    // The window's presenter: dialogs wait in Pending until the shell answers them, each by its id.
    void windowPresenterAnswersByDialog()
    {
        Kit::QmlAlertPresenter window;
        Kit::AlertPresenter::Install(&window);
        // Fire and forget: a coroutine lambda keeps only its parameters, so it gets no captures.
        std::optional<bool> question;
        bool noticeClosed = false;
        // The outer optional tells whether the prompt has ended, the inner one how: empty means
        // still open, holding a null means cancelled, holding a text means accepted.
        std::optional<std::optional<QString>> prompt;
        // The coroutine outlives this statement and writes through the pointer later, so the local
        // it points to must stay in scope until the dialog is answered.
        [](Kit::Page* pg, std::optional<bool>* out) -> QCoro::Task<> {
            // The texts are locals of the coroutine, so they live in its frame for as long as the
            // dialog is open.
            const QString t = "T", message = "question", yes = "Yes", no = "No";
            *out = co_await pg->DisplayAlert(t, message, yes, no);
        }(&page, &question);
        [](Kit::Page* pg, bool* out) -> QCoro::Task<> {
            const QString t = "T", message = "notice", ok = "OK";
            co_await pg->DisplayAlert(t, message, ok);
            *out = true;
        }(&page, &noticeClosed);
        [](Kit::Page* pg, std::optional<std::optional<QString>>* out) -> QCoro::Task<> {
            const QString t = "T", message = "name", ok = "OK", cancel = "Cancel", placeholder;
            const Kit::Keyboard keyboard = Kit::Keyboard::Numeric;
            *out = co_await pg->DisplayPromptAsync(t, message, ok, cancel, placeholder, 5, keyboard);
        }(&page, &prompt);
        // All three coroutines have already run up to their dialogs without a turn of the event
        // loop, and an open dialog does not block the next.
        QCOMPARE(window.Pending().size(), 3);
        // Pending lists dialogs in the order they were opened. The maps are copies, so their ids
        // stay usable after the list shrinks.
        const QVariantMap q = window.Pending().at(0).toMap();
        const QVariantMap n = window.Pending().at(1).toMap();
        const QVariantMap p = window.Pending().at(2).toMap();
        QCOMPARE(q.value("message").toString(), QStringLiteral("question"));
        QCOMPARE(q.value("accept").toString(), QStringLiteral("Yes"));
        QVERIFY(n.value("accept").toString().isEmpty());
        QCOMPARE(p.value("isPrompt").toBool(), true);
        QCOMPARE(p.value("maxLength").toInt(), 5);
        // The Numeric keyboard reaches the window as a plain flag.
        QCOMPARE(p.value("numeric").toBool(), true);

        window.Answer(9999, true); // no such dialog
        // An unknown id is ignored and leaves the open dialogs as they were.
        QCOMPARE(window.Pending().size(), 3);
        // The dialog opened last is answered first, which shows that answers go by id and not by
        // position. The limit of 5 cuts "1234567" to "12345".
        window.Answer(p.value("id").toInt(), true, QStringLiteral("1234567"));
        // The waiting coroutine may resume only after Answer has returned, so the check turns the
        // event loop until the result arrives.
        QTRY_VERIFY(prompt.has_value());
        // A wrongly cancelled prompt would show up here as the text "null" in the failure message.
        QCOMPARE(prompt->value_or("null"), QStringLiteral("12345"));
        QVERIFY(!question.has_value());
        QVERIFY(!noticeClosed);
        // A notice has nothing to choose, so its caller only learns that it was closed.
        window.Answer(n.value("id").toInt(), true);
        QTRY_VERIFY(noticeClosed);
        window.Answer(q.value("id").toInt(), false);
        QTRY_VERIFY(question.has_value());
        QCOMPARE(*question, false);
        QVERIFY(window.Pending().isEmpty());

        // Without this reset the old result would satisfy the wait below at once.
        prompt.reset();
        [](Kit::Page* pg, std::optional<std::optional<QString>>* out) -> QCoro::Task<> {
            const QString t = "T", message = "again";
            *out = co_await pg->DisplayPromptAsync(t, message);
        }(&page, &prompt);
        // The list was empty before this prompt, so it sits at index 0. The text is sent along
        // with a refusal on purpose, to show that it is dropped.
        window.Answer(window.Pending().at(0).toMap().value("id").toInt(), false, QStringLiteral("typed"));
        QTRY_VERIFY(prompt.has_value());
        QVERIFY2(!prompt->has_value(), "a cancelled prompt gives null, not the typed text");
    }
};

QTEST_MAIN(AlertsTest)
#include "tst_alerts.moc"
