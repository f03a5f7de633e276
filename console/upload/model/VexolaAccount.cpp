/*
 * Keeps a user name and an encrypted password in two parameters of the server's default run.
 * KeyFromSettings yields a key that callers can pass to Read and Write; Write seals the password
 * with Protect before storing it and Read opens it with Unprotect, so both sides need the same
 * key. A wrong key and a damaged value cannot be told apart when the tag check fails, and both
 * give an empty password instead of an error.
 */
#include "console/upload/model/VexolaAccount.h"

#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/gcm.h>
#include <cryptopp/misc.h>
#include <cryptopp/osrng.h>

#include <stdexcept>

#include "client/RMComm.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace {

// The sealed bytes are the nonce, a ciphertext as long as the password, and the tag. A password of
// 8 bytes gives 12 + 8 + 16 = 36 bytes, 48 Base64 characters and, with the prefix, a stored value
// of 53. Changing either length makes the values already stored unreadable.
constexpr std::size_t kNonceLength = 12;
constexpr int kTagLength = 16;

// Only keeps the password out of a plain reading of the server's records; a setting lets a
// network of consoles choose its own.
constexpr CVexolaAccount::Key kBuiltInKey = {0x5B, 0x1E, 0xA7, 0x30, 0xC4, 0x92, 0x6D, 0xF8,
                                             0x0B, 0x73, 0xE5, 0x29, 0x8A, 0x4C, 0xD1, 0x66};

// Returns -1 for any other character, so that a bad digit differs from the digit 0.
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

CVexolaAccount::Key CVexolaAccount::BuiltInKey() {
    return kBuiltInKey;
}

// The length is tested before the loop, which keeps the indexes up to 31 in range, and the loop
// ends at the first bad digit. The text is wiped before the throw, so a refused value is cleared
// from it as well.
CVexolaAccount::Key CVexolaAccount::KeyFromSettings(
    const std::function<std::string(const std::string& key)>& read) {
    QRV_TRY {
        std::string text = read(kKeySetting);
        if (text.empty())
            return kBuiltInKey;
        Key key{};
        bool valid = text.size() == 2 * kKeyLength;
        for (std::size_t i = 0; valid && i < kKeyLength; ++i) {
            // "3f" gives 3 and 15, joined as 3 << 4 | 15 = 0x3F. Both digits are checked before
            // the join, because a -1 would spoil the byte.
            const int high = HexDigit(text[2 * i]);
            const int low = HexDigit(text[2 * i + 1]);
            valid = high >= 0 && low >= 0;
            if (valid)
                key[i] = static_cast<BYTE>(high << 4 | low);
        }
        CryptoPP::SecureWipeBuffer(reinterpret_cast<BYTE*>(text.data()), text.size());
        if (!valid)
            throw std::invalid_argument(std::string("the setting ") + kKeySetting + " of section " +
                                        kSection + " is not 32 hexadecimal digits");
        return key;
    }
    QRV_CATCH("CVexolaAccount::KeyFromSettings()")
}

// Searching backwards from position 0 can match only at the very start, so a prefix further inside
// a plain password does not count.
bool CVexolaAccount::IsProtected(const std::string& stored) {
    return stored.rfind(kProtectedPrefix, 0) == 0;
}

// Each call draws a new nonce, because GCM must not see one twice under the same key; the same
// password therefore gives different texts, which cannot be compared for equality. The nonce goes
// into `sealed` first and the sink appends ciphertext and tag behind it, the order by which
// Unprotect cuts. The encoder's false turns line breaks off.
std::string CVexolaAccount::Protect(const std::string& password, const Key& key) {
    QRV_TRY {
        CryptoPP::AutoSeededRandomPool random;
        BYTE nonce[kNonceLength];
        random.GenerateBlock(nonce, sizeof nonce);
        CryptoPP::GCM<CryptoPP::AES>::Encryption encryption;
        encryption.SetKeyWithIV(key.data(), key.size(), nonce, sizeof nonce);
        std::string sealed(reinterpret_cast<const char*>(nonce), sizeof nonce);
        CryptoPP::StringSource(password, true,
                               new CryptoPP::AuthenticatedEncryptionFilter(
                                   encryption, new CryptoPP::StringSink(sealed), false, kTagLength));
        std::string text;
        CryptoPP::StringSource(sealed, true,
                               new CryptoPP::Base64Encoder(new CryptoPP::StringSink(text), false));
        return kProtectedPrefix + text;
    }
    QRV_CATCH("CVexolaAccount::Protect()")
}

// An empty password still has 28 sealed bytes, 12 of nonce and 16 of tag, and passes the length
// test. Anything shorter cannot hold both and reads as empty before the cipher is set up.
std::string CVexolaAccount::Unprotect(const std::string& stored, const Key& key) {
    QRV_TRY {
        if (!IsProtected(stored))
            return stored;
        std::string sealed;
        CryptoPP::StringSource(stored.substr(std::char_traits<char>::length(kProtectedPrefix)), true,
                               new CryptoPP::Base64Decoder(new CryptoPP::StringSink(sealed)));
        if (sealed.size() < kNonceLength + kTagLength)
            return std::string();
        try {
            CryptoPP::GCM<CryptoPP::AES>::Decryption decryption;
            decryption.SetKeyWithIV(key.data(), key.size(), reinterpret_cast<const BYTE*>(sealed.data()),
                                    kNonceLength);
            std::string password;
            // The default flags expect the tag at the end and throw when it does not match, so the
            // return below is reached only with a verified password.
            CryptoPP::StringSource(sealed.substr(kNonceLength), true,
                                   new CryptoPP::AuthenticatedDecryptionFilter(
                                       decryption, new CryptoPP::StringSink(password),
                                       CryptoPP::AuthenticatedDecryptionFilter::DEFAULT_FLAGS, kTagLength));
            return password;
        } catch (const CryptoPP::HashVerificationFilter::HashVerificationFailed&) {
            return std::string();  // another key, or a damaged value
        }
    }
    QRV_CATCH("CVexolaAccount::Unprotect()")
}

// An empty optional means that there is no default run; an account with an empty password can also
// mean that the stored value did not open.
std::optional<CVexolaAccount> CVexolaAccount::Read(CRMComm& client, const Key& key) {
    QRV_TRY {
        CRun* defaults = client.GetDefaultRun();
        if (defaults == nullptr)
            return std::nullopt;
        CVexolaAccount account;
        account.user = defaults->GetParameterString(kUserParameter);
        account.password = Unprotect(defaults->GetParameterString(kPasswordParameter), key);
        return account;
    }
    QRV_CATCH("CVexolaAccount::Read()")
}

// The new values go into the object from RunGetModify, and when that is null the result is false
// as well. Synchronize comes after both parameters are set, so that user and password are sent
// together.
bool CVexolaAccount::Write(CRMComm& client, const Key& key) const {
    QRV_TRY {
        CRun* defaults = client.GetDefaultRun();
        if (defaults == nullptr)
            return false;
        CModifyRun* copy = client.RunGetModify(defaults);
        if (copy == nullptr)
            return false;
        copy->SetParameterString(kUserParameter, user);
        copy->SetParameterString(kPasswordParameter, Protect(password, key));
        client.Synchronize();
        return true;
    }
    QRV_CATCH("CVexolaAccount::Write()")
}
