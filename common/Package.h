// The package object: one per program, created before anything else and destroyed last. It holds
// the product's identity (package number, versions, names, kernel port), the process id and the
// program folder, the local network interface, the server password in protected form, the field
// lists, and the language data through which every text shown to a user is translated.
//
// Ownership: the program creates its product package (CTarvexPackage) and owns it; it makes it
// the program's package with SetProgramPackage, which every part of the program (and every
// plug-in, through its SetPackage export) reaches it by. The package outlives everything that
// uses it.
//
// Threads:
//  - Product, process and network fields and the field lists are written at start
//    (constructor, Initialize, FindLocalInterface) before other threads run, and only read after.
//  - The language data (language list, English map, translation map, current language id) is
//    replaced as a whole: LoadLanguages, SwitchLanguage, ReadLanguage, AddLanguage and the
//    product's English substitutions build a new immutable snapshot and swap it in under
//    m_languageMutex, so GetTranslation may run on any thread at any time and always sees one
//    consistent snapshot. Writers are serialised by m_writeMutex; in the running program they
//    are the start-up code and the kernel thread.
//  - The server password is guarded by m_passwordMutex.
//
// Translated texts are printf-style formats that come from language files and from peers. They
// are never handed to the C printf family: GetTranslation formats through fmt's type-checked
// printf, and a translated text is taken only when its conversions match those of the key's
// built-in English text (see TranslationFormatMatches); %n and positional arguments are refused.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kernel/QRVException.h"
#include "platform/Mutex.h"
#include "platform/Types.h"

class CKXBuffer;

// Language id of the built-in English texts.
inline constexpr DWORD kLanguageEnglish = 9;

// Longest key, text, name or path a language file or a language block may hold.
inline constexpr std::size_t kLanguageTextMax = 1023;

// Interface flags as stored in the package (the values the host information shows).
inline constexpr DWORD kInterfaceUp = 0x01;
inline constexpr DWORD kInterfaceBroadcast = 0x02;
inline constexpr DWORD kInterfaceLoopback = 0x04;
inline constexpr DWORD kInterfacePointToPoint = 0x08;
inline constexpr DWORD kInterfaceMulticast = 0x10;

// One available language. The built-in English has id 9, file tag 0 and an empty path.
class CLanguage {
public:
    DWORD languageId = 0;  // primary language identifier (English 9, German 7, French 12)
    DWORD fileTag = 0;     // first word of the language file; kept and passed on, never read
    std::string name;      // as listed to the user
    std::string path;      // full path of the language file; empty for the built-in English
};

// An ordered map of texts by key, ordered by unsigned byte comparison of the keys.
using CTextMap = std::map<std::string, std::string>;

// One argument of a translated text. Holds its value or a view of its text for the length of
// the call only; built implicitly from the caller's arguments by GetTranslation.
class CTranslationArg {
public:
    enum class Kind : BYTE { Int, UInt, LongLong, ULongLong, Char, Double, Text };

    template <class T>
    requires std::is_integral_v<T> CTranslationArg(T value) {
        if constexpr (std::is_same_v<T, char>) {
            m_kind = Kind::Char;
            m_int = value;
        } else if constexpr (std::is_same_v<T, bool> || (std::is_signed_v<T> && sizeof(T) <= sizeof(int))) {
            m_kind = Kind::Int;
            m_int = static_cast<int>(value);
        } else if constexpr (std::is_unsigned_v<T> && sizeof(T) <= sizeof(unsigned)) {
            m_kind = Kind::UInt;
            m_uint = static_cast<unsigned>(value);
        } else if constexpr (std::is_signed_v<T>) {
            m_kind = Kind::LongLong;
            m_int = static_cast<long long>(value);
        } else {
            m_kind = Kind::ULongLong;
            m_uint = static_cast<unsigned long long>(value);
        }
    }
    CTranslationArg(double value) : m_kind(Kind::Double), m_double(value) {}
    CTranslationArg(float value) : m_kind(Kind::Double), m_double(value) {}
    CTranslationArg(const char* text) : m_kind(Kind::Text), m_text(text ? text : "") {}
    CTranslationArg(const std::string& text) : m_kind(Kind::Text), m_text(text) {}
    CTranslationArg(std::string_view text) : m_kind(Kind::Text), m_text(text) {}

    Kind GetKind() const { return m_kind; }
    long long GetInt() const { return m_int; }
    unsigned long long GetUInt() const { return m_uint; }
    double GetDouble() const { return m_double; }
    std::string_view GetText() const { return m_text; }

private:
    Kind m_kind;
    long long m_int = 0;
    unsigned long long m_uint = 0;
    double m_double = 0;
    std::string_view m_text;
};

// True when `text` may stand in for `english` as a format: both hold only valid conversions
// (flags, a width and precision of at most 1023 or "*", a length modifier, one of
// d i o u x X e E f F g G a A c s, or "%%"), and their conversions take the same kinds of
// argument in the same order. %n, %p, positional arguments ("%1$s") and a lone '%' are never
// valid.
bool TranslationFormatMatches(std::string_view english, std::string_view text);

