#pragma once
// The readings overview: one cell per sensor in a large or a small list, the summary line in the
// title, a button that switches the order and one that switches the layout. Every appearance
// checks the network, renews the tokens, applies the stored order and layout, refreshes the
// readings and starts a refresh every 60 seconds, which stops when the page disappears.
#include "kit/Elements.h"
#include "kit/Page.h"
#include "records/SensorData.h"
#include "services/RefreshTimer.h"
#include "viewmodels/SensorDataPageViewModel.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>

namespace Velmora {

// An overview cell as its layout sees it (the view model's SensorDataV2), with its base (a
// reading) and its readings collection. The cell names its base without namespace, so the layout
// checker cannot join the two: the layout reads the reading's own fields untyped.
struct SensorReadingForeign {
    Q_GADGET
    QML_FOREIGN(Velmora::ViewModel::DataClass::SensorData)
    QML_ANONYMOUS
};
struct SensorReadingsForeign {
    Q_GADGET
    QML_FOREIGN(Velmora::ViewModel::DataClass::SensorDataCollection)
    QML_ANONYMOUS
};
struct SensorCellForeign {
    Q_GADGET
    QML_FOREIGN(Velmora::ViewModel::DataClass::SensorDataV2)
    QML_NAMED_ELEMENT(SensorCell)
    QML_UNCREATABLE("cells are made by the view model")
};

class SensorDataPage : public Velmora::Kit::ContentPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the application")
    Q_PROPERTY(Velmora::Kit::Label* PageTitle READ PageTitleElement CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* sortButton READ sortButtonElement CONSTANT)
    Q_PROPERTY(Velmora::Kit::Button* sizeButton READ sizeButtonElement CONSTANT)
    Q_PROPERTY(Velmora::Kit::View* largeGrid READ largeGridElement CONSTANT)
    Q_PROPERTY(Velmora::Kit::View* smallGrid READ smallGridElement CONSTANT)
    Q_PROPERTY(Velmora::Kit::ListView* largeList READ largeListElement CONSTANT)
    Q_PROPERTY(Velmora::Kit::ListView* smallList READ smallListElement CONSTANT)
    Q_PROPERTY(Velmora::Kit::View* busyScreen READ busyScreenElement CONSTANT)
    Q_PROPERTY(Velmora::Kit::View* busyIndicator READ busyIndicatorElement CONSTANT)
    Q_PROPERTY(Velmora::Kit::Label* busyStatusLabel READ busyStatusLabelElement CONSTANT)

public:
    explicit SensorDataPage(QObject* parent = nullptr);
    ~SensorDataPage() override;

    QUrl Layout() const override;
    // The layout file, also for loading it ahead (App::StartLayouts).
    static QUrl LayoutUrl();

    // The period of the refresh timer (on the time scale).
    static constexpr std::chrono::seconds RefreshPeriod{60};

    // The view model: the page's binding context.
    ViewModel::SensorDataPageViewModel* vm;
    // The refresh of the current appearance; none before the first and after a failed start.
    std::unique_ptr<CS::RefreshTimer> refreshTimer;
    // The large layout shows; the same for every overview page of the run.
    static inline bool isLargeSize = true;
    // The firmware query of the run's first appearance is still due.
    static inline bool isShowFirstTime = true;

    Kit::Label PageTitle;
    Kit::Button sortButton;
    Kit::Button sizeButton;
    Kit::Layout largeGrid;
    Kit::Layout smallGrid;
    // The lists of largeGrid and smallGrid; both show SensorDataList.
    Kit::ListView largeList;
    Kit::ListView smallList;
    Kit::Layout busyScreen;
    Kit::Layout busyIndicator;
    Kit::Label busyStatusLabel;

    // The refresh: the view model's, then the overlay goes. A failure keeps the cells as they
    // were and writes one diagnostic line; it never reaches the caller.
    QCoro::Task<> GetDataNow();
    // Shows the large or the small layout and names the other one on the size button.
    void switchListStyle(bool isLarge);
    QCoro::Task<> sizeButton_Clicked();
    QCoro::Task<> SortButton_Clicked();
    // Wired to no control.
    QCoro::Task<> PressMeButton_Clicked();
    void FwupButton_Clicked() {}

    // The mini chart of a cell: one chart element per readings collection, following it.
    Q_INVOKABLE Velmora::Kit::Chart* ChartOf(QObject* cell);

    // The appearing sequence of the latest appearance is still under way.
    bool IsAppearingRunning() const { return appearingRunning_ > 0; }

signals:
    // The appearing sequence of an appearance has ended (with or without its timer).
    void AppearingFinished();

protected:
    void OnAppearing() override;
    void OnDisappearing() override;

private:
    QCoro::Task<> AppearingSequence(quint64 generation);
    // The no-network alert, then the end of the application.
    QCoro::Task<> EndWithNetworkAlert();
    QCoro::Task<> Tick();
    QCoro::Task<> StoreSwitch(QString key, bool value);
    void ShowCells();
    void FeedChart(ViewModel::DataClass::SensorDataCollection* readings);
    void SortButtonText();

    Kit::Label* PageTitleElement() { return &PageTitle; }
    Kit::Button* sortButtonElement() { return &sortButton; }
    Kit::Button* sizeButtonElement() { return &sizeButton; }
    Kit::View* largeGridElement() { return &largeGrid; }
    Kit::View* smallGridElement() { return &smallGrid; }
    Kit::ListView* largeListElement() { return &largeList; }
    Kit::ListView* smallListElement() { return &smallList; }
    Kit::View* busyScreenElement() { return &busyScreen; }
    Kit::View* busyIndicatorElement() { return &busyIndicator; }
    Kit::Label* busyStatusLabelElement() { return &busyStatusLabel; }

    // Shown now (between OnAppearing and OnDisappearing), and which appearance that is.
    bool visible_ = false;
    quint64 generation_ = 0;
    int appearingRunning_ = 0;
    struct CellChart {
        QPointer<ViewModel::DataClass::SensorDataCollection> readings;
        Kit::Chart* chart = nullptr;
        bool feedQueued = false;
    };
    QHash<const ViewModel::DataClass::SensorDataCollection*, CellChart> charts_;
};

} // namespace Velmora
