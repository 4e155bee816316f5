// The threshold and mail page against the local cloud: what it shows from the settings and the
// cloud, the save checks in their order, the save sequence and its failures, the mail rows
// (add, delete, resend, the limit, duplicates), approval through the outbox link across a save,
// and the entries, steppers and view model in step.
#include "pages/PageScene.h"

#include "pages/ChangeThresholdPage.h"
#include "texts/AppResources.h"

using namespace Velmora;
using namespace Velmora::Testing;
using CS::UserDataModel;
using CS::Uty;
using Resources::AppResources;

namespace {

// Reads the stored setting rather than anything the page holds, so a check through it tells
// whether a save has written the value or left it alone.
QString Setting(const char* key)
{
    return Uty::LoadParam(QString::fromLatin1(key));
}

// A body that is missing or not a JSON object gives an empty object here, so the values read from
// it are empty strings, zeros and false, and the comparison on them reports the failure.
QJsonObject BodyOf(const Recorded& r)
{
    return QJsonDocument::fromJson(r.body().toUtf8()).object();
}

// Each row as (admin text, address, approval text, button texts).
struct Row {
    QString admin, address, approval;
    QStringList buttons;
};

// Takes a copy of the texts in display order. A result taken before a click therefore keeps the
// old rows, and RowsOf must be called again to see a change. Row 0 is the administrator in the
// lists these cases use.
QList<Row> RowsOf(ChangeThresholdPage* page)
{
    QList<Row> rows;
    for (Kit::View* v : page->mailAddressStack()->Children()) {
        // Each child of the stack has to be a StackLayout, and its three named elements have to be
        // labels, since the casts below are not checked.
        auto* row = qobject_cast<Kit::StackLayout*>(v);
        Row r;
        r.admin = static_cast<Kit::Label*>(ChangeThresholdPage::RowElement(row, "admin"))->Text();
        r.address = static_cast<Kit::Label*>(ChangeThresholdPage::RowElement(row, "mailAddress"))->Text();
        r.approval = static_cast<Kit::Label*>(ChangeThresholdPage::RowElement(row, "approval"))->Text();
        for (Kit::Button* b : row->ChildrenOfExactType<Kit::Button>())
            r.buttons << b->Text();
        rows << r;
    }
    return rows;
}

// Finds the button by the text it shows, so the caller passes the same AppResources text in the
// same UI language. The result is null when the row lacks that button, and callers use it without
// a check, so ask for a button the row is expected to have.
Kit::Button* ButtonOf(ChangeThresholdPage* page, int row, const QString& text)
{
    auto* layout = qobject_cast<Kit::StackLayout*>(page->mailAddressStack()->ChildAt(row));
    for (Kit::Button* b : layout->ChildrenOfExactType<Kit::Button>())
        if (b->Text() == text)
            return b;
    return nullptr;
}

} // namespace

// All cases share one scene with its local cloud and alert history. Most of them make a new
// account first, set up the cloud or the stored settings, and then open the page, because the page
// reads both while it loads. Requests and alerts are compared afterwards.
class ChangeThresholdPageTest : public QObject {
    Q_OBJECT
    PageScene scene;

