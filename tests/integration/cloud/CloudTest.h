#pragma once
// AWSHelper against the local cloud over HTTPS (its CA from the written configuration,
// certificate checks on): the fixture starts the cloud, points the configuration at it and gives
// the application a credential store.
#include "Await.h"
#include "Harness.h"
#include "RecordingNetwork.h"

#include "kit/Application.h"
#include "kit/Config.h"
#include "kit/CredentialStore.h"
#include "kit/PropertyStore.h"
#include "kit/Timing.h"
#include "services/AWSHelper.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

namespace Velmora::Testing {

inline const QString kPassword = QStringLiteral("Passw0rd.ok");

// One request as the local cloud recorded it.
struct Recorded {
    QJsonObject raw;
    QString method() const { return raw.value(QStringLiteral("method")).toString(); }
    QString target() const { return raw.value(QStringLiteral("target")).toString(); }
    QString body() const { return raw.value(QStringLiteral("body")).toString(); }
    int status() const { return raw.value(QStringLiteral("status")).toInt(); }
    QStringList headerNames() const
    {
        QStringList names;
        for (const QJsonValue& h : raw.value(QStringLiteral("headers")).toArray())
            names.append(h.toArray().at(0).toString().toLower());
        return names;
    }
    // Null when absent.
    QString header(const QString& name) const
    {
        for (const QJsonValue& h : raw.value(QStringLiteral("headers")).toArray())
            if (h.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
                return h.toArray().at(1).toString();
        return {};
    }
};

class CloudFixture {
public:
    // Starts the local cloud and points AWSHelper at it; `credentials` null: an in-memory store.
    bool Start(Kit::CredentialStore* credentials = nullptr, const QString& dataDir = {})
    {
        if (!cloud.start(dataDir))
            return false;
        Kit::Config::Override(cloud.appConfig());
        credentials_ = credentials ? credentials : &memory_;
        return true;
    }
    // A fresh application (loaded stores) and a fresh AWSHelper, as at the start of a process.
    void NewProcess()
    {
        CS::AWSHelper::ResetForTests();
        app.reset();
        app = std::make_unique<Kit::Application>();
        app->SetStores(std::make_unique<Kit::PropertyStore>(dir_.filePath(QStringLiteral("settings.conf"))),
                       credentials_);
        const auto loaded = Await(app->Load());
        if (loaded.Failed())
            qWarning("the application did not load: %s", qPrintable(loaded.ErrorText()));
    }
    ~CloudFixture()
    {
        CS::AWSHelper::ResetForTests();
        app.reset();
        Kit::Config::Reload();
        Kit::Clock::Set(nullptr);
    }

    QList<Recorded> Requests(const QString& service = QStringLiteral("api"))
    {
        QList<Recorded> out;
        const Reply r = cloud.control("GET", QStringLiteral("/requests?service=") + service);
        for (const QJsonValue& v : r.json().value(QStringLiteral("requests")).toArray())
            out.append({v.toObject()});
        return out;
    }
    void ClearRequests() { cloud.control("DELETE", QStringLiteral("/requests")); }
    bool Fault(const QJsonObject& fault)
    {
        return cloud.control("POST", QStringLiteral("/faults"), fault).status == 200;
    }
    void ClearFaults() { cloud.control("DELETE", QStringLiteral("/faults")); }

    // A confirmed account with sensors and readings; its user name.
    QString Seed(const QString& email, int sensors, QStringList* sensorIds = nullptr)
    {
        const Reply seed = cloud.control("POST", QStringLiteral("/seed"),
                                         {{QStringLiteral("email"), email},
                                          {QStringLiteral("password"), kPassword},
                                          {QStringLiteral("sensors"), sensors},
                                          {QStringLiteral("days"), 2}});
        if (sensorIds)
            for (const QJsonValue& v : seed.json().value(QStringLiteral("sensors")).toArray())
                sensorIds->append(v.toString());
        return seed.json().value(QStringLiteral("username")).toString();
    }

    LocalCloudProcess cloud;
    std::unique_ptr<Kit::Application> app;

private:
    QTemporaryDir dir_;
    Kit::MemoryCredentialStore memory_;
    Kit::CredentialStore* credentials_ = nullptr;
};

} // namespace Velmora::Testing
