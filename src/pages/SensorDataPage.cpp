/*
 * Shows the sensors' readings in a large or a small list and keeps them fresh while the page is
 * visible. The constructor follows the view model's signals, so a refresh reaches the title, the
 * overlay and both lists through them. An appearance starts AppearingSequence, a coroutine that
 * may still be suspended when the page disappears or appears again; visible_ and generation_ tell
 * it so before it starts the timer. ChartOf makes charts on demand and keeps them in charts_, one
 * per readings collection, and FeedChart refills them.
 */
#include "SensorDataPage.h"

#include "App.h"
#include "PageFlow.h"
#include "PageHelpers.h"

#include "kit/Application.h"
#include "kit/DebugLog.h"
#include "kit/Essentials.h"
#include "kit/PageTypes.h"
#include "services/AWSHelper.h"
#include "services/Uty.h"
#include "texts/AppResources.h"

#include <QMetaObject>
#include <QQmlEngine>
#include <exception>

namespace Velmora {

using Resources::AppResources;
using ViewModel::DataClass::SensorDataCollection;
using ViewModel::DataClass::SensorDataV2;

namespace {

// A stored switch: "True" or "False" in any case, blanks around allowed; anything else (also a
// missing key) is true.
bool ReadSwitch(const char* key)
{
    // A stored " FALSE " is trimmed and read as false, while "0" or "no" counts as true, so
    // SwitchText must keep writing the word itself.
    const QString text = CS::Uty::LoadParam(QString::fromLatin1(key)).trimmed();
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return true;
}

QString SwitchText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

// Fixed looks come first, then the view model, then the connections. These report later changes
// only, so the state the view model already has is shown by calling showBusy, setting the title
// and calling ShowCells once by hand.
SensorDataPage::SensorDataPage(QObject* parent)
    : ContentPage(parent), PageTitle(QStringLiteral("PageTitle")), sortButton(QStringLiteral("sortButton")),
      sizeButton(QStringLiteral("sizeButton")), largeGrid(QStringLiteral("largeGrid")),
      smallGrid(QStringLiteral("smallGrid")), largeList(QStringLiteral("largeList")),
      smallList(QStringLiteral("smallList")), busyScreen(QStringLiteral("busyScreen")),
      busyIndicator(QStringLiteral("busyIndicator")), busyStatusLabel(QStringLiteral("busyStatusLabel"))
{
    setObjectName(QStringLiteral("SensorDataPage"));
    SetBackgroundColor(QColor(245, 245, 245)); // WhiteSmoke

    PageTitle.SetIsBold(true);
    PageTitle.SetFontSize(QStringLiteral("Medium"));
    PageTitle.SetTextColor(QColor(Qt::white));
    PageTitle.SetHorizontalTextAlignment(QStringLiteral("Center"));
    PageTitle.SetLineBreakMode(QStringLiteral("MiddleTruncation"));
    PageTitle.SetMargin(0, 0, 0, 0);
    SetTitleView(&PageTitle);

    busyStatusLabel.SetText(AppResources::STR_LOADING());
    busyStatusLabel.SetFontSize(QStringLiteral("Medium"));
    busyStatusLabel.SetTextColor(QColor(Qt::white));
    busyStatusLabel.SetHorizontalTextAlignment(QStringLiteral("Center"));
    busyScreen.SetBackgroundColor(QColor(128, 128, 128));
    busyScreen.SetOpacity(0.8);
    // Until an appearance applies the stored layout, the run's last one shows (not both: the
    // layout builds only the grid that shows).
    largeGrid.SetIsVisible(isLargeSize);
    smallGrid.SetIsVisible(!isLargeSize);

    vm = new ViewModel::SensorDataPageViewModel(this);
    SetBindingContext(vm);

    // What the layout binds to the view model: the title, the overlay and both lists.
    const auto showBusy = [this] {
        busyScreen.SetIsVisible(vm->IsBusy());
        busyIndicator.SetIsVisible(vm->IsBusy());
    };
    connect(vm, &ViewModel::SensorDataPageViewModel::IsBusyChanged, this, showBusy);
    connect(vm, &ViewModel::SensorDataPageViewModel::EnvAdvisorStrChanged, this,
            [this] { PageTitle.SetText(vm->property("EnvAdvisorStr").toString()); });
    connect(vm, &ViewModel::SensorDataPageViewModel::SensorDataListChanged, this, &SensorDataPage::ShowCells);
    showBusy();
    connect(&sortButton, &Kit::Button::Clicked, this, [this] { StartHandler(SortButton_Clicked()); });
    connect(&sizeButton, &Kit::Button::Clicked, this, [this] { StartHandler(sizeButton_Clicked()); });
    PageTitle.SetText(vm->property("EnvAdvisorStr").toString());
    ShowCells();
}

// The connections made in ChartOf have the chart as their context, so deleting a chart cuts them.
// Left to the QObject base, the charts would go only after charts_ is destroyed, and a collection
// dying in between would still call into that map.
SensorDataPage::~SensorDataPage()
{
    // The charts go first: their connections to the readings reach into this page.
    for (const CellChart& entry : std::as_const(charts_))
        delete entry.chart;
    charts_.clear();
}

QUrl SensorDataPage::Layout() const
{
    return LayoutUrl();
}

QUrl SensorDataPage::LayoutUrl()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/pages/SensorDataPage.qml"));
}

void SensorDataPage::ShowCells()
{
    // Each list reads the cells for itself, as two bound lists would.
    Kit::ReportErrors("SensorDataPage.SensorDataList", [this] {
        // The hidden list is filled too, so switchListStyle can change the layout without a
        // reload.
        largeList.SetItemsSource(vm->SensorDataList());
        smallList.SetItemsSource(vm->SensorDataList());
    });
}

// Gives null for an object that is no overview cell and for a cell without readings. The
// collection's address is the key, so cells over the same collection share one chart.
Kit::Chart* SensorDataPage::ChartOf(QObject* cell)
{
    auto* sensorCell = qobject_cast<SensorDataV2*>(cell);
    SensorDataCollection* readings = sensorCell ? sensorCell->dataDModel() : nullptr;
    if (!readings)
        return nullptr;
    // The second test keeps an entry whose collection has died from being taken for a new
    // collection at the same address; the insert below then replaces that entry.
    auto found = charts_.find(readings);
    if (found != charts_.end() && found->readings)
        return found->chart;

    auto* chart = new Kit::Chart(QStringLiteral("chart"), this);
    QQmlEngine::setObjectOwnership(chart, QQmlEngine::CppOwnership); // handed to the layout
    chart->SetLineColor(QColor(Qt::black));
    charts_.insert(readings, CellChart{readings, chart, false});
    // The collection is filled in place by the data model: follow it, feeding the chart once per
    // burst of changes.
    const auto queue = [this, readings] {
        // The first change of a burst sets feedQueued and FeedChart clears it. If 100 rows are
        // inserted one by one before the event loop runs again, the first signal queues a call and
        // the other 99 return here, so the points are rebuilt once.
        CellChart& entry = charts_[readings];
        if (entry.feedQueued)
            return;
        entry.feedQueued = true;
        // Queued on the page, the call is dropped if the page dies first. The collection may die
        // first as well, which is why FeedChart looks its address up in charts_ before using it.
        QMetaObject::invokeMethod(
            this, [this, readings] { FeedChart(readings); }, Qt::QueuedConnection);
    };
    connect(readings, &QAbstractItemModel::modelReset, chart, queue);
    connect(readings, &QAbstractItemModel::rowsInserted, chart, queue);
    connect(readings, &QAbstractItemModel::rowsRemoved, chart, queue);
    connect(readings, &QAbstractItemModel::dataChanged, chart, queue);
    connect(readings, &QAbstractItemModel::layoutChanged, chart, queue);
    connect(readings, &QObject::destroyed, chart, [this, readings, chart] {
        charts_.remove(readings);
        chart->deleteLater();
    });
    // Readings already in the collection raise no signal, so the first fill is made directly.
    FeedChart(readings);
    return chart;
}

void SensorDataPage::FeedChart(SensorDataCollection* readings)
{
    auto found = charts_.find(readings);
    if (found == charts_.end() || !found->readings)
        return;
    // Cleared so that the next change can queue a feed; left set, it would keep the chart from
    // following the collection any further.
    found->feedQueued = false;
    QList<Kit::ChartPoint> points;
    points.reserve(readings->Count());
    for (const auto& reading : *readings)
        if (reading)
            points.append({reading->Time(), double(reading->CO2())});
    found->chart->SetPoints(points);
}

void SensorDataPage::OnAppearing()
{
    visible_ = true;
    // Each appearance gets its own number. If the page appears as 1, disappears and appears as 2
    // while sequence 1 still waits, visible_ is true again, but 1 differs from 2, so sequence 1
    // ends without a timer and sequence 2 starts its own.
    const quint64 generation = ++generation_;
    StartHandler(AppearingSequence(generation));
}

void SensorDataPage::OnDisappearing()
{
    visible_ = false;
    if (refreshTimer)
        refreshTimer->Stop();
}

QCoro::Task<> SensorDataPage::EndWithNetworkAlert()
{
    const QString title = AppResources::STR_WARNING();
    const QString message = AppResources::STR_INVALID_NETWORK();
    const QString ok = AppResources::STR_OK();
    co_await DisplayAlert(title, message, ok);
    Kit::Application* app = Kit::Application::Current();
    if (app)
        co_await app->QuitAsync();
}

QCoro::Task<> SensorDataPage::AppearingSequence(quint64 generation)
{
    ++appearingRunning_;
    // The destructor runs however the coroutine ends, also by an early co_return or an exception,
    // so the count stays balanced. It is lowered before the signal, so a listener sees
    // IsAppearingRunning() false unless another sequence is still under way.
    struct Finish {
        SensorDataPage* page;
        ~Finish()
        {
            --page->appearingRunning_;
            emit page->AppearingFinished();
        }
    } finish{this};

    if (Kit::Connectivity::NetworkAccess() != Kit::NetworkAccess::Internet) {
        co_await EndWithNetworkAlert();
        co_return;
    }

    // The refresh grant runs on every appearance. A refusal means the stored sign-in is over:
    // the tokens go (as at log-out), so that the next start asks for a sign-in instead of failing
    // here again.
    std::exception_ptr renewalError;
    // The handlers only note the error, because C++ allows no co_await inside a catch block; the
    // token removal and the alert follow below.
    bool refused = false;
    try {
        co_await CS::AWSHelper::RefreshTokens();
    } catch (const CS::TokenRefusedError&) {
        refused = true;
        renewalError = std::current_exception();
    } catch (...) {
        renewalError = std::current_exception();
    }
    if (renewalError) {
        Kit::DebugLog(QStringLiteral("SensorDataPage/RefreshTokens=") +
                      PageFlow::DescribeError(renewalError));
        // A renewal that fails for another reason keeps the tokens, but it too leads to the alert
        // and the end of the application.
        if (refused)
            co_await App::RemoveStoredTokens();
        co_await EndWithNetworkAlert();
        co_return;
    }

    vm->setIsBusy(true);

    vm->isResidtered = ReadSwitch(CS::SettingsKey::IsSortByRegistered);
    SortButtonText();
    isLargeSize = ReadSwitch(CS::SettingsKey::IsDisplayedLargeSize);
    switchListStyle(isLargeSize);

    if (isShowFirstTime) {
        // Cleared before the wait, so an overlapping appearance sends no second query; a failed
        // query is therefore not repeated in this run.
        isShowFirstTime = false;
        std::exception_ptr firmwareError;
        try {
            co_await CS::UserDataModel::Instance().GetFwVersion();
        } catch (...) {
            firmwareError = std::current_exception();
        }
        if (firmwareError) // the readings still come
            Kit::DebugLog(QStringLiteral("SensorDataPage/GetFwVersion=") +
                          PageFlow::DescribeError(firmwareError));
    }

    co_await GetDataNow();

    if (App* app = App::Current())
        app->ReloadFlyoutPage();

    // A page that disappeared meanwhile, or appeared again (whose own sequence starts its own
    // timer), gets none from this sequence.
    if (!visible_ || generation != generation_)
        co_return;
    // The assignment also destroys the timer of an earlier appearance, if there was one.
    refreshTimer = std::make_unique<CS::RefreshTimer>(
        std::chrono::duration_cast<std::chrono::milliseconds>(RefreshPeriod),
        [this] { StartHandler(Tick()); });
    refreshTimer->Start();
}

// Unlike an appearance, a tick does not raise the overlay, so the cells stay readable during the
// refresh.
QCoro::Task<> SensorDataPage::Tick()
{
    co_await GetDataNow();
}

QCoro::Task<> SensorDataPage::GetDataNow()
{
    std::exception_ptr error;
    try {
        co_await vm->GetSensorDataNow();
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        Kit::DebugLog(QStringLiteral("SensorDataPage/GetDataNow=") + PageFlow::DescribeError(error));
    vm->setIsBusy(false);
}

void SensorDataPage::switchListStyle(bool isLarge)
{
    smallGrid.SetIsVisible(!isLarge);
    largeGrid.SetIsVisible(isLarge);
    sizeButton.SetText(isLarge ? AppResources::STR_DISPLAY_SMALL() : AppResources::STR_DISPLAY_LARGE());
}

// The button names the order a tap would switch to: while isResidtered is true it offers CO2.
// Nothing else updates this text, so it must be called after each change of the flag.
void SensorDataPage::SortButtonText()
{
    sortButton.SetText(vm->isResidtered ? AppResources::STR_SORT_CO2() : AppResources::STR_SORT_RESISTERED());
}

QCoro::Task<> SensorDataPage::StoreSwitch(QString key, bool value)
{
    Kit::Application* app = Kit::Application::Current();
    if (!app)
        co_return;
    app->Properties().Set(key, SwitchText(value));
    // A settings file that cannot be written leaves the page as switched; the choice then only
    // lasts for this run.
    static constexpr char operation[] = "SensorDataPage";
    co_await SaveStoresQuietly(operation);
}

QCoro::Task<> SensorDataPage::sizeButton_Clicked()
{
    isLargeSize = !isLargeSize;
    switchListStyle(isLargeSize);
    const QString key = QString::fromLatin1(CS::SettingsKey::IsDisplayedLargeSize);
    co_await StoreSwitch(key, isLargeSize);
}

QCoro::Task<> SensorDataPage::SortButton_Clicked()
{
    vm->isResidtered = !vm->isResidtered;
    SortButtonText();
    const QString key = QString::fromLatin1(CS::SettingsKey::IsSortByRegistered);
    co_await StoreSwitch(key, vm->isResidtered);
    // Comes after the store has been awaited, so the button's text changes at once and the reload
    // follows when the write has ended.
    vm->AllReload();
}

QCoro::Task<> SensorDataPage::PressMeButton_Clicked()
{
    vm->setIsBusy(true);
    co_await GetDataNow();
}

} // namespace Velmora

namespace Velmora {
namespace {

// The layout check's page: an online and an offline cell in both lists, each with a chart.
Kit::Page* MakeCheckedPage()
{
    // No appearance runs for this page, so the cells go straight into the lists in place of those
    // the constructor put there. The page is their parent and deletes them with itself.
    auto* page = new SensorDataPage();
    QList<QObject*> cells;
    for (const bool offline : {false, true}) {
        auto* cell = new SensorDataV2(page);
        auto readings = std::make_shared<SensorDataCollection>();
        for (int minute = 0; minute < 3; ++minute) {
            auto reading = std::make_shared<ViewModel::DataClass::SensorData>();
            reading->setTime(QDateTime(QDate(2026, 1, 1), QTime(8, minute * 10), Qt::UTC));
            reading->setCO2(800 + 100 * minute);
            readings->Append(reading);
        }
        cell->setSensorName(offline ? QStringLiteral("Offline") : QStringLiteral("Online"));
        cell->setIsOffline(offline);
        cell->setCO2(offline ? 0 : 900);
        cell->setCo2TextColor(offline ? QColor(Qt::black) : QColor(0x00, 0x80, 0x00));
        cell->setEnvAdvisorStr(offline ? AppResources::STR_UNKNOWN() : AppResources::STR_CO2_GREAT());
        cell->setWBGT(offline ? AppResources::STR_WBGT_OUT_OF_RANGE() : AppResources::STR_CO2_NOT_GOOD());
        cell->setTrend(offline ? QString() : AppResources::STR_UPWARD());
        cell->setDatetimeStr(QStringLiteral("--/-- --:--:--"));
        cell->setCo2ImageSource(offline ? QStringLiteral("Assets/face_unknown.png")
                                        : QStringLiteral("Assets/face_great.png"));
        cell->setWbgtImageSource(offline ? QString() : QStringLiteral("Assets/wbgt_tyui.png"));
        cell->setDataD(readings);
        cells.append(cell);
    }
    page->largeList.SetItemsSource(cells);
    page->smallList.SetItemsSource(cells);
    return page;
}

} // namespace
} // namespace Velmora

VELMORA_PAGE_TYPE_MADE_BY(SensorDataPage, ::Velmora::MakeCheckedPage)
