/*
 * Keeps a small certificate authority in PEM files and issues certificates from it with OpenSSL.
 * loadOrCreate() reads the CA and the server pair from a directory and replaces a pair that fails
 * its checks; issueDevice() signs a new client certificate with that CA. Both build certificates
 * through makeCert(), which throws on failure; loadOrCreate() turns the exception into an error
 * text, while issueDevice() lets it through to its caller. OpenSSL objects are owned by the
 * unique_ptr aliases, and PEM bytes are what crosses the interface.
 */
#include "Pki.h"

#include "Crypto.h"

#include <QFile>
#include <QFileDevice>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace LocalCloud::Pki {

namespace {

// Wraps a C free function as a unique_ptr deleter. F must return void, which is why Bio uses
// BIO_free_all: BIO_free returns int and would not match.
template <typename T, void (*F)(T*)>
struct Del {
    void operator()(T* p) const { F(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Del<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Del<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Del<BIO, BIO_free_all>>;

// BIO_get_mem_data only lends a pointer into the BIO, so the bytes are copied here, before the
// caller's Bio frees them.
QByteArray bioText(BIO* bio)
{
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(len));
}

// The traditional form names the key type in its PEM header, as in BEGIN RSA PRIVATE KEY; the
// other form is PKCS#8 with BEGIN PRIVATE KEY. CA and server keys use PKCS#8, device keys the
// traditional form. Neither is encrypted.
QByteArray keyToPem(EVP_PKEY* key, bool traditional)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (traditional)
        PEM_write_bio_PrivateKey_traditional(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    else
        PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    return bioText(bio.get());
}

QByteArray certToPem(X509* cert)
{
    Bio bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    return bioText(bio.get());
}

Key keyFromPem(const QByteArray& pem)
{
    Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return Key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// Gives a null pointer for empty or unreadable PEM, as keyFromPem() does; loadOrCreate() relies on
// this to notice missing files.
Cert certFromPem(const QByteArray& pem)
{
    Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return Cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

// The context tells OpenSSL which certificates to derive values from: "hash" is computed from the
// subject's public key and "keyid" is taken from the issuer's key identifier. The public key must
// therefore be set before the first call. X509_add_ext stores a copy, so ext is freed here.
void addExt(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

Cert makeCert(EVP_PKEY* subjectKey, const QString& cn, X509* issuer, EVP_PKEY* issuerKey, long days,
              bool isCa, const char* san)
{
    Cert cert(X509_new());
    // Version numbers count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    const QByteArray serial = Crypto::randomBytes(16);
    BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(serial.constData()), 16, nullptr);
    // Clearing the top bit of the 128-bit serial keeps it below 2^127, so its DER form needs no
    // leading zero byte and stays within 16 bytes.
    BN_clear_bit(bn, 127);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starting an hour back lets a peer whose clock runs slightly behind accept a fresh
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600);
    X509_set_pubkey(cert.get(), subjectKey);
    X509_NAME* name = X509_get_subject_name(cert.get());
    const QByteArray cnUtf8 = cn.toUtf8();
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Velmora local cloud"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cnUtf8.constData()), -1, -1, 0);
    // Without an issuer the certificate is its own issuer. The subject name must be complete by
    // now, because a self-signed certificate copies it as the issuer name.
    X509* issuerCert = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuerCert));
    addExt(cert.get(), issuerCert, NID_subject_key_identifier, "hash");
    if (isCa) {
        addExt(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        addExt(cert.get(), issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExt(cert.get(), issuerCert, NID_authority_key_identifier, "keyid");
        addExt(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        addExt(cert.get(), issuerCert, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        // The san argument also selects the role: with one the certificate is for a TLS server,
        // without one for a client.
        addExt(cert.get(), issuerCert, NID_ext_key_usage, san ? "serverAuth" : "clientAuth");
        if (san)
            addExt(cert.get(), issuerCert, NID_subject_alt_name, san);
    }
    // Signing comes last because the signature covers every field and extension set above.
    if (!X509_sign(cert.get(), issuerKey, EVP_sha256()))
        throw std::runtime_error("certificate signing failed");
    return cert;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data, bool secret)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The permissions are narrowed while the file is still empty, before the key bytes are
    // written.
    if (secret)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.write(data) == data.size();
}

bool stillValid(X509* cert)
{
    // Valid for at least one more day.
    if (!cert)
        return false;
    // The time compared against is now plus one day, so a certificate with 20 hours left is
    // already replaced.
    ASN1_TIME* t = X509_time_adj_ex(nullptr, 1, 0, nullptr);
    const bool ok = ASN1_TIME_compare(X509_get0_notAfter(cert), t) > 0;
    ASN1_TIME_free(t);
    return ok;
}

} // namespace

bool loadOrCreate(const QString& dir, KeyAndCert& ca, KeyAndCert& server, QString* error)
{
    try {
        ca = {readFile(dir + "/ca.key"), readFile(dir + "/ca.pem")};
        Key caKey = keyFromPem(ca.keyPem);
        Cert caCert = certFromPem(ca.certPem);
        bool newCa = false;
        // A missing file reads as empty, gives a null key or certificate and leads here, as do an
        // expiring CA and a key that does not match its certificate. Replacing the CA means device
        // certificates issued under the old one no longer chain to it.
        if (!caKey || !caCert || !stillValid(caCert.get()) ||
            X509_check_private_key(caCert.get(), caKey.get()) != 1) {
            caKey.reset(EVP_EC_gen("P-256"));
            caCert = makeCert(caKey.get(), QStringLiteral("Velmora local cloud CA"), nullptr, caKey.get(),
                              3650, true, nullptr);
            ca = {keyToPem(caKey.get(), false), certToPem(caCert.get())};
            if (!writeFile(dir + "/ca.key", ca.keyPem, true) ||
                !writeFile(dir + "/ca.pem", ca.certPem, false))
                throw std::runtime_error("cannot write the CA files");
            newCa = true;
        }
        server = {readFile(dir + "/server.key"), readFile(dir + "/server.pem")};
        Key serverKey = keyFromPem(server.keyPem);
        Cert serverCert = certFromPem(server.certPem);
        // A new CA forces a new server certificate; otherwise X509_verify checks that the stored
        // one was signed by the current CA key.
        if (newCa || !serverKey || !serverCert || !stillValid(serverCert.get()) ||
            X509_verify(serverCert.get(), caKey.get()) != 1) {
            serverKey.reset(EVP_EC_gen("P-256"));
            serverCert = makeCert(serverKey.get(), QStringLiteral("127.0.0.1"), caCert.get(), caKey.get(),
                                  825, false, "IP:127.0.0.1,DNS:localhost");
            server = {keyToPem(serverKey.get(), false), certToPem(serverCert.get())};
            if (!writeFile(dir + "/server.key", server.keyPem, true) ||
                !writeFile(dir + "/server.pem", server.certPem, false))
                throw std::runtime_error("cannot write the server certificate files");
        }
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

// Makes a fresh RSA key and a client certificate on every call and stores neither; the caller gets
// the only copy of the private key.
DeviceCert issueDevice(const KeyAndCert& ca, const QString& commonName)
{
    Key caKey = keyFromPem(ca.keyPem);
    Cert caCert = certFromPem(ca.certPem);
    if (!caKey || !caCert)
        throw std::runtime_error("CA not loaded");
    Key key(EVP_RSA_gen(2048));
    if (!key)
        throw std::runtime_error("device key generation failed");
    Cert cert = makeCert(key.get(), commonName, caCert.get(), caKey.get(), 3650, false, nullptr);
    // With a null output pointer i2d_X509 allocates the buffer itself, so it must be released with
    // OPENSSL_free. The id hashes these DER bytes, not the PEM text.
    unsigned char* der = nullptr;
    const int len = i2d_X509(cert.get(), &der);
    const QByteArray derBytes(reinterpret_cast<const char*>(der), len);
    OPENSSL_free(der);
    return {certToPem(cert.get()), keyToPem(key.get(), true),
            QString::fromLatin1(Crypto::sha256(derBytes).toHex())};
}

} // namespace LocalCloud::Pki
