// CUploadCipher: the two values the results package shares with the online service: the 16-byte
// AES-128 key the package is encrypted with and the order of the 64 characters its Base64-form
// text is written in. Both are settings of the console, section "OnlineService" of its profile
// (keys "PackageKey", 32 hexadecimal digits, and "PackageAlphabet", the 64 characters of the
// standard Base64 alphabet in the service's order), with the built-in values as defaults for a
// key that is missing or empty. They only obfuscate the package (the transfer is protected by
// HTTPS), but a setting is what lets the console follow the service when it changes them.
//
// The key is never logged or shown: errors name the setting, never its value, and the object
// wipes its copy of the key when it ends.
//
// Threads: plain values; any thread.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/Types.h"

class CUploadCipher {
public:
    static constexpr const char* kSection = "OnlineService";
    static constexpr const char* kKeyKey = "PackageKey";
    static constexpr const char* kAlphabetKey = "PackageAlphabet";
    static constexpr size_t kKeyLength = 16;
    static constexpr size_t kAlphabetLength = 64;

    using Key = std::array<BYTE, kKeyLength>;

    // The built-in key and alphabet.
    CUploadCipher();
    CUploadCipher(const Key& key, const std::string& alphabet);
    CUploadCipher(const CUploadCipher& other) = default;
    CUploadCipher& operator=(const CUploadCipher& other) = default;
    // Wipes the key.
    ~CUploadCipher();

    // The values of the settings as `read` gives them for a key of section "OnlineService" (an
    // empty text for a missing key: the built-in value). Throws a CQRVException that names the
    // setting when a value is malformed: a key that is not 32 hexadecimal digits, an alphabet that
    // is not the 64 standard characters each once.
    static CUploadCipher FromSettings(const std::function<std::string(const std::string& key)>& read);

    const Key& GetKey() const { return m_key; }
    // The 64 characters, the character of 6-bit value v at index v.
    const std::string& GetAlphabet() const { return m_alphabet; }

private:
    Key m_key;
    std::string m_alphabet;
};
