#include "Uty.h"
#include "IChangeApService.h"
#include "MailAddress.h"

#include "kit/Application.h"
#include "kit/Config.h"
#include "kit/DependencyService.h"
#include "kit/Timing.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QTimeZone>
#include <memory>
#include <openssl/evp.h>

namespace Velmora::CS {

// Entry i is the CRC of the single byte i (polynomial 0x85).
const std::array<std::uint8_t, 256> Uty::CRC8Table = {
    0x00, 0x85, 0x8F, 0x0A, 0x9B, 0x1E, 0x14, 0x91, 0xB3, 0x36, 0x3C, 0xB9, 0x28, 0xAD, 0xA7, 0x22,
    0xE3, 0x66, 0x6C, 0xE9, 0x78, 0xFD, 0xF7, 0x72, 0x50, 0xD5, 0xDF, 0x5A, 0xCB, 0x4E, 0x44, 0xC1,
    0x43, 0xC6, 0xCC, 0x49, 0xD8, 0x5D, 0x57, 0xD2, 0xF0, 0x75, 0x7F, 0xFA, 0x6B, 0xEE, 0xE4, 0x61,
    0xA0, 0x25, 0x2F, 0xAA, 0x3B, 0xBE, 0xB4, 0x31, 0x13, 0x96, 0x9C, 0x19, 0x88, 0x0D, 0x07, 0x82,
    0x86, 0x03, 0x09, 0x8C, 0x1D, 0x98, 0x92, 0x17, 0x35, 0xB0, 0xBA, 0x3F, 0xAE, 0x2B, 0x21, 0xA4,
    0x65, 0xE0, 0xEA, 0x6F, 0xFE, 0x7B, 0x71, 0xF4, 0xD6, 0x53, 0x59, 0xDC, 0x4D, 0xC8, 0xC2, 0x47,
    0xC5, 0x40, 0x4A, 0xCF, 0x5E, 0xDB, 0xD1, 0x54, 0x76, 0xF3, 0xF9, 0x7C, 0xED, 0x68, 0x62, 0xE7,
    0x26, 0xA3, 0xA9, 0x2C, 0xBD, 0x38, 0x32, 0xB7, 0x95, 0x10, 0x1A, 0x9F, 0x0E, 0x8B, 0x81, 0x04,
    0x89, 0x0C, 0x06, 0x83, 0x12, 0x97, 0x9D, 0x18, 0x3A, 0xBF, 0xB5, 0x30, 0xA1, 0x24, 0x2E, 0xAB,
    0x6A, 0xEF, 0xE5, 0x60, 0xF1, 0x74, 0x7E, 0xFB, 0xD9, 0x5C, 0x56, 0xD3, 0x42, 0xC7, 0xCD, 0x48,
    0xCA, 0x4F, 0x45, 0xC0, 0x51, 0xD4, 0xDE, 0x5B, 0x79, 0xFC, 0xF6, 0x73, 0xE2, 0x67, 0x6D, 0xE8,
    0x29, 0xAC, 0xA6, 0x23, 0xB2, 0x37, 0x3D, 0xB8, 0x9A, 0x1F, 0x15, 0x90, 0x01, 0x84, 0x8E, 0x0B,
    0x0F, 0x8A, 0x80, 0x05, 0x94, 0x11, 0x1B, 0x9E, 0xBC, 0x39, 0x33, 0xB6, 0x27, 0xA2, 0xA8, 0x2D,
    0xEC, 0x69, 0x63, 0xE6, 0x77, 0xF2, 0xF8, 0x7D, 0x5F, 0xDA, 0xD0, 0x55, 0xC4, 0x41, 0x4B, 0xCE,
    0x4C, 0xC9, 0xC3, 0x46, 0xD7, 0x52, 0x58, 0xDD, 0xFF, 0x7A, 0x70, 0xF5, 0x64, 0xE1, 0xEB, 0x6E,
    0xAF, 0x2A, 0x20, 0xA5, 0x34, 0xB1, 0xBB, 0x3E, 0x1C, 0x99, 0x93, 0x16, 0x87, 0x02, 0x08, 0x8D,
};

namespace {

constexpr const char* protectedKeys[] = {SettingsKey::UserPassword, SettingsKey::IdToken,
                                         SettingsKey::AccessToken, SettingsKey::RefreshToken};

QString nonNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

Kit::ProtectedProperties* protectedStore(Kit::Application* app)
{
    try {
        return &app->Protected();
    } catch (const std::logic_error&) {
        return nullptr; // no credential store was given to this application
    }
}

// The 16 bytes of a cipher parameter of the build configuration.
QByteArray cipherParameter(const char* name)
{
    const QByteArray bytes = Kit::Config::Require(QString::fromLatin1(name)).toUtf8();
    if (bytes.size() != 16)
        throw CipherError(std::string("configuration ") + name + " must be 16 bytes, it has " +
                          std::to_string(bytes.size()));
    return bytes;
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

QByteArray aes128Cbc(const QByteArray& input, bool encrypt)
{
    const QByteArray key = cipherParameter("AES_Key");
    const QByteArray iv = cipherParameter("AES_IV");
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        throw CipherError("cipher context could not be created");
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1)
        throw CipherError("cipher could not be initialised");
    QByteArray out(input.size() + 16, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(input.constData()),
                         static_cast<int>(input.size())) != 1)
        throw CipherError(encrypt ? "encryption failed" : "decryption failed");
    if (EVP_CipherFinal_ex(ctx.get(), o + written, &last) != 1)
        throw CipherError(encrypt ? "encryption failed"
                                  : "Decrypt: wrong padding (not a cipher text of this key)");
    out.truncate(written + last);
    return out;
}

// The first separator character of a locale format ("dd.MM.yyyy" -> "."). Blanks and direction
// marks sit around the fields in some locales ("AP h:mm", "d\u200F/M\u200F/yyyy"); they separate nothing.
QString separatorOf(const QString& format, const QString& fallback)
{
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetter() && !c.isSpace() && c.category() != QChar::Other_Format)
            return QString(c);
    }
    return fallback;
}

