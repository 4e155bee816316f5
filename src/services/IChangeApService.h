#pragma once
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace Velmora::CS {

// Switching the PC's Wi-Fi between the home router and a sensor's own access point. The head
// registers its implementation with Kit::DependencyService; one instance serves the application.
class IChangeApService {
public:
    virtual ~IChangeApService() = default;

    // True when Wi-Fi may be used and an adapter is held.
    virtual QCoro::Task<bool> InitializeWiFi() = 0;
    // The name of the network the adapter is connected with; a null text when Wi-Fi cannot be
    // used or nothing is connected, "" when the connection could not be read.
    virtual QCoro::Task<QString> GetSSID() = 0;
    // Joins the first network of the scan named exactly `ssidName`; true on success.
    virtual QCoro::Task<bool> ChangeWifiRouterAsync(QString ssidName, QString pass) = 0;
    // Forgets the saved profile of a connected sensor access point; never fails.
    virtual QCoro::Task<> removeNetworkInfo() = 0;
    // The 2.4 GHz network names of a scan, in scan order; nullopt when there is no scan.
    virtual QCoro::Task<std::optional<QStringList>> GetSsidList() = 0;
    virtual void unbindNetwork() = 0;
    virtual bool DisconnectNetwork() = 0;
};

} // namespace Velmora::CS
