#pragma once
// The settings pages against the local cloud: a signed-in account with seeded sensors, the
// application object with its flyout shell shown (as after a sign-in), alerts answered by a
// script, and the pages pushed on the shell's detail stack as the settings menu pushes them.
// The waits of the pages run on a small time scale.
#include "integration/cloud/CloudTest.h"

#include "kit/CultureInfo.h"
#include "kit/Essentials.h"
#include "pages/App.h"
#include "pages/MainPage.h"
#include "services/UserDataModel.h"
#include "services/Uty.h"

#include <QJsonArray>
#include <QPointer>
#include <QtTest>

namespace Velmora::Testing {

class PageScene {
public:
    // Starts the local cloud (once per test program).
    bool Start()
    {
        if (!f.Start())
            return false;
        Kit::Connectivity::SetSource(std::make_unique<Kit::ManualConnectivitySource>());
        Kit::AlertPresenter::Install(&alerts);
        Kit::Timing::SetScale(0.01);
        return true;
    }
    ~PageScene()
    {
        Kit::AlertPresenter::Install(nullptr);
        app.reset();
        CS::UserDataModel::Instance().ResetForTests();
        Kit::Timing::SetScale(1.0);
    }

    // A new account with sensors of these names and `days` of readings, signed in, its sensors
    // loaded and the shell shown; false on failure (the reason is logged).
    bool NewAccount(const QStringList& names, int days = 2)
    {
        app.reset();
        CS::AWSHelper::ResetForTests();
        CS::UserDataModel::Instance().ResetForTests();
        alerts.ClearHistory();
        email = QStringLiteral("user%1@example.com").arg(++accounts_);
        QJsonArray sensorNames;
        for (const QString& n : names)
            sensorNames.append(n);
        const Reply seed = f.cloud.control("POST", QStringLiteral("/seed"),
                                           {{QStringLiteral("email"), email},
                                            {QStringLiteral("password"), kPassword},
                                            {QStringLiteral("sensors"), int(names.size())},
                                            {QStringLiteral("days"), days},
                                            {QStringLiteral("names"), sensorNames}});
        if (seed.status != 200) {
            qWarning() << "seed" << seed.status << seed.body;
            return false;
        }
        username = seed.json().value(QStringLiteral("username")).toString();
        sensorIds.clear();
        for (const QJsonValue& v : seed.json().value(QStringLiteral("sensors")).toArray())
            sensorIds.append(v.toString());

        app = std::make_unique<App>();
        app->SetStores(std::make_unique<Kit::PropertyStore>(
                           dir_.filePath(QStringLiteral("settings-%1.conf").arg(accounts_))),
                       &secrets_);
        // Nobody is signed in at the start: the sign-in page comes first.
        const auto loaded = Await(app->Load());
        if (loaded.Failed() || !QTest::qWaitFor([this] { return app->IsFirstPageShown(); }, 10000))
            return false;
        // Then as the sign-in page does: the address remembered, the sensors loaded, the shell shown.
        CS::Uty::StoreParam(QString::fromLatin1(CS::SettingsKey::UserMailAddress), email);
        const auto signedIn = Await(CS::AWSHelper::SignInUser(username, email, kPassword));
        if (signedIn.Failed()) {
            qWarning() << "sign-in" << signedIn.ErrorText();
            return false;
        }
        const auto sensors = Await(CS::UserDataModel::Instance().GetSensors());
        if (sensors.Failed())
            return false;
        app->SetMainPage();
        alerts.ClearHistory();
        f.ClearRequests();
        return Shell() && Detail();
    }

    MainPage* Shell() const { return app ? app->FlyoutShell() : nullptr; }
    Kit::NavigationPage* Detail() const
    {
        return Shell() ? qobject_cast<Kit::NavigationPage*>(Shell()->Detail()) : nullptr;
    }
    // Pushes the page on the detail stack; it appears there.
    template <class P>
    QPointer<P> Push(P* page)
    {
        const auto pushed = Await(Detail()->PushAsync(page));
        if (pushed.Failed())
            qWarning() << "push" << pushed.ErrorText();
        return QPointer<P>(page);
    }
    bool IsShown(Kit::Page* page) const { return page && Detail() && Detail()->CurrentPage() == page; }

    // The messages of the alerts shown so far, and the last one.
    QStringList Messages() const { return alerts.Messages(); }
    QString LastMessage() const { return alerts.Messages().value(alerts.Messages().size() - 1); }
    QString LastTitle() const
    {
        const auto& h = alerts.History();
        return h.isEmpty() ? QString() : (h.last().isPrompt ? h.last().prompt.title : h.last().alert.title);
    }

    // The recorded API requests with this method whose path (without the stage) starts with `path`.
    QList<Recorded> Requests(const QByteArray& method, const QString& path)
    {
        QList<Recorded> out;
        for (const Recorded& r : f.Requests())
            if (r.method() == QLatin1String(method) &&
                r.raw.value(QStringLiteral("path")).toString().startsWith(QStringLiteral("/prod") + path))
                out.append(r);
        return out;
    }
    QJsonObject Control(const QByteArray& method, const QString& path, const QJsonObject& body = {})
    {
        const Reply r = f.cloud.control(method, path, body);
        if (r.status != 200)
            qWarning() << "control" << path << r.status << r.body;
        return r.json();
    }
    // The REST API as the signed-in user, outside the application.
    QJsonObject Api(const QByteArray& method, const QString& path, const QByteArray& body = {})
    {
        return f.cloud.api(method, path, CS::AWSHelper::Tokens()->id_token(), body).json();
    }
    bool Fault(QJsonObject fault)
    {
        if (!fault.contains(QStringLiteral("service")))
            fault.insert(QStringLiteral("service"), QStringLiteral("api"));
        return f.Fault(fault);
    }
    void ClearFaults() { f.ClearFaults(); }

    CloudFixture f;
    Kit::ScriptedAlertPresenter alerts;
    std::unique_ptr<App> app;
    QString email;
    QString username;
    QStringList sensorIds; // in registration order

private:
    QTemporaryDir dir_;
    Kit::MemoryCredentialStore secrets_;
    int accounts_ = 0;
};

// Sets the user-interface culture for the life of the scope.
class CultureScope {
public:
    explicit CultureScope(const QString& name) : before_(QLocale())
    {
        Kit::CultureInfo::SetCurrentUICulture(QLocale(name));
    }
    ~CultureScope() { Kit::CultureInfo::SetCurrentUICulture(before_); }

private:
    QLocale before_;
};

} // namespace Velmora::Testing
