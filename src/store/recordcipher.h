#pragma once

#include <QByteArray>

#include <memory>
#include <vector>

// Sealing of record values in protected files. Argon2id turns the password into a key; each value is
// sealed with XChaCha20-Poly1305 under a random nonce, bound to its cell by the record number and the
// field name, so a sealed value copied into another cell no longer opens.
namespace RecordCipher {

inline constexpr char TextTag = 1;
inline constexpr char BytesTag = 2;

struct KeyFree
{
    void operator()(unsigned char *key) const;
};
// Held in guarded, locked memory that is wiped when freed.
using Key = std::unique_ptr<unsigned char, KeyFree>;

// The salt and work limits a key is derived with; they are kept in the file beside the records.
struct KeyParams
{
    QByteArray salt;
    qint64 opsLimit = 0;
    qint64 memLimit = 0;
};

// False if libsodium could not start.
bool ready();
// A random salt with the interactive work limits.
KeyParams newKeyParams();
// Within the bounds we accept from a file, so a damaged one cannot make us compute without limit.
bool acceptable(const KeyParams &params);
// Null when the memory for the derivation cannot be had.
Key deriveKey(const QByteArray &password, const KeyParams &params);

// nonce || ciphertext of (tag byte + data).
QByteArray seal(const unsigned char *key, qint64 n, const QByteArray &field, char tag, const QByteArray &data);
// False if the value was damaged, moved from another cell or sealed with another key.
bool unseal(const unsigned char *key, qint64 n, const QByteArray &field, const void *sealed, int size,
            std::vector<unsigned char> &scratch, char *tag, QByteArray *data);

// A sealed known text by which open() tells a wrong password.
QByteArray makeVerifier(const unsigned char *key);
bool verify(const unsigned char *key, const QByteArray &verifier);
int verifierSize();

} // namespace RecordCipher