    // Pushes a new page and waits up to 10 seconds for it to load. The QPointer turns null when
    // the page is deleted, which is why the wait tests it before asking IsLoaded. A timeout gives
    // a warning and the page is still returned.
    QPointer<ChangeThresholdPage> Open()
    {
        QPointer<ChangeThresholdPage> page = scene.Push(new ChangeThresholdPage());
        if (!QTest::qWaitFor([&page] { return page && page->IsLoaded(); }, 10000))
            qWarning() << "the page did not load";
        // Loading sends requests of its own. Dropping them here lets the cases count just what the
        // user's actions send. Alerts are kept, so an alert raised during loading can still be
        // checked.
        scene.f.ClearRequests();
        return page;
    }
    // Clicks save and waits until the page has gone.
    static bool SaveAndWait(QPointer<ChangeThresholdPage>& page)
    {
        // A save that passes the checks ends by closing the page, also when the cloud refuses
        // something. A save stopped by a check leaves the page open, so this would wait the full
        // 20 seconds and return false.
        page->saveButton()->Click();
        return QTest::qWaitFor([&page] { return page.isNull(); }, 20000);
    }
    // Works as the user does, through the entry and the button. An accepted address has its row as
    // soon as this returns; the alert for a refused one may come later and has to be waited for.
    static void Add(ChangeThresholdPage* page, const QString& address)
    {
        page->mailAddressEntry()->SetText(address);
        page->addMailButton()->Click();
    }
    // The confirmation link mailed to the address last, followed as its owner would.
    bool Approve(const QString& address)
    {
        // The address is percent-encoded because it becomes part of a query string, where
        // characters such as a plus sign would otherwise be read differently.
        const QJsonArray mails =
            scene.Control("GET", "/outbox?to=" + QUrl::toPercentEncoding(address)).value("mails").toArray();
        // Without a mail there is no link to follow, and the false result makes the calling
        // QVERIFY fail at this step.
        if (mails.isEmpty())
            return false;
        const QString link = mails.last().toObject().value("link").toString();
        return scene.f.cloud.request("GET", QUrl(link)).status == 200;
    }
    // The list as the cloud now holds it, taken from the first entry of listSensor. A level
    // missing from the reply gives an empty array instead of an error.
    QJsonArray CloudList()
    {
        return scene.Api("GET", "/user/mailingList")
            .value("listSensor")
            .toArray()
            .first()
            .toObject()
            .value("mailingList")
            .toArray();
    }
    // Changes the sensor in the cloud behind the application's back. The model still has the old
    // settings until GetSensors runs, so callers fetch the list before they open the page.
    void Notify(const QString& sensorId, bool temp, bool co2)
    {
        // The durations 7 and 12 differ from the default of 10, so a page that shows them must
        // have read them from the sensor.
        const QJsonObject body{{"notify_temp_on", temp},
                               {"notify_co2_on", co2},
                               {"notify_temp", 31},
                               {"notify_temp_time", 7},
                               {"notify_co2_time", 12}};
        scene.Api("PATCH", "/sensors/" + sensorId, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

private slots:
    // The scene is started once for all cases. The UI language is fixed to English so that the
    // resource texts do not depend on the machine the test runs on.
    void initTestCase()
    {
        QVERIFY(scene.Start());
        Kit::CultureInfo::SetCurrentUICulture(QLocale(QStringLiteral("en_US")));
    }
    // Runs after each data row, also when a check ended the row early, so a fault set for one row
    // cannot disturb the next.
    void cleanup() { scene.ClearFaults(); }

    void storedThresholdsShowInHundreds_data()
    {
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::addColumn<int>("shownLow");
        QTest::addColumn<int>("shownHigh");
        // Each threshold is judged by itself: 399 is replaced by the default and shows as 10,
        // while the 2500 beside it is kept and shows as 25.
        QTest::newRow("below 400") << "399"
                                   << "2500" << 10 << 25;
        QTest::newRow("not numbers") << "abc"
                                     << "" << 10 << 20;
        // The part below a hundred is dropped, not rounded: 2099 shows as 20, where rounding would
        // give 21.
        QTest::newRow("cut to hundreds") << "1050"
                                         << "2099" << 10 << 20;
        QTest::newRow("usable") << "1500"
                                << "3000" << 15 << 30;
    }
    // One stored value has to reach the view model, the entry and the stepper alike, and the high
    // one also the CO2 notification text.
    void storedThresholdsShowInHundreds()
    {
        QFETCH(QString, low);
        QFETCH(QString, high);
        QFETCH(int, shownLow);
        QFETCH(int, shownHigh);
        QVERIFY(scene.NewAccount({"Desk"}));
        // Stored before the page is opened, since the page takes its thresholds from the settings
        // as it loads.
        Uty::StoreParam(CS::SettingsKey::ThresholdLow, low);
        Uty::StoreParam(CS::SettingsKey::ThresholdHigh, high);
        QPointer<ChangeThresholdPage> page = Open();
        QCOMPARE(page->ViewModel()->LowValue(), double(shownLow));
        QCOMPARE(page->InputLow()->Text(), QString::number(shownLow));
        QCOMPARE(page->stepperLow()->Value(), double(shownLow));
        QCOMPARE(page->InputHigh()->Text(), QString::number(shownHigh));
        QCOMPARE(page->stepperHigh()->Value(), double(shownHigh));
        QCOMPARE(page->co2NotificationValue()->Text(), QString::number(shownHigh));
        QCOMPARE(page->stepperHigh()->Maximum(), double(ChangeThresholdPage::StepperMaximum));
    }

    void checksComeInTheirOrder_data()
    {
        QTest::addColumn<QStringList>("texts"); // low, high, temperature, its duration, CO2 duration
        QTest::addColumn<QString>("switches");  // m, t, c: which of mail, temperature, CO2 are on
        QTest::addColumn<QString>("message");
        const QStringList ok{"10", "20", "28", "10", "10"};
        // Copies the valid texts and replaces the one at index i, so such a row has a single fault
        // and the expected message can come from that fault alone.
        auto with = [&ok](int i, const QString& text) {
            QStringList t = ok;
            t[i] = text;
            return t;
        };
        // The duration is refused although the switches are off, so the entries are checked
        // whether or not their notification is in use.
        QTest::newRow("empty duration") << with(3, "") << "" << AppResources::STR_NOT_INPUT();
        QTest::newRow("empty threshold") << with(0, "") << "" << AppResources::STR_NOT_INPUT();
        // Two faults at once: a low threshold in full-width digits and an empty CO2 duration. The
        // message for the empty one is expected, so all entries are tested for being empty before
        // any digits are looked at.
        QTest::newRow("empty before bad digits")
            << QStringList{"１５", "20", "28", "10", ""} << "" << AppResources::STR_NOT_INPUT();
        // Unicode classes these characters as digits too, so a check by character class would let
        // them through. Plain ASCII digits are required.
        QTest::newRow("full-width digits")
            << with(0, "１５") << "" << AppResources::STR_ERR_INPUT_HALF_SIZE_NUMBER();
        // A usual number conversion accepts "+30" as 30, so the text itself has to be checked for
        // digits.
        QTest::newRow("a sign") << with(1, "+30") << "" << AppResources::STR_ERR_INPUT_HALF_SIZE_NUMBER();
        QTest::newRow("a fraction") << with(0, "10.5") << ""
                                    << AppResources::STR_ERR_INPUT_HALF_SIZE_NUMBER();
        // Thresholds are entered in hundreds. 21474837 fits in 32 bits, but times 100 it is
        // 2147483700, just above the limit of 2147483647; 21474836 would still fit.
        QTest::newRow("hundredfold over 32 bits")
            << with(1, "21474837") << "" << AppResources::STR_TOO_LARGE();
        // This number cannot even be converted to 64 bits. It must still be reported as too large
        // and not as a wrong character, since it consists of plain digits.
        QTest::newRow("over 64 bits")
            << with(1, "99999999999999999999") << "" << AppResources::STR_TOO_LARGE();
        // 30000000 is also above the high threshold of 20, so the order check would fail as well.
        // The size limit has to be tested first.
        QTest::newRow("too large before the order")
            << QStringList{"30000000", "20", "28", "10", "10"} << "" << AppResources::STR_TOO_LARGE();
        // The low threshold must be strictly below the high one; equal values are refused.
        QTest::newRow("equal") << QStringList{"20", "20", "28", "10", "10"} << ""
                               << AppResources::STR_THRESHOLD_SIZE_ERR();
        // A low threshold of 3 is too small as well, as the next row shows, but the comparison of
        // the two thresholds comes first.
        QTest::newRow("equal and small")
            << QStringList{"3", "3", "28", "10", "10"} << "" << AppResources::STR_THRESHOLD_SIZE_ERR();
        QTest::newRow("small") << with(0, "3") << "" << AppResources::STR_TOO_SMALL();
        // All numbers are valid here. The fault is that mail is on with neither temperature nor
        // CO2 to notify about.
        QTest::newRow("mail without a notification") << ok << "m" << AppResources::STR_MAIL_NOT_SET();
        QTest::newRow("zero degrees") << with(2, "0") << "mt" << AppResources::STR_NOT_POSITIVE();
        // "00" is neither empty nor a wrong digit, so it passes the text checks and is refused for
        // its value, 0. This happens with all the switches off.
        QTest::newRow("zero minutes") << with(4, "00") << "" << AppResources::STR_NOT_POSITIVE();
    }
    void checksComeInTheirOrder()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, switches);
        QFETCH(QString, message);
        // A refused save changes nothing, so the rows can share one account. It is made by the
        // first row that finds no sensors, which also lets a single row run alone.
        if (!scene.app || UserDataModel::Instance().SensorList().isEmpty())
            QVERIFY(scene.NewAccount({"Desk"}));
        // No row enters 12 as its low threshold, so finding 1200 afterwards shows that the refused
        // save did not write the setting.
        Uty::StoreParam(CS::SettingsKey::ThresholdLow, "1200");
        QPointer<ChangeThresholdPage> page = Open();
        page->mailSwitch()->SetIsToggled(switches.contains('m'));
        page->tempSwitch()->SetIsToggled(switches.contains('t'));
        page->co2Switch()->SetIsToggled(switches.contains('c'));
        page->InputLow()->SetText(texts[0]);
        page->InputHigh()->SetText(texts[1]);
        page->tempNotificationValue()->SetText(texts[2]);
        page->tempDurationEntry()->SetText(texts[3]);
        page->co2DurationEntry()->SetText(texts[4]);
        // Emptied just before the click, so that a history of one entry means the first failing
        // check stopped the save and no second message followed.
        scene.alerts.ClearHistory();
        page->saveButton()->Click();
        QTRY_COMPARE(scene.alerts.History().size(), 1);
        QCOMPARE(scene.LastTitle(), AppResources::STR_ERR());
        QCOMPARE(scene.LastMessage(), message);
        // The page stays open and is not busy, so the user can correct the entry and save again.
        QVERIFY(scene.IsShown(page));
        QVERIFY(!page->ViewModel()->IsBusy());
        QCOMPARE(Setting(CS::SettingsKey::ThresholdLow), QStringLiteral("1200"));
        // Requests are sent asynchronously. The short wait gives one that should not exist the
        // time to arrive before the lists are expected to be empty.
        QTest::qWait(50);
        QVERIFY(scene.Requests("PATCH", "/").isEmpty());
        QVERIFY(scene.Requests("POST", "/").isEmpty());
        // The refused save has left the page open, so it is taken off before the next row pushes
        // its own.
        QVERIFY(Await(scene.Detail()->PopAsync()).value);
    }