// The contents of a language file: header and entries in file order.
struct CLanguageFile {
    DWORD fileTag = 0;
    DWORD languageId = 0;
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;  // key, text
};

// Writes a language file (little-endian words, strings as a DWORD count and the bytes), replacing
// `path` atomically. False when a string is longer than kLanguageTextMax or the file cannot be
// written.
bool WriteLanguageFile(const std::string& path, const CLanguageFile& file);

// Reads a language file. The header (tag, id, name) must be whole, else std::nullopt. Entries are
// read up to the entry count or up to the first damage (a string running past the end of the
// file or longer than kLanguageTextMax), whichever comes first; `complete` tells which. No size
// is allocated before its bytes have been read.
std::optional<CLanguageFile> ReadLanguageFile(const std::string& path, bool* complete = nullptr);

// The parts of a stored protected password: PBKDF2 iterations, salt and derived key.
struct CPasswordParts {
    unsigned iterations = 0;
    std::vector<BYTE> salt;
    std::vector<BYTE> key;
};

class CPackage {
public:
    CPackage();
    virtual ~CPackage();

    CPackage(const CPackage&) = delete;
    CPackage& operator=(const CPackage&) = delete;

    // Stores the process id and the program folder, then loads the languages. The product package
    // extends it; called once at start, before FindLocalInterface.
    virtual void Initialize();

    // The program's package: set once at start (and by a plug-in's SetPackage with its host's
    // package); installs the translator of the shared formatting functions. nullptr clears it.
    // A package that is destroyed while it is the program's package clears it too.
    static void SetProgramPackage(CPackage* package);
    static CPackage* GetProgramPackage();

    // ---- Product and process ----------------------------------------------------------------
    BYTE GetPackageNumber() const { return m_packageNumber; }
    DWORD GetProductVersion() const { return m_productVersion; }
    DWORD GetKernelVersion() const { return m_kernelVersion; }
    DWORD GetProcessId() const { return m_processId; }
    const std::string& GetProductName() const { return m_productName; }
    const std::string& GetReleaseLabel() const { return m_releaseLabel; }
    const std::string& GetReleaseCodeName() const { return m_releaseCodeName; }
    DWORD GetPort() const { return m_port; }
    const std::string& GetProgramSemaphoreName() const { return m_programSemaphoreName; }
    const std::string& GetProgramMutexName() const { return m_programMutexName; }
    // The program folder, ending in '/'; empty before Initialize.
    std::string GetProgramFolder() const { return m_programFolder; }

    // ---- Local network interface --------------------------------------------------------------
    // Reads the host name and takes the first interface that is up, IPv4, not loopback and
    // multicast-capable (with SetLoopbackAllowed, a loopback interface when there is no such
    // interface). Returns 1 when an interface was found, 0 otherwise (the program then ends).
    int FindLocalInterface();
    // For tests and machines without a network: lets FindLocalInterface fall back to loopback.
    void SetLoopbackAllowed(bool allowed) { m_loopbackAllowed = allowed; }
    // True when `address` (network byte order) lies in the local interface's subnet.
    bool IsInLocalNetwork(DWORD address) const;
    std::string GetHostName() const { return m_hostName; }
    // Addresses in network byte order (the bytes a.b.c.d in memory order).
    DWORD GetLocalAddress() const { return m_localAddress; }
    DWORD GetNetmask() const { return m_netmask; }
    DWORD GetBroadcastAddress() const { return m_broadcastAddress; }
    DWORD GetInterfaceFlags() const { return m_interfaceFlags; }

    // ---- Server password ----------------------------------------------------------------------
    // The password is kept only in protected form: "$pbkdf2-sha256$<iterations>$<salt>$<hash>"
    // (PBKDF2-HMAC-SHA256, random 16-byte salt, hex digits). Empty means no password is set.
    std::string GetServerPassword() const;
    // Empty clears the password; a text in protected form is taken over as it stands; any other
    // text is a password as typed and is stored in protected form. A caller that read the value
    // from a settings file writes GetServerPassword() back when it differs from what it read, so
    // a password found in clear text does not stay in the file.
    void SetServerPassword(const std::string& text);
    // True when `typed` matches the stored password, or when no password is set.
    bool CheckServerPassword(const std::string& typed) const;
    // The protected form of a password as typed, with a fresh random salt.
    static std::string ProtectPassword(const std::string& typed);
    static bool IsProtectedPassword(const std::string& text);
    // The parts of the stored protected form, for a check in which a peer proves that it knows
    // the password without sending it. nullopt when no password is set or the stored text is
    // not in protected form.
    std::optional<CPasswordParts> GetServerPasswordParts() const;
    // The key that a typed password derives with that salt and iteration count (the peer's half
    // of such a check); empty when the count or the salt length lies outside what a protected
    // form may hold, so a peer cannot make us spend unbounded time.
    static std::vector<BYTE> DerivePasswordKey(const std::string& typed, const std::vector<BYTE>& salt,
                                               unsigned iterations);

