/*
 * Holds the key and alphabet as a pair that is replaced from the settings one value at a time.
 * FromSettings starts from the built-in pair and overwrites just the values for which a text was
 * read, so either can change alone. An alphabet passed in by a caller or read from a setting goes
 * through the same permutation check before an object carrying it is returned.
 */
#include "console/upload/model/UploadCipher.h"

#include <cryptopp/misc.h>

#include <stdexcept>

#include "kernel/QRVException.h"

namespace {

// Built-in values, agreed with the service; the settings replace them.
constexpr CUploadCipher::Key kBuiltInKey = {0x85, 0xF4, 0x25, 0x80, 0x04, 0x46, 0xBF, 0x1E,
                                            0xEF, 0xA9, 0x82, 0xE5, 0xAF, 0x7E, 0xED, 0x01};
constexpr const char* kBuiltInAlphabet = "ODzhP8FVH5+v6guEWelGbKnwX9pmtrj41NU0/ZoLT3IBiMafYQJsdqcSyC7Rk2Ax";
constexpr const char* kStandardAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three tests together prove the permutation: 64 characters, each found in the standard set, none
// seen twice. With 64 distinct members of a set of 64, none can be missing.
bool IsPermutationOfStandard(const std::string& alphabet) {
    if (alphabet.size() != CUploadCipher::kAlphabetLength)
        return false;
    const std::string standard(kStandardAlphabet);
    std::array<bool, CUploadCipher::kAlphabetLength> seen{};
    for (char c : alphabet) {
        const size_t at = standard.find(c);
        if (at == std::string::npos || seen[at])
            return false;
        seen[at] = true;
    }
    return true;
}

// Returns 0 to 15, or -1 for any other character, so the caller can test both digits of a pair for
// being negative.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

CUploadCipher::CUploadCipher() : m_key(kBuiltInKey), m_alphabet(kBuiltInAlphabet) {}

CUploadCipher::CUploadCipher(const Key& key, const std::string& alphabet) : m_key(key), m_alphabet(alphabet) {
    QRV_TRY {
        if (!IsPermutationOfStandard(m_alphabet))
            throw std::invalid_argument("the package alphabet is not the 64 Base64 characters each once");
    }
    QRV_CATCH("CUploadCipher::CUploadCipher()")
}

CUploadCipher::~CUploadCipher() {
    // A plain fill of memory that is about to die may be dropped by the optimiser;
    // SecureWipeBuffer is made not to be. Copies each hold their own key and wipe it in their own
    // destructor.
    CryptoPP::SecureWipeBuffer(m_key.data(), m_key.size());
}

CUploadCipher CUploadCipher::FromSettings(const std::function<std::string(const std::string& key)>& read) {
    QRV_TRY {
        CUploadCipher cipher;
        std::string keyText = read(kKeyKey);
        if (!keyText.empty()) {
            // The length is tested first because the loop indexes up to keyText[31]; `valid` in
            // the loop condition then stops it at the first bad pair.
            bool valid = keyText.size() == 2 * kKeyLength;
            for (size_t i = 0; valid && i < kKeyLength; ++i) {
                const int high = HexDigit(keyText[2 * i]);
                const int low = HexDigit(keyText[2 * i + 1]);
                valid = high >= 0 && low >= 0;
                // The first digit is the high half of the byte: "3C" gives 3 and 12, and 3 << 4 |
                // 12 is 60.
                if (valid)
                    cipher.m_key[i] = static_cast<BYTE>(high << 4 | low);
            }
            // Wiped before the validity test so that the text is cleared on the throwing path too.
            CryptoPP::SecureWipeBuffer(reinterpret_cast<BYTE*>(keyText.data()), keyText.size());
            if (!valid)
                throw std::invalid_argument(std::string("the setting ") + kKeyKey + " of section " +
                                            kSection + " is not 32 hexadecimal digits");
        }
        const std::string alphabet = read(kAlphabetKey);
        if (!alphabet.empty()) {
            // The check is repeated here because the alphabet is assigned straight to the member
            // and does not pass through the checking constructor.
            if (!IsPermutationOfStandard(alphabet))
                throw std::invalid_argument(std::string("the setting ") + kAlphabetKey + " of section " +
                                            kSection + " is not the 64 Base64 characters each once");
            cipher.m_alphabet = alphabet;
        }
        return cipher;
    }
    QRV_CATCH("CUploadCipher::FromSettings()")
}
