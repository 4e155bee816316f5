#pragma once
#include <QByteArray>
#include <cstdint>

namespace Velmora::CS {

class Uty {
public:
    // CRC-8, polynomial 0x85, initial 0, most significant bit first, no reflection, no final XOR.
    static std::uint8_t GetCrc8(const QByteArray& data);
};

} // namespace Velmora::CS
