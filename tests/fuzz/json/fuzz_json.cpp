// Any text given to the reader gives a record or a JsonError, never a crash; a record that was
// read writes out as JSON that reads back to the same record.
#include "records/DataClass.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Velmora::ViewModel;
using namespace Velmora::ViewModel::DataClass;

namespace {

template <class T>
void ReadOnly(const QString& text)
{
    try {
        (void)Json::Read<T>(text);
    } catch (const Json::JsonError&) {
    }
}

template <class T>
void RoundTrip(const QString& text)
{
    std::optional<T> first;
    try {
        first = Json::Read<T>(text);
    } catch (const Json::JsonError&) {
        return;
    }
    if (!first)
        return;
    const QString written = Json::Write(*first);
    std::optional<T> second;
    try {
        second = Json::Read<T>(written);
    } catch (const Json::JsonError& e) {
        std::fprintf(stderr, "written JSON does not read back: %s\n%s\n", e.what(), qPrintable(written));
        std::abort();
    }
    if (!second || !(*second == *first) || Json::Write(*second) != written) {
        std::fprintf(stderr, "round trip changed the record:\n%s\n", qPrintable(written));
        std::abort();
    }
}

void All(const QString& text)
{
    ReadOnly<GetSensorDataDayResponse>(text);
    ReadOnly<GetSensorDataNowResponse>(text);
    RoundTrip<CommonResponse>(text);
    RoundTrip<GetSensorsResponse>(text);
    RoundTrip<GetMailAddressResponse>(text);
    RoundTrip<GetCsvDataDayResponse>(text);
    RoundTrip<GetCertResponse>(text);
    RoundTrip<GetLatestFwVersionResponse>(text);
    RoundTrip<PostConfirmMailAddressRequest>(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    All(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    // The same bytes as UTF-16 code units reach the checks for lone surrogates.
    if (size % 2 == 0)
        All(QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2)));
    return 0;
}