    // Follows one complete save: the settings on the device, an update for each of the two
    // sensors, the mailing list, the request for confirmation mails, the message, and finally what
    // a newly opened page shows.
    void saveStoresAndSendsEverything()
    {
        QVERIFY(scene.NewAccount({"Desk", "Hall"}));
        QPointer<ChangeThresholdPage> page = Open();
        page->InputLow()->SetText("15");
        page->InputHigh()->SetText("25");
        page->mailSwitch()->SetIsToggled(true);
        page->tempSwitch()->SetIsToggled(true);
        page->co2Switch()->SetIsToggled(true);
        page->tempNotificationValue()->SetText("30");
        page->tempDurationEntry()->SetText("5");
        page->co2DurationEntry()->SetText("15");
        Add(page, "friend@example.com");
        QVERIFY(scene.alerts.History().isEmpty());
        QVERIFY(SaveAndWait(page));

        QCOMPARE(Setting(CS::SettingsKey::ThresholdLow), QStringLiteral("1500"));
        QCOMPARE(Setting(CS::SettingsKey::ThresholdHigh), QStringLiteral("2500"));
        const QList<Recorded> patches = scene.Requests("PATCH", "/sensors/");
        QCOMPARE(patches.size(), 2);
        for (const Recorded& p : patches) {
            // The updates are matched by the sensor id in their own body, so the case does not
            // depend on the order in which the two were sent.
            const QJsonObject body = BodyOf(p);
            QCOMPARE(p.raw.value("path").toString(), "/prod/sensors/" + body.value("sensorId").toString());
            QCOMPARE(body.value("snsEndpointArn").toString(), QString(""));
            QCOMPARE(body.value("notify_temp").toInt(), 30);
            QCOMPARE(body.value("notify_temp_time").toInt(), 5);
            QCOMPARE(body.value("notify_temp_on").toBool(), true);
            // The high threshold serves as the CO2 notification level, in full units: 25 entered
            // is 2500 sent.
            QCOMPARE(body.value("notify_co2").toInt(), 2500);
            QCOMPARE(body.value("notify_co2_time").toInt(), 15);
            QCOMPARE(body.value("notify_co2_on").toBool(), true);
            QCOMPARE(body.value("interval").toInt(), 1); // the sensor's own, as registered
        }
        // The sensor in the application's model has to carry the new level too, so that the device
        // and the cloud agree.
        QCOMPARE(UserDataModel::Instance().SensorList().first()->notify_co2, 2500);
        const QJsonArray listed =
            BodyOf(scene.Requests("POST", "/user/mailingList").first()).value("mailingList").toArray();
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed[0].toObject(),
                 (QJsonObject{{"mailAddress", scene.email}, {"approval", ""}, {"admin", true}}));
        QCOMPARE(listed[1].toObject(),
                 (QJsonObject{{"mailAddress", "friend@example.com"}, {"approval", ""}, {"admin", false}}));
        // Neither address is approved yet, so both are asked to confirm, the administrator's
        // included.
        QCOMPARE(
            BodyOf(scene.Requests("POST", "/user/mailingList/confirmation").first()).value("mailAddress"),
            QJsonValue(QJsonArray{scene.email, "friend@example.com"}));
        QCOMPARE(scene.LastTitle(), AppResources::STR_SAVE());
        QCOMPARE(scene.LastMessage(),
                 AppResources::STR_SAVED_THRESHOLD() + "\r\n\r\n" + AppResources::STR_SEND_MAIL());
        QCOMPARE(scene.Control("GET", "/outbox?to=friend@example.com").value("mails").toArray().size(), 1);

