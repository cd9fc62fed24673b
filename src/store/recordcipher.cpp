#include "store/recordcipher.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <sodium.h>

#include <climits>
#include <cstring>

namespace RecordCipher {

namespace {

constexpr size_t KeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr int NonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int TagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Bound to record number 0, which no record has, and to a label, so it never stands in for a record.
constexpr const char *VerifierLabel = "verifier";
constexpr const char *VerifierText = "yendra key check";

using AssociatedData = QVarLengthArray<unsigned char, 24>;

AssociatedData boundTo(qint64 n, const char *label = "")
{
    const size_t length = qstrlen(label);
    AssociatedData ad(qsizetype(8 + length));
    qToLittleEndian(n, ad.data());
    std::memcpy(ad.data() + 8, label, length);
    return ad;
}

QByteArray seal(const unsigned char *key, const AssociatedData &ad, const QByteArray &plain)
{
    QByteArray out(NonceBytes + plain.size() + TagBytes, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    randombytes_buf(o, NonceBytes);
    unsigned long long sealedSize = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        o + NonceBytes, &sealedSize, reinterpret_cast<const unsigned char *>(plain.constData()), quint64(plain.size()),
        ad.constData(), quint64(ad.size()), nullptr, o, key);
    return out;
}

bool unseal(const unsigned char *key, const AssociatedData &ad, const void *sealed, int size,
            std::vector<unsigned char> &plain)
{
    if (size < NonceBytes + TagBytes)
        return false;
    const auto *s = static_cast<const unsigned char *>(sealed);
    plain.resize(size_t(size - NonceBytes - TagBytes));
    return crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), nullptr, nullptr, s + NonceBytes,
                                                      quint64(size - NonceBytes), ad.constData(), quint64(ad.size()), s,
                                                      key) == 0;
}

void appendLength(QByteArray &out, quint32 length)
{
    do {
        const char low = char(length & 0x7f);
        length >>= 7;
        out += length ? char(low | 0x80) : low;
    } while (length);
}

// Reads a length of at most INT_MAX; false if it runs past the end or is longer.
bool takeLength(const unsigned char *p, size_t size, size_t *at, int *length)
{
    quint64 value = 0;
    for (int shift = 0; shift < 35 && *at < size; shift += 7) {
        const unsigned char byte = p[(*at)++];
        value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80)) {
            *length = int(value);
            return value <= quint64(INT_MAX);
        }
    }
    return false;
}

QByteArray pack(const QList<FieldValue> &values)
{
    qsizetype total = values.size();
    for (const FieldValue &v : values)
        total += v.data().size() + 5;
    QByteArray out;
    out.reserve(total);
    for (const FieldValue &v : values) {
        const bool text = v.type() == FieldValue::Type::Text;
        if (!text && v.type() != FieldValue::Type::Bytes) {
            out += ClearTag;
            continue;
        }
        out += text ? TextTag : BytesTag;
        appendLength(out, quint32(v.data().size()));
        out += v.data();
    }
    return out;
}

bool unpack(const std::vector<unsigned char> &plain, int fieldCount, std::vector<Packed> &entries)
{
    const unsigned char *p = plain.data();
    const size_t size = plain.size();
    entries.resize(size_t(fieldCount));
    size_t at = 0;
    for (Packed &entry : entries) {
        if (at >= size)
            return false;
        entry = Packed{char(p[at++]), 0, 0};
        if (entry.tag == ClearTag)
            continue;
        if ((entry.tag != TextTag && entry.tag != BytesTag) || !takeLength(p, size, &at, &entry.size) ||
            size - at < size_t(entry.size))
            return false;
        entry.offset = int(at);
        at += size_t(entry.size);
    }
    return at == size;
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

namespace {

constinit KeyStrength newKeyStrength{qint64(crypto_pwhash_OPSLIMIT_INTERACTIVE),
                                     qint64(crypto_pwhash_MEMLIMIT_INTERACTIVE)};

} // namespace

KeyStrength interactiveStrength()
{
    return {qint64(crypto_pwhash_OPSLIMIT_INTERACTIVE), qint64(crypto_pwhash_MEMLIMIT_INTERACTIVE)};
}

KeyStrength weakestStrength()
{
    return {qint64(crypto_pwhash_OPSLIMIT_MIN), qint64(crypto_pwhash_MEMLIMIT_MIN)};
}

void setKeyStrength(const KeyStrength &strength)
{
    newKeyStrength = strength;
}

KeyParams newKeyParams()
{
    KeyParams params;
    params.salt.resize(crypto_pwhash_SALTBYTES);
    randombytes_buf(params.salt.data(), size_t(params.salt.size()));
    params.opsLimit = newKeyStrength.opsLimit;
    params.memLimit = newKeyStrength.memLimit;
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

QByteArray sealRecord(const unsigned char *key, qint64 n, const QList<FieldValue> &values)
{
    return seal(key, boundTo(n), pack(values));
}

bool unsealRecord(const unsigned char *key, qint64 n, const void *sealed, int size, int fieldCount,
                  std::vector<unsigned char> &plain, std::vector<Packed> &entries)
{
    return unseal(key, boundTo(n), sealed, size, plain) && unpack(plain, fieldCount, entries);
}

QByteArray makeVerifier(const unsigned char *key)
{
    return seal(key, boundTo(0, VerifierLabel), VerifierText);
}

bool verify(const unsigned char *key, const QByteArray &verifier)
{
    std::vector<unsigned char> plain;
    return unseal(key, boundTo(0, VerifierLabel), verifier.constData(), int(verifier.size()), plain) &&
           plain.size() == qstrlen(VerifierText) && std::memcmp(plain.data(), VerifierText, plain.size()) == 0;
}

int verifierSize()
{
    return NonceBytes + int(qstrlen(VerifierText)) + TagBytes;
}

} // namespace RecordCipher
