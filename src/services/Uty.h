#pragma once
#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace Velmora::CS {

// The keys of the settings store and of the protected store. Values are text; each reader
// parses its own and applies its own default.
namespace SettingsKey {
inline constexpr char ThresholdLow[] = "ThresholdLow";
inline constexpr char ThresholdHigh[] = "ThresholdHigh";
inline constexpr char IsSortByRegistered[] = "IsSortByRegistered";
inline constexpr char IsDisplayedLargeSize[] = "IsDisplayedLargeSize";
inline constexpr char CurrentSensorId[] = "CurrentSensorId";
inline constexpr char UserMailAddress[] = "UserMailAddress";
inline constexpr char UserPassword[] = "UserPassword";         // protected
inline constexpr char IdToken[] = "Tokens.id_token";           // protected
inline constexpr char AccessToken[] = "Tokens.access_token";   // protected
inline constexpr char RefreshToken[] = "Tokens.refresh_token"; // protected
inline constexpr char LastMac[] = "LastMac";
inline constexpr char LastName[] = "LastName";
inline constexpr char SnsEndpointArn[] = "SNS_ENDPOINT_ARN";
} // namespace SettingsKey

// A failure of the utility cipher (bad input, bad configuration); never carries the text.
class CipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Uty {
public:
    static constexpr char SNS_ENDPOINT_ARN[] = "SNS_ENDPOINT_ARN";
    static constexpr char SSID_PREFIX[] = "SSID_";
    // CRC-8 of polynomial 0x85: entry i is the CRC of the single byte i.
    static const std::array<std::uint8_t, 256> CRC8Table;

    // True for the keys that live only in the protected store: the password, the three tokens
    // and every remembered Wi-Fi passphrase.
    static bool IsProtectedKey(const QString& key);

    // The stored text of `key` (from the store the key belongs to); `defaultValue`, or "" when
    // that is null, for a null or missing key or when no store is there. Never fails.
    static QString LoadParam(const QString& key, const QString& defaultValue = QString());
    // Writes or removes `key` in the store it belongs to (without saving the settings file).
    static void StoreParam(const QString& key, const QString& value);
    static void RemoveParam(const QString& key);

    // Remembered Wi-Fi passphrases, under "SSID_" + the network name exactly as given.
    static QString LoadSsidPassword(const QString& ssid);
    static void StoreSsidPassword(const QString& ssid, const QString& password);

    // CRC-8, polynomial 0x85, initial 0, most significant bit first, no reflection, no final XOR.
    static std::uint8_t GetCrc8(const QByteArray& data);

    // RFC 5322 mailbox (addr-spec, or name-addr with a display name) covering the whole text.
    static bool IsValidMailAddress(const QString& mailAddress) noexcept;

    // False while the PC is joined to a sensor's own access point ("ZEFRA_" + six hex digits).
    static QCoro::Task<bool> IsConnectedZefra();

    // AES-128-CBC, PKCS7, key and IV from the build configuration; Base64 cipher text.
    static QString Encrypt(const QString& text);
    static QString Decrypt(const QString& cipher);

    // MD5 of the UTF-8 bytes, 32 lower-case hexadecimal digits.
    static QString getHashedValue(const QString& value);
    // `dt` in a fixed pattern of numeric fields in which "/" and ":" stand for the date and the
    // time separator of the UI locale ("MM/dd HH:mm:ss" gives "05.01 09:30:00" in German);
    // digits are ASCII. Other characters of the pattern are Qt's.
    static QString FormatDateTime(const QDateTime& dt, const QString& pattern);
    // Local time now as "yyyy/MM/dd-HH:mm" with the date and time separators of the UI locale.
    static QString getCurrentDateTime();
    // Unix time in seconds of the clock reading of `dt` taken as a time at UTC+9.
    static qint64 ToUnixTime(const QDateTime& dt);
};

} // namespace Velmora::CS