        // What the page shows the next time.
        page = Open();
        QCOMPARE(page->InputLow()->Text(), QStringLiteral("15"));
        QCOMPARE(page->tempNotificationValue()->Text(), QStringLiteral("30"));
        QCOMPARE(page->co2DurationEntry()->Text(), QStringLiteral("15"));
        QVERIFY(page->mailSwitch()->IsToggled() && page->tempSwitch()->IsToggled() &&
                page->co2Switch()->IsToggled());
        const QList<Row> rows = RowsOf(page);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].admin, AppResources::STR_ADMIN());
        // The administrator can resend but not delete the own row. The friend's row has gained a
        // resend button, because it now comes from the cloud and is no longer just added on the
        // page.
        QCOMPARE(rows[0].buttons, QStringList{AppResources::STR_RESEND()});
        QCOMPARE(rows[1].buttons, (QStringList{AppResources::STR_RESEND(), AppResources::STR_DELETE()}));
    }

    // Opening and saving without an edit still changes the setting: 1050 is shown as 10, and 10 is
    // saved as 1000.
    void cutThresholdSavesBackInHundreds()
    {
        QVERIFY(scene.NewAccount({"Desk"}));
        Uty::StoreParam(CS::SettingsKey::ThresholdLow, "1050");
        QPointer<ChangeThresholdPage> page = Open();
        QVERIFY(SaveAndWait(page));
        QCOMPARE(Setting(CS::SettingsKey::ThresholdLow), QStringLiteral("1000"));
        QCOMPARE(scene.LastMessage(), AppResources::STR_SAVED_THRESHOLD()); // mail off: no mail part
    }

    void saveFailures_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("confirmationAsked");
        // The fault applies once, so one of the two sensors is refused and the other is updated. A
        // single refusal is enough for the failure message, but the mail steps still run.
        QTest::newRow("one sensor refuses its update")
            << QJsonObject{{"path", "/prod/sensors/*"}, {"method", "PATCH"}, {"kind", "serviceError"},
                           {"errorType", "Refused"},    {"status", 403},     {"times", 1}}
            << true;
        QTest::newRow("the sensor updates get no reply")
            << QJsonObject{{"path", "/prod/sensors/*"}, {"method", "PATCH"}, {"kind", "drop"}} << true;
        // Confirmation mails depend on the saved list, so when the list is refused they are not
        // asked for. Failed sensor updates do not hold them back.
        QTest::newRow("the list is refused") << QJsonObject{{"path", "/prod/user/mailingList"},
                                                            {"method", "POST"},
                                                            {"kind", "errorCode"},
                                                            {"errorCode", 40000}}
                                             << false;
        QTest::newRow("the list gets an error page")
            << QJsonObject{{"path", "/prod/user/mailingList"}, {"method", "POST"}, {"kind", "html502"}}
            << false;
        QTest::newRow("the confirmation is refused")
            << QJsonObject{{"path", "/prod/user/mailingList/confirmation"},
                           {"kind", "errorCode"},
                           {"errorCode", 40402}}
            << true;
    }
    void saveFailures()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(bool, confirmationAsked);
        QVERIFY(scene.NewAccount({"Desk", "Hall"}));
        QPointer<ChangeThresholdPage> page = Open();
        // 24 is not the default of 20, so the 2400 expected in the settings below must come from
        // this save.
        page->InputHigh()->SetText("24");
        QVERIFY(scene.Fault(fault));
        // The page closes on a failed save as well. The failure shows in the message, while the
        // title stays that of a normal save.
        QVERIFY(SaveAndWait(page));
        QCOMPARE(scene.LastTitle(), AppResources::STR_SAVE());
        QCOMPARE(scene.LastMessage(), AppResources::STR_CHANGE_THRESHOLD_FAIL());
        // What was done stays done: the thresholds on this device, the other requests sent.
        QCOMPARE(Setting(CS::SettingsKey::ThresholdHigh), QStringLiteral("2400"));
        QVERIFY(!scene.Requests("PATCH", "/sensors/").isEmpty());
        // The path of the confirmation request begins with the list's path, so this search finds
        // both. Taking off the list request itself leaves the confirmations: 2 - 1 = 1 when asked,
        // 1 - 1 = 0 when not.
        QCOMPARE(scene.Requests("POST", "/user/mailingList").size() - 1, confirmationAsked ? 1 : 0);
    }

    void approvalSurvivesASaveInEnglish()
    {
        // In English the label reads differently from the value the cloud stores, so a save that
        // took the approval from the label would write the wrong text.
        CultureScope english(QStringLiteral("en_US"));
        QVERIFY(scene.NewAccount({"Desk"}));
        QPointer<ChangeThresholdPage> page = Open();
        page->mailSwitch()->SetIsToggled(true);
        page->co2Switch()->SetIsToggled(true);
        Add(page, "friend@example.com");
        QVERIFY(SaveAndWait(page));
        QVERIFY(Approve("friend@example.com"));
        QVERIFY(Approve(scene.email));

        page = Open();
        const QList<Row> rows = RowsOf(page);
        QCOMPARE(rows[1].approval, QStringLiteral("Approved"));
        // An approved address needs no further mail, so its resend button is gone and delete
        // remains.
        QCOMPARE(rows[1].buttons, QStringList{AppResources::STR_DELETE()});
        // Removes the mails of the first save, so that an empty outbox at the end speaks for the
        // second save alone.
        scene.f.cloud.control("DELETE", "/outbox");
        QVERIFY(SaveAndWait(page));

        // Written back with the cloud's own value, not the label's English text.
        const QJsonArray listed =
            BodyOf(scene.Requests("POST", "/user/mailingList").first()).value("mailingList").toArray();
        for (const QJsonValue& row : listed)
            QCOMPARE(row.toObject().value("approval").toString(), QStringLiteral("承認"));
        // Only approved addresses: nobody is mailed, and the message says nothing of mails.
        QCOMPARE(
            BodyOf(scene.Requests("POST", "/user/mailingList/confirmation").first()).value("mailAddress"),
            QJsonValue(QJsonArray{}));
        QCOMPARE(scene.LastMessage(), AppResources::STR_SAVED_THRESHOLD());
        QVERIFY(scene.Control("GET", "/outbox").value("mails").toArray().isEmpty());
        for (const QJsonValue& row : CloudList())
            QCOMPARE(row.toObject().value("approval").toString(), QStringLiteral("承認"));
    }

    void mailRowsAddAndDelete()
    {
        QVERIFY(scene.NewAccount({"Desk"}));
        // With a notification on, the page opens with the mail controls usable. It is set in the
        // cloud and then fetched, so the model has it before the page is made.
        Notify(scene.sensorIds[0], true, false);
        QVERIFY(!Await(UserDataModel::Instance().GetSensors()).Failed());
        QPointer<ChangeThresholdPage> page = Open();
        QCOMPARE(RowsOf(page).size(), 1);
        QVERIFY(RowsOf(page)[0].buttons.isEmpty()); // the administrator's own row has none

        // Adds an address that should be refused and returns the alert's text. The history is
        // emptied first so that an earlier alert cannot be taken for the new one, and a missing
        // alert gives a text that matches no message.
        const auto fault = [&](const QString& address) {
            scene.alerts.ClearHistory();
            Add(page, address);
            if (!QTest::qWaitFor([this] { return !scene.alerts.History().isEmpty(); }, 5000))
                return QStringLiteral("<no alert>");
            return scene.LastMessage();
        };
        QCOMPARE(fault(""), AppResources::STR_EMPTY_MAIL());
        QCOMPARE(fault("not an address"), AppResources::STR_INVALID_MAIL());
        QCOMPARE(fault(scene.email), AppResources::STR_SAME_MAIL());
        // Starts at 1 because the administrator's row already takes one of the MaxMailRows places.
        // The entry is emptied after each accepted address.
        for (int i = 1; i < ChangeThresholdPage::MaxMailRows; ++i) {
            Add(page, QStringLiteral("friend%1@example.com").arg(i));
            QCOMPARE(page->mailAddressEntry()->Text(), QString());
        }
        QCOMPARE(RowsOf(page).size(), ChangeThresholdPage::MaxMailRows);
        // The last refused address may have left one alert in the history; the accepted ones must
        // not add any.
        QVERIFY(scene.alerts.History().size() <= 1);
        // Full: the limit comes before the duplicate check.
        QCOMPARE(fault("friend1@example.com"), AppResources::STR_TOO_MANY_MAIL());
        QCOMPARE(fault("eleventh@example.com"), AppResources::STR_TOO_MANY_MAIL());

        const Row added = RowsOf(page)[1];
        QCOMPARE(added.address, QStringLiteral("friend1@example.com"));
        QCOMPARE(added.admin, QString());
        QCOMPARE(added.buttons, QStringList{AppResources::STR_DELETE()}); // added rows cannot resend yet
        // Deleting takes effect at once and without a question: the row count is compared straight
        // after the click, and the next address has moved up to row 1.
        ButtonOf(page, 1, AppResources::STR_DELETE())->Click();
        QCOMPARE(RowsOf(page).size(), ChangeThresholdPage::MaxMailRows - 1);
        QCOMPARE(RowsOf(page)[1].address, QStringLiteral("friend2@example.com"));
        Add(page, "friend1@example.com"); // a place again, and no longer a duplicate
        QCOMPARE(RowsOf(page).last().address, QStringLiteral("friend1@example.com"));
        QTest::qWait(50);
        // Adding and deleting change only the rows on the page. The cloud hears of them when the
        // page is saved, which does not happen here.
        QVERIFY(scene.Requests("POST", "/").isEmpty());
        QVERIFY(Await(scene.Detail()->PopAsync()).value);
    }

    void resendAsksTheCloudForOneMail()
    {
        QVERIFY(scene.NewAccount({"Desk"}));
        // The friend's entry has no approval and no admin flag. The page treats it as an ordinary
        // address that is not yet approved, which gives it both buttons.
        const QJsonObject list{
            {"mailingList", QJsonArray{QJsonObject{{"mailAddress", scene.email}, {"admin", true}},
                                       QJsonObject{{"mailAddress", "friend@example.com"}}}}};
        scene.Api("POST", "/user/mailingList", QJsonDocument(list).toJson());
        Notify(scene.sensorIds[0], false, true);
        QVERIFY(!Await(UserDataModel::Instance().GetSensors()).Failed());
        QPointer<ChangeThresholdPage> page = Open();
        QCOMPARE(RowsOf(page)[1].buttons,
                 (QStringList{AppResources::STR_RESEND(), AppResources::STR_DELETE()}));

        ButtonOf(page, 1, AppResources::STR_RESEND())->Click();
        // The reply arrives after the click has returned, so the alert is waited for. The request
        // must name just the address of the row, not the whole list.
        QTRY_COMPARE(scene.alerts.History().size(), 1);
        QCOMPARE(scene.LastTitle(), QString());
        QCOMPARE(scene.LastMessage(), AppResources::STR_SEND_MAIL());
        QCOMPARE(
            BodyOf(scene.Requests("POST", "/user/mailingList/confirmation").first()).value("mailAddress"),
            QJsonValue(QJsonArray{"friend@example.com"}));
        QCOMPARE(scene.Control("GET", "/outbox?to=friend@example.com").value("mails").toArray().size(), 1);
        QVERIFY(!page->busyScreen()->IsVisible());

        QVERIFY(scene.Fault({{"path", "/prod/user/mailingList/confirmation"}, {"kind", "drop"}}));
        ButtonOf(page, 1, AppResources::STR_RESEND())->Click();
        // The history is not emptied in between, so the failure is the second alert. The page
        // stays open after it.
        QTRY_COMPARE(scene.alerts.History().size(), 2);
        QCOMPARE(scene.LastMessage(), AppResources::STR_SEND_MAIL_FAIL());
        QVERIFY(scene.IsShown(page));
        QVERIFY(Await(scene.Detail()->PopAsync()).value);
    }

    void cloudListsWithoutEntries_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("alert");
        // An empty fault object means that no fault is set and the cloud answers with the new
        // account's own list.
        QTest::newRow("empty list") << QJsonObject() << QString();
        QTest::newRow("no listSensor")
            << QJsonObject{{"kind", "errorCode"}, {"errorCode", 20000}} << QString();
        QTest::newRow("no reply") << QJsonObject{{"kind", "drop"}} << QString();
        // Of these replies the error page is the one that raises an alert; a dropped reply is
        // passed over in silence.
        QTest::newRow("error page") << QJsonObject{{"kind", "html502"}} << AppResources::INVALID_NETWORK();
    }
    void cloudListsWithoutEntries()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, alert);
        QVERIFY(scene.NewAccount({"Desk"}));
        if (!fault.isEmpty()) {
            fault.insert("path", "/prod/user/mailingList");
            fault.insert("method", "GET");
            QVERIFY(scene.Fault(fault));
        }
        // Emptied before the page opens, because the alert for the error page is raised while it
        // loads.
        scene.alerts.ClearHistory();
        QPointer<ChangeThresholdPage> page = Open();
        const QList<Row> rows = RowsOf(page);
        // Whatever the cloud answers, the page has one row, made from the signed-in address and
        // marked as administrator. It has no buttons, as the cloud does not list it yet.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].admin, AppResources::STR_ADMIN());
        QCOMPARE(rows[0].address, scene.email);
        QVERIFY(rows[0].buttons.isEmpty());
        QTRY_COMPARE(scene.Messages(), alert.isEmpty() ? QStringList() : QStringList{alert});
        QCOMPARE(page->tempDurationEntry()->Text(), QStringLiteral("10"));
        QVERIFY(Await(scene.Detail()->PopAsync()).value);
    }

    // No sensor gives notification settings: the controls stay as the layout makes them, and
    // the durations show their default.
    void accountWithoutSensors()
    {
        QVERIFY(scene.NewAccount({}));
        QPointer<ChangeThresholdPage> page = Open();
        QCOMPARE(page->tempDurationEntry()->Text(), QStringLiteral("10"));
        QCOMPARE(page->co2DurationEntry()->Text(), QStringLiteral("10"));
        QCOMPARE(page->tempNotificationValue()->Text(), QString());
        for (Kit::Switch* s : {page->mailSwitch(), page->tempSwitch(), page->co2Switch()}) {
            QVERIFY(!s->IsToggled());
            QVERIFY(s->IsEnabled());
        }
        // The list type is written out because entries and buttons are different classes, and a
        // plain braced list would give the loop no common type.
        for (Kit::View* v : std::initializer_list<Kit::View*>{
                 page->tempNotificationValue(), page->tempDurationEntry(), page->co2DurationEntry(),
                 page->mailAddressEntry(), page->addMailButton()})
            QVERIFY(v->IsEnabled());
        const QList<Row> rows = RowsOf(page);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].address, scene.email);
        QVERIFY(scene.Messages().isEmpty());
        QVERIFY(Await(scene.Detail()->PopAsync()).value);
    }

    void rowsAreBuiltAfreshOnEachAppearance()
    {
        QVERIFY(scene.NewAccount({"Desk"}));
        QPointer<ChangeThresholdPage> page = Open();
        // Mail has to be on for the address controls to be usable, so it is switched on before the
        // address is added.
        page->mailSwitch()->SetIsToggled(true);
        Add(page, "friend@example.com");
        QCOMPARE(RowsOf(page).size(), 2);
        // Another page over it, then back: the rows are the cloud's again, not doubled.
        QVERIFY(!Await(scene.Detail()->PushAsync(new Kit::ContentPage())).Failed());
        QVERIFY(Await(scene.Detail()->PopAsync()).value);
        QTRY_VERIFY(page->IsLoaded());
        // The friend's address was never saved, so rebuilding from the cloud drops it and the
        // administrator's row is left.
        QTRY_COMPARE(RowsOf(page).size(), 1);
        QVERIFY(Await(scene.Detail()->PopAsync()).value);
    }

    void switchesFollowEachOther()
    {
        QVERIFY(scene.NewAccount({"Desk", "Hall"}));
        // The first registered sensor's settings are the ones shown.
        Notify(scene.sensorIds[0], true, false);
        // The second sensor has the opposite switches. A page that read it, or combined the two
        // sensors, would fail the checks on the temperature and CO2 switches below.
        Notify(scene.sensorIds[1], false, true);
        QVERIFY(!Await(UserDataModel::Instance().GetSensors()).Failed());
        const QJsonObject list{
            {"mailingList", QJsonArray{QJsonObject{{"mailAddress", scene.email}, {"admin", true}},
                                       QJsonObject{{"mailAddress", "friend@example.com"}}}}};
        scene.Api("POST", "/user/mailingList", QJsonDocument(list).toJson());
        QPointer<ChangeThresholdPage> page = Open();
        QVERIFY(page->mailSwitch()->IsToggled());
        QVERIFY(page->tempSwitch()->IsToggled());
        QVERIFY(!page->co2Switch()->IsToggled());
        QCOMPARE(page->tempNotificationValue()->Text(), QStringLiteral("31"));
        QCOMPARE(page->tempDurationEntry()->Text(), QStringLiteral("7"));
        QCOMPARE(page->co2DurationEntry()->Text(), QStringLiteral("12"));
        QVERIFY(page->tempNotificationValue()->IsEnabled());
        // The duration shows its stored 12 but cannot be edited while the CO2 notification is off.
        QVERIFY(!page->co2DurationEntry()->IsEnabled());
        QVERIFY(ButtonOf(page, 1, AppResources::STR_DELETE())->IsEnabled());

        // The last notification off turns the mail off, and with it the address controls.
        page->tempSwitch()->SetIsToggled(false);
        QVERIFY(!page->mailSwitch()->IsToggled());
        QVERIFY(!page->tempNotificationValue()->IsEnabled());
        QVERIFY(!page->addMailButton()->IsEnabled());
        QVERIFY(!page->mailAddressEntry()->IsEnabled());
        QVERIFY(!page->tempSwitch()->IsEnabled());
        // Buttons in rows that already exist follow the mail switch too, not just the entry and
        // the add button.
        QVERIFY(!ButtonOf(page, 1, AppResources::STR_DELETE())->IsEnabled());
        QVERIFY(!ButtonOf(page, 1, AppResources::STR_RESEND())->IsEnabled());
        // Mail on again: the notification switches can be used, still off.
        page->mailSwitch()->SetIsToggled(true);
        QVERIFY(page->tempSwitch()->IsEnabled() && page->co2Switch()->IsEnabled());
        QVERIFY(!page->tempSwitch()->IsToggled() && !page->co2Switch()->IsToggled());
        QVERIFY(ButtonOf(page, 1, AppResources::STR_DELETE())->IsEnabled());
        // Switching on one notification makes its duration editable and leaves the mail on.
        page->co2Switch()->SetIsToggled(true);
        QVERIFY(page->co2DurationEntry()->IsEnabled());
        QVERIFY(page->mailSwitch()->IsToggled());
        QVERIFY(Await(scene.Detail()->PopAsync()).value);
    }

    void entriesStepperAndViewModelInStep()
    {
        // This page is not pushed, so it does not load and no account is needed. It starts with
        // the defaults, 10 and 20, and the case tests just the links between its controls and the
        // view model.
        ChangeThresholdPage page;
        auto* vm = page.ViewModel();
        QCOMPARE(page.InputLow()->Text(), QStringLiteral("10"));
        QCOMPARE(page.stepperHigh()->Value(), 20.0);
        page.InputLow()->SetText("15");
        QCOMPARE(vm->LowValue(), 15.0);
        QCOMPARE(page.stepperLow()->Value(), 15.0);
        // One step is 1, which stands for a hundred in the saved threshold. The new value travels
        // from the stepper to the entry and the view model: 15 becomes 16.
        page.stepperLow()->StepUp();
        QCOMPARE(page.InputLow()->Text(), QStringLiteral("16"));
        QCOMPARE(vm->LowValue(), 16.0);
        page.stepperHigh()->StepDown();
        QCOMPARE(page.InputHigh()->Text(), QStringLiteral("19"));
        QCOMPARE(page.co2NotificationValue()->Text(), QStringLiteral("19"));
        // A text that is no number leaves the value; the save names the fault.
        page.InputHigh()->SetText("1x");
        QCOMPARE(vm->HighValue(), 19.0);
        QCOMPARE(page.InputHigh()->Text(), QStringLiteral("1x"));
        // Past the stepper's end: the stepper stops there, the entry and the value keep the text.
        page.InputHigh()->SetText("30000000");
        // The stepper's limited value must not flow back into the entry. If it did, the typed
        // 30000000 would change unnoticed and the save could not report it as too large.
        QCOMPARE(page.stepperHigh()->Value(), double(ChangeThresholdPage::StepperMaximum));
        QCOMPARE(vm->HighValue(), 30000000.0);
        QCOMPARE(page.InputHigh()->Text(), QStringLiteral("30000000"));
        // The other direction: a value set in the view model reaches both the entry and the
        // stepper.
        vm->setLowValue(12);
        QCOMPARE(page.InputLow()->Text(), QStringLiteral("12"));
        QCOMPARE(page.stepperLow()->Value(), 12.0);
        // Puts both thresholds back to their defaults in one click, also from a value beyond the
        // stepper's range, and the CO2 notification text follows the high one.
        page.defaultButton()->Click();
        QCOMPARE(vm->LowValue(), 10.0);
        QCOMPARE(vm->HighValue(), 20.0);
        QCOMPARE(page.stepperHigh()->Value(), 20.0);
        QCOMPARE(page.co2NotificationValue()->Text(), QStringLiteral("20"));
    }
};

// Supplies the main function that runs the cases. The moc file is included after it because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(ChangeThresholdPageTest)
#include "tst_changethresholdpage.moc"
