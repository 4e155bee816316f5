// Managing sensors through the real application in a real window: Velmora under its own Xvfb
// display against the local cloud (its clock frozen, so the readings hold still), with a private
// keyring and session bus (the test runs inside tests/tools/with-keyring), driven only by X input
// (xdotool). Sign in; rename a sensor and see the overview follow; set the thresholds and see the
// overview's level and colour follow; add a mail address, approve it through the link of its mail
// and see it approved; export a week as CSV through the save dialog and read the file back.
// Screenshots of the X screen: build/screenshots/e2e-monitoring-*.png.
#include "AppWindow.h"
#include "Harness.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

namespace {

const QString Email = QStringLiteral("keeper@example.com");
const QString Password = QStringLiteral("Keeper2024");

// What a colour is called on the overview (its named colours), else "other".
QString colourName(const QColor& c)
{
    const auto near = [&c](int r, int g, int b) {
        return qAbs(c.red() - r) < 40 && qAbs(c.green() - g) < 40 && qAbs(c.blue() - b) < 40;
    };
    if (near(255, 0, 0))
        return QStringLiteral("Red");
    if (near(255, 165, 0))
        return QStringLiteral("Orange");
    if (near(0, 128, 0))
        return QStringLiteral("Green");
    if (near(0, 0, 0))
        return QStringLiteral("Black");
    return QStringLiteral("other");
}

} // namespace

class MonitoringJourney : public QObject {
    Q_OBJECT
    LocalCloudProcess cloud;
    E2E::AppWindow w;
    QTemporaryDir home;

