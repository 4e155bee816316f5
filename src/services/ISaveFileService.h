#pragma once
#include <QCoroTask>
#include <QString>

namespace Velmora {

// Saving a text as a file where the user chooses (the CSV export). The head registers its
// implementation with Kit::DependencyService; pages take the one instance from there.
class ISaveFileService {
public:
    virtual ~ISaveFileService() = default;
    // Lets the user choose where to save `csv`, suggesting the file name `title`, and writes the
    // text there. Completes without writing anything when the user cancels; fails with an error
    // (std::runtime_error) when the file cannot be written, leaving any earlier file untouched.
    virtual QCoro::Task<> SaveFileAsync(QString csv, QString title) = 0;
};

} // namespace Velmora
