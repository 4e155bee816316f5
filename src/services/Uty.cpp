#include "Uty.h"

#include <array>

namespace Velmora::CS {
namespace {

constexpr std::array<std::uint8_t, 256> makeCrc8Table()
{
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        std::uint8_t crc = static_cast<std::uint8_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? static_cast<std::uint8_t>((crc << 1) ^ 0x85) : static_cast<std::uint8_t>(crc << 1);
        table[i] = crc;
    }
    return table;
}

constexpr auto CRC8Table = makeCrc8Table();

} // namespace

std::uint8_t Uty::GetCrc8(const QByteArray& data)
{
    std::uint8_t crc = 0;
    for (const char c : data)
        crc = CRC8Table[static_cast<std::uint8_t>(c) ^ crc];
    return crc;
}

} // namespace Velmora::CS
