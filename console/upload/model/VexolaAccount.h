// The organisation's account on the online results service: the named parameters "VexolaU" (user
// name, plain) and "VexolaP" (password) of the server's default run, shared by every console of
// the timing network. Every reader and writer of the two goes through here.
//
// The password is stored protected: "vxp1:" followed by the Base64 text of a 12-byte random nonce,
// the AES-128-GCM encryption of the password and its 16-byte tag. The key is the setting
// "AccountKey" of section "OnlineService" (32 hexadecimal digits) with a built-in default, so that
// every console that shares the setting can read the password back. The prefix tells a protected
// value from a plain one: a plain value (as older consoles stored it) reads unchanged, and the
// next write stores it protected. A protected value that does not open with the key (another key,
// or damaged) reads as an empty password. Passwords are never logged; errors never show them.
//
// Threads: the user-interface thread (the client's).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "platform/Types.h"

class CRMComm;

class CVexolaAccount {
public:
    static constexpr const char* kUserParameter = "VexolaU";
    static constexpr const char* kPasswordParameter = "VexolaP";
    static constexpr const char* kSection = "OnlineService";
    static constexpr const char* kKeySetting = "AccountKey";
    static constexpr const char* kProtectedPrefix = "vxp1:";
    static constexpr std::size_t kKeyLength = 16;

    using Key = std::array<BYTE, kKeyLength>;

    std::string user;
    std::string password;

    // The key from the setting as `read` gives it (empty: the built-in key); throws a
    // CQRVException naming the setting, never its value, for one that is not 32 hex digits.
    static Key KeyFromSettings(const std::function<std::string(const std::string& key)>& read);
    static Key BuiltInKey();

    static bool IsProtected(const std::string& stored);
    static std::string Protect(const std::string& password, const Key& key);
    // The password of a stored value: opened when protected, unchanged when plain.
    static std::string Unprotect(const std::string& stored, const Key& key);

    // The account of the client's default run; std::nullopt when there is none.
    static std::optional<CVexolaAccount> Read(CRMComm& client, const Key& key);
    // Stores user and protected password into the default run and sends the change; false,
    // storing nothing, when there is no default run.
    bool Write(CRMComm& client, const Key& key) const;
};