    // From anywhere in the shell: the menu, its settings row, then a row of the settings menu.
    void OpenSettingsRow(int row)
    {
        QVERIFY(w.Click(QStringLiteral("menuButton")));
        QVERIFY(w.Click(QStringLiteral("flyoutRowTitle"), E2E::Text("STR_SETTING")));
        QVERIFY2(w.WaitFor(QStringLiteral("settingRow5")), "the settings menu shows");
        QVERIFY(w.Click(QStringLiteral("settingRow%1").arg(row)));
    }
    // From the settings menu, the back key: the shell shows the overview again, refreshed.
    void BackToTheOverview()
    {
        QVERIFY2(w.WaitFor(QStringLiteral("settingRow5")), "back on the settings menu");
        QVERIFY(w.Key(QStringLiteral("Escape")));
        QVERIFY2(w.WaitFor(QStringLiteral("ParentGrid"), {}, 30000), "the overview shows");
    }
    // The overview cell of the sensor: the rectangle of the cell that shows its name.
    std::optional<QRectF> CellOf(const QString& sensorName)
    {
        const auto name = w.WaitFor(QStringLiteral("SensorName"), sensorName, 30000);
        if (!name)
            return std::nullopt;
        for (const E2E::Item& i : w.Items())
            if (i.name == QLatin1String("ParentGrid") && i.rect.contains(name->rect.center()))
                return i.rect;
        return std::nullopt;
    }
    // The named item inside the sensor's cell.
    std::optional<E2E::Item> InCell(const QString& sensorName, const QString& itemName)
    {
        const auto cell = CellOf(sensorName);
        if (!cell)
            return std::nullopt;
        for (const E2E::Item& i : w.Items())
            if (i.name == itemName && cell->contains(i.rect.center()))
                return i;
        return std::nullopt;
    }
    // The colour the item's text is drawn in on the X screen (the window sits at the origin).
    QString InkOf(const E2E::Item& item)
    {
        const QImage screen = w.Grab();
        QMap<QString, int> counts;
        const QRect r = item.rect.toAlignedRect();
        for (int py = r.top(); py <= r.bottom(); ++py)
            for (int px = r.left(); px <= r.right(); ++px) {
                const QColor c = screen.pixelColor(px, py);
                if (c.lightness() < 235) // not the cell's white or gray
                    ++counts[colourName(c)];
            }
        counts.remove(QStringLiteral("other"));
        QString best;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (best.isEmpty() || it.value() > counts.value(best))
                best = it.key();
        return best;
    }
    // How many of the named items the window shows (the rows a page builds carry no text here).
    int Count(const QString& name)
    {
        int n = 0;
        for (const E2E::Item& i : w.Items())
            n += i.name == name ? 1 : 0;
        return n;
    }
    // Waits until the sensor's CO2 value is drawn in that colour (a busy machine draws late).
    bool InkBecomes(const QString& sensorName, const QString& colour, int ms = 15000)
    {
        QElapsedTimer t;
        t.start();
        QString seen;
        while (t.elapsed() < ms) {
            if (const auto co2 = InCell(sensorName, QStringLiteral("CO2"))) {
                seen = InkOf(*co2);
                if (seen == colour)
                    return true;
            }
            QTest::qWait(250);
        }
        qWarning() << "the CO2 of" << sensorName << "is drawn in" << seen << "not" << colour;
        return false;
    }
    // Types into one of the page's entry fields (a plain text field).
    bool TypeIntoEntry(const QString& field, const QString& value) { return w.Type(field, value); }

private slots:
    void initTestCase()
    {
        QVERIFY(cloud.start());
        const Reply seed = cloud.control("POST", QStringLiteral("/seed"),
                                         {{QStringLiteral("email"), Email},
                                          {QStringLiteral("password"), Password},
                                          {QStringLiteral("sensors"), 2},
                                          {QStringLiteral("days"), 9},
                                          {QStringLiteral("names"), QJsonArray{"Living room", "Bedroom"}}});
        QCOMPARE(seed.status, 200);
        // The readings hold still: the cloud's clock stands at this minute.
        const qint64 minute = QDateTime::currentMSecsSinceEpoch() / 60000 * 60000;
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(minute, Qt::UTC);
        QCOMPARE(cloud
                     .control("POST", QStringLiteral("/clock"),
                              {{QStringLiteral("set"), at.toString(Qt::ISODate)},
                               {QStringLiteral("freeze"), true}})
                     .status,
                 200);
        // The application's home (its documents folder is where the save dialog starts) and days.
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Documents")));
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_DOCUMENTS_DIR", home.filePath(QStringLiteral("Documents")).toLocal8Bit());
        qputenv("TZ", "UTC");
        QVERIFY(w.StartDisplay());
        w.ScreenshotsTo(QStringLiteral(SCREENSHOT_DIR), QStringLiteral("monitoring"));
    }
    void cleanup() { w.ShowLogIfFailed(); }
    void cleanupTestCase() { cloud.stop(); }

