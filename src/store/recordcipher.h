#pragma once

#include "store/fieldvalue.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <vector>

// Sealing of record values in protected files. Argon2id turns the password into a key; the text and
// bytes values of a record are packed together and sealed as one blob with XChaCha20-Poly1305 under
// a random nonce, bound to the record by its number, so a blob copied into another record no longer
// opens. One seal per record instead of one per value keeps a protected scan near a plain one.
namespace RecordCipher {

inline constexpr char ClearTag = 0; // the value is not in the blob but in its column, in the clear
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

// Where one field's value lies in an opened blob.
struct Packed
{
    char tag = ClearTag;
    int offset = 0;
    int size = 0;
};

// False if libsodium could not start.
bool ready();
// How much work and memory deriving a key takes.
struct KeyStrength
{
    qint64 opsLimit = 0;
    qint64 memLimit = 0;
};
// libsodium's interactive limits: what the program uses for every new key.
KeyStrength interactiveStrength();
// The least libsodium allows. Only the test suites use it, so that their many password changes do
// not each spend a tenth of a second deriving a key.
KeyStrength weakestStrength();
void setKeyStrength(const KeyStrength &strength);
// A random salt with the strength set (the interactive limits unless changed).
KeyParams newKeyParams();
// Within the bounds we accept from a file, so a damaged one cannot make us compute without limit.
bool acceptable(const KeyParams &params);
// Null when the memory for the derivation cannot be had.
Key deriveKey(const QByteArray &password, const KeyParams &params);

// nonce || ciphertext of the packed text and bytes values of record n: per field a tag byte, and for
// text and bytes a length (LEB128) and the bytes. Other values are marked ClearTag.
QByteArray sealRecord(const unsigned char *key, qint64 n, const QList<FieldValue> &values);
// Opens record n's blob into plain and tells where each of its fieldCount values lies. False if the
// blob was damaged, moved from another record, sealed with another key or packs another field count.
bool unsealRecord(const unsigned char *key, qint64 n, const void *sealed, int size, int fieldCount,
                  std::vector<unsigned char> &plain, std::vector<Packed> &entries);

// A sealed known text by which open() tells a wrong password.
QByteArray makeVerifier(const unsigned char *key);
bool verify(const unsigned char *key, const QByteArray &verifier);
int verifierSize();

} // namespace RecordCipher
