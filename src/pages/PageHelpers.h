#pragma once
#include "kit/Elements.h"
#include "kit/Page.h"

#include <QCoroTask>
#include <QMarginsF>
#include <QString>

namespace Velmora {

// An alert titled STR_ERR with `message` and the button STR_OK, awaited.
QCoro::Task<> ShowErrorAlert(Kit::Page* page, QString message);
// An alert with a title, a message and the button STR_OK, awaited.
QCoro::Task<> ShowAlert(Kit::Page* page, QString title, QString message);
// A question answered with STR_YES (true) or STR_NO.
QCoro::Task<bool> AskYesNo(Kit::Page* page, QString title, QString message);
// The navigation bar's title of a page: `text` bold, named size Medium, centred, white, with the
// page's own margin (most pull it left, over the bar's back button).
void ShowBarTitle(Kit::Page* page, Kit::Label& title, const QString& text, QMarginsF margin);
// Saves both stores of the current application. What the user did has succeeded by then: a
// failing save is one diagnostic line ("<operation>/save="), never an error.
QCoro::Task<> SaveStoresQuietly(const char* operation);

} // namespace Velmora