    void renameThresholdsMailAndCsv()
    {
        QVERIFY(
            w.Start(QStringLiteral(VELMORA_APP), E2E::Configured(cloud.address(QStringLiteral("config")))));
        QVERIFY2(w.WaitFor(QStringLiteral("LoginButton")), "the sign-in page shows");
        QVERIFY(w.Focus());
        QVERIFY(w.Type(QStringLiteral("InputEmail"), Email));
        QVERIFY(w.Type(QStringLiteral("InputPassword"), Password));
        QTRY_VERIFY(w.FieldShows(QStringLiteral("InputPassword"), Password));
        QVERIFY(w.Click(QStringLiteral("LoginButton")));
        QVERIFY2(CellOf(QStringLiteral("Bedroom")), "the overview shows the sensors");
        QVERIFY(w.Screenshot(QStringLiteral("overview")));

        // Rename: the settings' rename row, the sensor's row, the prompt.
        OpenSettingsRow(1);
        QVERIFY(w.WaitFor(QStringLiteral("ExplanationLabel"), E2E::Text("STR_SELECT_CHANGE_NAME_SENSOR")));
        QVERIFY(w.Screenshot(QStringLiteral("rename-list")));
        QVERIFY(w.Click(QStringLiteral("sensorName"), QStringLiteral("Bedroom")));
        QVERIFY(w.WaitFor(QStringLiteral("alertMessage"), E2E::Text("STR_INPUT_SENSOR_NAME")));
        QVERIFY(w.Type(QStringLiteral("promptField"), QStringLiteral("Kitchen")));
        QVERIFY(w.Screenshot(QStringLiteral("rename-prompt")));
        QVERIFY(w.Click(QStringLiteral("alertAccept")));
        QVERIFY(w.Dismiss(E2E::Text("STR_CHANGE_NAME_COMPLETE")));
        BackToTheOverview();
        QVERIFY2(CellOf(QStringLiteral("Kitchen")), "the overview shows the new name");
        QVERIFY(!w.Find(QStringLiteral("SensorName"), QStringLiteral("Bedroom")));
        QVERIFY(w.Screenshot(QStringLiteral("renamed")));

        // The CO2 of the renamed sensor as the overview shows it, at the default thresholds.
        const auto co2 = InCell(QStringLiteral("Kitchen"), QStringLiteral("CO2"));
        QVERIFY(co2);
        const int ppm = co2->text.toInt();
        QVERIFY2(ppm >= 400 && ppm < 1000, qPrintable(co2->text)); // comfortable at 1000 / 2000
        QVERIFY(InCell(QStringLiteral("Kitchen"), QStringLiteral("EnvAdvisorStr"))->text ==
                E2E::Text("STR_CO2_GREAT"));
        QVERIFY(InkBecomes(QStringLiteral("Kitchen"), QStringLiteral("Green")));
        // Thresholds that put that reading at danger (or at caution below 500 ppm).
        const bool danger = ppm >= 500;
        const QString high = danger ? QString::number(ppm / 100) : QStringLiteral("50");

        // Thresholds and a mail address: typed, switched on, added, saved.
        OpenSettingsRow(2);
        QVERIFY2(w.WaitFor(QStringLiteral("saveButton")), "the threshold page shows");
        QVERIFY(w.WaitFor(QStringLiteral("element:mailAddress"))); // the administrator's row
        QCOMPARE(Count(QStringLiteral("element:mailAddress")), 1);
        QCOMPARE(Count(QStringLiteral("element:approval")), 0);
        QVERIFY(TypeIntoEntry(QStringLiteral("InputLow"), QStringLiteral("4")));
        QVERIFY(TypeIntoEntry(QStringLiteral("InputHigh"), high));
        QTRY_VERIFY(w.Find(QStringLiteral("co2NotificationValue"), high));
        QVERIFY(w.Click(QStringLiteral("mailSwitch")));
        QVERIFY(w.Click(QStringLiteral("co2Switch")));
        QVERIFY(TypeIntoEntry(QStringLiteral("mailAddressEntry"), QStringLiteral("friend@example.com")));
        QVERIFY(w.Click(QStringLiteral("addMailButton")));
        QTRY_COMPARE(Count(QStringLiteral("element:mailAddress")), 2);
        QVERIFY(w.Screenshot(QStringLiteral("thresholds")));
        QVERIFY(w.Click(QStringLiteral("saveButton")));
        QVERIFY(w.WaitFor(QStringLiteral("alertMessage"), E2E::Text("STR_SAVED_THRESHOLD")));
        QVERIFY(w.Find(QStringLiteral("alertMessage"), E2E::Text("STR_SEND_MAIL")));
        QVERIFY(w.Dismiss(E2E::Text("STR_SAVED_THRESHOLD")));
        BackToTheOverview();
        const QString level = danger ? E2E::Text("STR_CO2_BAD") : E2E::Text("STR_CO2_NOT_GOOD");
        QTRY_VERIFY_WITH_TIMEOUT(
            InCell(QStringLiteral("Kitchen"), QStringLiteral("EnvAdvisorStr"))->text == level, 30000);
        QVERIFY(
            InkBecomes(QStringLiteral("Kitchen"), danger ? QStringLiteral("Red") : QStringLiteral("Orange")));
        QVERIFY(w.Screenshot(QStringLiteral("overview-after-thresholds")));

        // The confirmation mail's link, followed by its addressee; the page then shows it approved.
        const QJsonArray mails = cloud.control("GET", QStringLiteral("/outbox?to=friend%40example.com"))
                                     .json()
                                     .value("mails")
                                     .toArray();
        QCOMPARE(mails.size(), 1);
        QCOMPARE(cloud.request("GET", QUrl(mails[0].toObject().value("link").toString())).status, 200);
        OpenSettingsRow(2);
        // The friend's row shows its approval label; the administrator's address is not approved.
        QVERIFY(w.WaitFor(QStringLiteral("element:approval")));
        QTRY_COMPARE(Count(QStringLiteral("element:mailAddress")), 2);
        QCOMPARE(Count(QStringLiteral("element:approval")), 1);
        QVERIFY(w.Find(QStringLiteral("InputHigh"), high));
        QVERIFY(w.Screenshot(QStringLiteral("approved")));
        QVERIFY(w.Click(QStringLiteral("backButton")));

        // A week as CSV: the start date picked in the month view, the file through the save dialog.
        QVERIFY(w.WaitFor(QStringLiteral("settingRow0")));
        QVERIFY(w.Click(QStringLiteral("settingRow0")));
        QVERIFY2(w.WaitFor(QStringLiteral("CsvDaybutton")), "the CSV page shows");
        const QDate today = QDate::currentDate();
        const QDate first = today.addDays(-7);
        QVERIFY(w.Click(QStringLiteral("dateField")));
        const QString day =
            QStringLiteral("day:%1-%2-%3").arg(first.year()).arg(first.month()).arg(first.day());
        if (!w.WaitFor(day, {}, 3000))
            QVERIFY(w.Click(QStringLiteral("previousMonth")));
        QVERIFY(w.Screenshot(QStringLiteral("month-view")));
        QVERIFY(w.Click(day));
        QVERIFY(w.WaitGone(QStringLiteral("monthView"), 10000));
        QVERIFY(w.Click(QStringLiteral("CsvDaybutton")));
        // The save dialog opens on the documents folder with the name of the days found.
        const QString name = QStringLiteral("tovrin2w_%1_%2_day.csv")
                                 .arg(first.toString(Qt::ISODate), today.addDays(-1).toString(Qt::ISODate));
        QVERIFY2(w.WaitFor(QStringLiteral("fileNameTextField"), name), qPrintable(name));
        QVERIFY(w.WaitFor(QStringLiteral("label"), QStringLiteral("Documents")));
        QVERIFY(w.Screenshot(QStringLiteral("save-dialog")));
        QVERIFY(w.Click(QStringLiteral("label"), E2E::Text("STR_SAVE")));
        const QString saved = home.filePath(QStringLiteral("Documents/") + name);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(saved), 30000);
        QVERIFY(w.Screenshot(QStringLiteral("saved")));

        // The file read back: the header, then every minute of the week of both sensors.
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.first(),
                 QStringLiteral("\"sensorName\",\"datetime\",\"Temperature\",\"Humidity\",\"CO2\""));
        QCOMPARE(lines.size(), 1 + 2 * 7 * 1440);
        QCOMPARE(lines.filter(QStringLiteral("\"Kitchen\",")).size(), 7 * 1440);
        QCOMPARE(lines.filter(QStringLiteral("\"Living room\",")).size(), 7 * 1440);
        QVERIFY(lines[1].startsWith(QStringLiteral("\"Living room\",\"") + first.toString(Qt::ISODate)));
        QVERIFY(lines.last().startsWith(QStringLiteral("\"Kitchen\",\"") +
                                        today.addDays(-1).toString(Qt::ISODate)));
        QVERIFY(w.Close());
    }
};

QTEST_GUILESS_MAIN(MonitoringJourney)
#include "tst_monitoring_journey.moc"
