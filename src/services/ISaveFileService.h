#pragma once
#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace Velmora {

// Saving a text as a file where the user chooses (the CSV export). The head registers its
// implementation with Kit::DependencyService; pages take the one instance from there.
class ISaveFileService {
public:
    virtual ~ISaveFileService() = default;
    // Lets the user choose where to save `csv` (the file's text, UTF-8), suggesting the file name
    // `title`, and writes the text there. The text comes as UTF-8 because the export assembles it
    // from UTF-8 day files: a 16 MB export is not widened to 32 MB of UTF-16 and narrowed again.
    // Completes without writing anything when the user cancels; fails with an error
    // (std::runtime_error) when the file cannot be written, leaving any earlier file untouched.
    virtual QCoro::Task<> SaveFileAsync(QByteArray csv, QString title) = 0;
};

} // namespace Velmora
