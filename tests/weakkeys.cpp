// Linked into every test program: keys for new passwords are derived with libsodium's least work
// and memory, so the suites' many password changes stay quick. The program itself always uses the
// interactive limits; tests that run it as a process see those.
#include "store/recordcipher.h"

namespace {

const bool weakKeys = [] {
    RecordCipher::setKeyStrength(RecordCipher::weakestStrength());
    return true;
}();

} // namespace
