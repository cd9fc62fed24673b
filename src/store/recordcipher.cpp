#include "store/recordcipher.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <sodium.h>

#include <cstring>

namespace RecordCipher {

namespace {

constexpr size_t KeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr int NonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int TagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Sealed under record number 0, which no record has, so it can never stand in for a cell.
constexpr const char *VerifierField = "verifier";
constexpr const char *VerifierText = "yendra key check";

using AssociatedData = QVarLengthArray<unsigned char, 80>;

AssociatedData cellData(qint64 n, const QByteArray &field)
{
    AssociatedData ad(8 + field.size());
    qToLittleEndian(n, ad.data());
    std::memcpy(ad.data() + 8, field.constData(), size_t(field.size()));
    return ad;
}

} // namespace

void KeyFree::operator()(unsigned char *key) const
{
    sodium_free(key);
}

bool ready()
{
    static const bool started = sodium_init() >= 0;
    return started;
}

KeyParams newKeyParams()
{
    KeyParams params;
    params.salt.resize(crypto_pwhash_SALTBYTES);
    randombytes_buf(params.salt.data(), size_t(params.salt.size()));
    params.opsLimit = qint64(crypto_pwhash_OPSLIMIT_INTERACTIVE);
    params.memLimit = qint64(crypto_pwhash_MEMLIMIT_INTERACTIVE);
    return params;
}

bool acceptable(const KeyParams &params)
{
    return params.salt.size() == crypto_pwhash_SALTBYTES && params.opsLimit >= qint64(crypto_pwhash_OPSLIMIT_MIN) &&
           params.opsLimit <= qint64(crypto_pwhash_OPSLIMIT_SENSITIVE) &&
           params.memLimit >= qint64(crypto_pwhash_MEMLIMIT_MIN) &&
           params.memLimit <= qint64(crypto_pwhash_MEMLIMIT_MODERATE);
}

Key deriveKey(const QByteArray &password, const KeyParams &params)
{
    Key key(static_cast<unsigned char *>(sodium_malloc(KeyBytes)));
    if (!key || !acceptable(params))
        return {};
    if (crypto_pwhash(key.get(), KeyBytes, password.constData(), quint64(password.size()),
                      reinterpret_cast<const unsigned char *>(params.salt.constData()), quint64(params.opsLimit),
                      size_t(params.memLimit), crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return key;
}

QByteArray seal(const unsigned char *key, qint64 n, const QByteArray &field, char tag, const QByteArray &data)
{
    QByteArray plain(1 + data.size(), Qt::Uninitialized);
    plain[0] = tag;
    std::memcpy(plain.data() + 1, data.constData(), size_t(data.size()));
    QByteArray out(NonceBytes + plain.size() + TagBytes, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    randombytes_buf(o, NonceBytes);
    const AssociatedData ad = cellData(n, field);
    unsigned long long sealedSize = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        o + NonceBytes, &sealedSize, reinterpret_cast<const unsigned char *>(plain.constData()), quint64(plain.size()),
        ad.constData(), quint64(ad.size()), nullptr, o, key);
    return out;
}

bool unseal(const unsigned char *key, qint64 n, const QByteArray &field, const void *sealed, int size,
            std::vector<unsigned char> &scratch, char *tag, QByteArray *data)
{
    if (size < NonceBytes + 1 + TagBytes)
        return false;
    const auto *s = static_cast<const unsigned char *>(sealed);
    scratch.resize(size_t(size - NonceBytes - TagBytes));
    const AssociatedData ad = cellData(n, field);
    unsigned long long plainSize = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(scratch.data(), &plainSize, nullptr, s + NonceBytes,
                                                   quint64(size - NonceBytes), ad.constData(), quint64(ad.size()), s,
                                                   key) != 0)
        return false;
    *tag = char(scratch[0]);
    *data = QByteArray(reinterpret_cast<const char *>(scratch.data() + 1), qsizetype(plainSize - 1));
    return true;
}

QByteArray makeVerifier(const unsigned char *key)
{
    return seal(key, 0, VerifierField, TextTag, VerifierText);
}

bool verify(const unsigned char *key, const QByteArray &verifier)
{
    std::vector<unsigned char> scratch;
    char tag = 0;
    QByteArray text;
    return unseal(key, 0, VerifierField, verifier.constData(), int(verifier.size()), scratch, &tag, &text) &&
           tag == TextTag && text == VerifierText;
}

int verifierSize()
{
    return NonceBytes + 1 + int(qstrlen(VerifierText)) + TagBytes;
}

} // namespace RecordCipher