    // ---- Languages ----------------------------------------------------------------------------
    // Appends a language record (no test for an id already listed) and returns a copy of it.
    CLanguage AddLanguage(DWORD id, const std::string& name, const std::string& path, DWORD fileTag);
    // Rebuilds the language list (built-in English first, then every readable, non-empty
    // "Languages/*.lang" of the program folder in name order) and the English map.
    void LoadLanguages();
    // The first listed language with that id.
    std::optional<CLanguage> FindLanguage(DWORD id) const;
    // A copy of the language list, in list order.
    std::vector<CLanguage> GetLanguages() const;
    DWORD GetCurrentLanguageId() const;
    // Makes another listed language current and reads its texts. Returns 0 and changes nothing
    // for the current or an unknown id. The file is looked up by its file name in this program's
    // "Languages" folder, whatever folder the record names; a file that cannot be read leaves
    // the language without texts (English everywhere) and the switch still counts.
    int SwitchLanguage(DWORD id);
    // Appends the language block (current id, languages, English map, translation map).
    void WriteLanguage(CKXBuffer& message) const;
    // Replaces the language data by the block at the message's read position. Texts whose
    // conversions do not match this program's English text of the key are dropped (the key then
    // shows English), as are empty texts and strings longer than kLanguageTextMax. A short or
    // malformed block raises a CQRVException and leaves the language data as it was.
    void ReadLanguage(CKXBuffer& message);

    // The text of `key` in the current language, else its English text, else the key itself
    // (arguments unused), formatted printf-style with the arguments. A text that cannot be
    // formatted with the arguments given falls back the same way.
    template <class... Args>
    std::string GetTranslation(const char* key, const Args&... args) const {
        QRV_TRY {
            const CTranslationArg list[] = {CTranslationArg(args)..., CTranslationArg(0)};
            return GetTranslationArgs(key, std::span<const CTranslationArg>(list, sizeof...(Args)));
        }
        QRV_CATCH("CPackage::GetTranslation()")
    }
    std::string GetTranslationArgs(const char* key, std::span<const CTranslationArg> args) const;
    // Changes with every change of the texts (and differs between any two packages ever made): a
    // text translated under the same value is still the text the package gives.
    unsigned long GetLanguageGeneration() const {
        return m_languageGeneration.load(std::memory_order_acquire);
    }
    // The built-in English text of `key` formatted with the arguments, else the key: what a
    // program without a package shows (see CProgramContext::Translate).
    static std::string GetEnglishText(const char* key, std::span<const CTranslationArg> args);

    // ---- Field lists ----------------------------------------------------------------------------
    // The field map holds, for a list L of n values, L = "n" and L0 .. L(n-1) = the values.
    void FieldAdd(const std::string& list, const std::string& value);
    int FieldGetCount(const std::string& list) const;
    // The value stored under a field-map key; empty when absent.
    std::string FieldGetValue(const std::string& key) const;

protected:
    // Gives `target` a copy of the English text of `source` (an absent key counts as an empty
    // text and is created), in the English map only; the product package adapts its texts so.
    void SubstituteEnglish(const std::string& source, const std::string& target);

    // Product fields, set by the product package's constructor.
    BYTE m_packageNumber = 0;
    DWORD m_productVersion = 0;
    DWORD m_kernelVersion = 0;
    std::string m_productName;
    std::string m_releaseLabel;
    std::string m_releaseCodeName;
    DWORD m_port = 0;
    std::string m_programSemaphoreName;
    std::string m_programMutexName;

    // The local interface, set by FindLocalInterface (addresses in network byte order).
    std::string m_hostName;
    DWORD m_localAddress = 0x0100007F;      // 127.0.0.1
    DWORD m_netmask = 0x00FFFFFF;           // 255.255.255.0
    DWORD m_broadcastAddress = 0xFFFFFFFF;  // 255.255.255.255
    DWORD m_interfaceFlags = 0;

private:
    struct LanguageData;

    std::shared_ptr<const LanguageData> GetLanguageData() const;
    void SetLanguageData(std::shared_ptr<const LanguageData> data);
    // The English text that a translated text of `key` must match, or nullptr when this program
    // has none (then only texts without conversions are taken).
    const std::string* FindReferenceText(const CTextMap& reference, const std::string& key) const;

    DWORD m_processId = 0xFFFFFFFF;
    std::string m_programFolder;

    bool m_loopbackAllowed = false;

    CTextMap m_fields;

    mutable platform::Mutex m_passwordMutex;
    std::string m_serverPassword GUARDED_BY(m_passwordMutex);

    platform::Mutex m_writeMutex;
    // This program's own English texts (built-in table plus the product's substitutions): what
    // translated texts are checked against, and what ReadLanguage starts from. Guarded by
    // m_writeMutex; the snapshot shares it until a peer's block replaces the English map.
    std::shared_ptr<const CTextMap> m_localEnglish GUARDED_BY(m_writeMutex);

    mutable platform::Mutex m_languageMutex;
    std::shared_ptr<const LanguageData> m_language GUARDED_BY(m_languageMutex);
    std::atomic<unsigned long> m_languageGeneration{NextLanguageGeneration()};
    static unsigned long NextLanguageGeneration();
};