QString quotedLiteral(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

bool Uty::IsProtectedKey(const QString& key)
{
    if (key.startsWith(QLatin1String(SSID_PREFIX)))
        return true;
    for (const char* k : protectedKeys)
        if (key == QLatin1String(k))
            return true;
    return false;
}

QString Uty::LoadParam(const QString& key, const QString& defaultValue)
{
    const QString fallback = nonNull(defaultValue);
    try {
        auto* app = Kit::Application::Current();
        if (key.isNull() || !app)
            return fallback;
        if (IsProtectedKey(key)) {
            const auto* store = protectedStore(app);
            return store && store->Contains(key) ? nonNull(store->Value(key)) : fallback;
        }
        auto& properties = app->Properties();
        return properties.Contains(key) ? nonNull(properties.Value(key)) : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

void Uty::StoreParam(const QString& key, const QString& value)
{
    auto* app = Kit::Application::Current();
    if (!app)
        throw std::logic_error("StoreParam: no application");
    if (IsProtectedKey(key))
        app->Protected().Set(key, value); // fails without a credential store: never the settings file
    else
        app->Properties().Set(key, value);
}

void Uty::RemoveParam(const QString& key)
{
    auto* app = Kit::Application::Current();
    if (!app)
        throw std::logic_error("RemoveParam: no application");
    if (IsProtectedKey(key))
        app->Protected().Remove(key);
    else
        app->Properties().Remove(key);
}

QString Uty::LoadSsidPassword(const QString& ssid)
{
    if (ssid.isNull())
        return nonNull(QString());
    return LoadParam(QLatin1String(SSID_PREFIX) + ssid);
}

void Uty::StoreSsidPassword(const QString& ssid, const QString& password)
{
    if (ssid.isNull() || password.isNull())
        return;
    StoreParam(QLatin1String(SSID_PREFIX) + ssid, password);
}

std::uint8_t Uty::GetCrc8(const QByteArray& data)
{
    std::uint8_t crc = 0;
    for (const char c : data)
        crc = CRC8Table[static_cast<std::uint8_t>(c) ^ crc];
    return crc;
}

bool Uty::IsValidMailAddress(const QString& mailAddress) noexcept
{
    try {
        return IsRfc5322Mailbox(mailAddress);
    } catch (...) {
        return false;
    }
}

QCoro::Task<bool> Uty::IsConnectedZefra()
{
    auto* service = Kit::DependencyService::Get<IChangeApService>();
    if (!service)
        throw std::logic_error("IsConnectedZefra: no Wi-Fi adapter service is registered");
    const QString ssid = co_await service->GetSSID();
    const bool sensorAccessPoint =
        !ssid.isEmpty() && ssid.contains(QLatin1String("ZEFRA_")) && ssid.size() == 12;
    co_return !sensorAccessPoint;
}

QString Uty::Encrypt(const QString& text)
{
    return QString::fromLatin1(aes128Cbc(text.toUtf8(), true).toBase64());
}

QString Uty::Decrypt(const QString& cipher)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(cipher.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    bool ascii = true;
    for (const QChar c : cipher)
        ascii = ascii && c.unicode() < 128;
    if (!ascii || !decoded)
        throw CipherError("Decrypt: the text is not Base64");
    if (decoded.decoded.isEmpty() || decoded.decoded.size() % 16 != 0)
        throw CipherError("Decrypt: the cipher text is not a whole number of blocks");
    return QString::fromUtf8(aes128Cbc(decoded.decoded, false));
}

QString Uty::getHashedValue(const QString& value)
{
    return QString::fromLatin1(QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString Uty::FormatDateTime(const QDateTime& dt, const QString& pattern)
{
    const QLocale ui;
    const QString date = quotedLiteral(separatorOf(ui.dateFormat(QLocale::ShortFormat), QStringLiteral("/")));
    const QString time = quotedLiteral(separatorOf(ui.timeFormat(QLocale::ShortFormat), QStringLiteral(":")));
    QString qtPattern;
    for (const QChar c : pattern) {
        if (c == u'/')
            qtPattern += date;
        else if (c == u':')
            qtPattern += time;
        else
            qtPattern += c;
    }
    // The C locale: the digits stay ASCII whatever the UI locale writes numbers with.
    return QLocale::c().toString(dt, qtPattern);
}

QString Uty::getCurrentDateTime()
{
    return FormatDateTime(Kit::Clock::Now(), QStringLiteral("yyyy/MM/dd-HH:mm"));
}

qint64 Uty::ToUnixTime(const QDateTime& dt)
{
    if (!dt.isValid())
        throw std::invalid_argument("ToUnixTime: invalid date-time");
    return QDateTime(dt.date(), dt.time(), QTimeZone(9 * 3600)).toSecsSinceEpoch();
}

} // namespace Velmora::CS
