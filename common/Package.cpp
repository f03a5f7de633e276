/*
 * Holds a program's translated texts, its server password, its network interface and simple lists
 * of fields. Language data is an immutable snapshot: a change takes m_writeMutex, builds a new
 * LanguageData and publishes it through SetLanguageData, while readers take the shared pointer and
 * work on it without a lock. Texts from files and peers are kept only if their printf conversions
 * match this program's English, so that the callers' arguments fit. A lookup goes from the
 * translation to the English text to the key itself. Initialize sets the program folder first,
 * since the language files are searched below it.
 */
#include "common/Package.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <cryptopp/misc.h>
#include <cryptopp/osrng.h>
#include <cryptopp/pwdbased.h>
#include <cryptopp/sha.h>
#include <fmt/args.h>
#include <fmt/printf.h>

#include "common/EnglishTexts.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "platform/Coding.h"
#include "platform/Files.h"
#include "platform/Path.h"

// One snapshot of the language data. Never changed once published; replaced whole.
struct CPackage::LanguageData {
    DWORD currentLanguageId = kLanguageEnglish;
    std::vector<CLanguage> languages;
    std::shared_ptr<const CTextMap> english = std::make_shared<const CTextMap>();
    // Empty when the chosen language has no readable file, as the built-in English entry has none;
    // lookups then go on to the English map.
    std::shared_ptr<const CTextMap> translation = std::make_shared<const CTextMap>();
};

namespace {

// Does not own the package; the package's destructor takes itself out. Stored with release and
// loaded with acquire, so a thread that sees the pointer also sees the package as it was when
// published.
std::atomic<CPackage*> g_programPackage{nullptr};

std::string TranslateForFormat(const std::string& key) {
    CPackage* package = g_programPackage.load(std::memory_order_acquire);
    return package ? package->GetTranslation(key.c_str()) : key;
}

// ---- Formats ------------------------------------------------------------------------------------

// Widths and precisions above this are refused: a text from a file or a peer must not make one
// translation allocate megabytes.
constexpr unsigned kMaxFieldWidth = 1023;

// The kinds of argument that the conversions of `text` take, in order ('i' signed integer,
// 'u' unsigned integer, 'f' floating point, 'c' character, 's' text; '*' an int width or
// precision). std::nullopt when the text holds anything but valid conversions.
std::optional<std::string> ArgumentKinds(std::string_view text) {
    // "%-5s %.*f %d" gives "s*fi". Kinds are listed in the order in which the arguments are taken,
    // so two formats with equal strings can be given the same arguments.
    std::string kinds;
    size_t i = 0;
    // Moves i past the digits. The limit is tested after each digit, so value never gets beyond
    // 10239 (1023 * 10 + 9) and cannot overflow on a long run of digits.
    auto readNumber = [&](unsigned& value) {
        value = 0;
        size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            if (value > kMaxFieldWidth)
                return false;
            ++i;
        }
        return i > start;
    };
    while (i < text.size()) {
        if (text[i] != '%') {
            ++i;
            continue;
        }
        ++i;
        if (i < text.size() && text[i] == '%') {
            ++i;
            continue;
        }
        while (i < text.size() && std::strchr("-+ #0", text[i]) != nullptr)
            ++i;
        unsigned number = 0;
        if (i < text.size() && text[i] == '*') {
            kinds += '*';
            ++i;
        } else if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            if (!readNumber(number))
                return std::nullopt;
            if (i < text.size() && text[i] == '$')
                return std::nullopt;  // positional arguments
        }
        if (i < text.size() && text[i] == '.') {
            ++i;
            if (i < text.size() && text[i] == '*') {
                kinds += '*';
                ++i;
            } else if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                if (!readNumber(number))
                    return std::nullopt;
            }
        }
        // Length modifiers: fmt keeps the argument's own type, so they change no kind.
        if (i < text.size() && (text[i] == 'h' || text[i] == 'l')) {
            // "hh" and "ll" are the doubled forms; "hl" is not one and is refused below, where "l"
            // is no conversion.
            char modifier = text[i++];
            if (i < text.size() && text[i] == modifier)
                ++i;
        } else if (i < text.size() && std::strchr("Ljzt", text[i]) != nullptr) {
            ++i;
        }
        if (i >= text.size())
            return std::nullopt;
        char conversion = text[i++];
        switch (conversion) {
            case 'd':
            case 'i':
                kinds += 'i';
                break;
            case 'o':
            case 'u':
            case 'x':
            case 'X':
                kinds += 'u';
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                kinds += 'f';
                break;
            case 'c':
                kinds += 'c';
                break;
            case 's':
                kinds += 's';
                break;
            default:
                return std::nullopt;  // %n, %p and anything unknown
        }
    }
    return kinds;
}

bool IsEntryAcceptable(const std::string& key, const std::string& text) {
    return !key.empty() && !text.empty() && key.size() <= kLanguageTextMax && text.size() <= kLanguageTextMax;
}

// Formats `format` with the arguments through fmt's type-checked printf. std::nullopt when the
// format and the arguments do not fit together.
std::optional<std::string> FormatText(const std::string& format, std::span<const CTranslationArg> args) {
    using Kind = CTranslationArg::Kind;
    // fmt throws when a conversion and its argument do not fit or an argument is missing. The
    // caller then tries its next text, so a bad format costs one text and does not end the call.
    try {
        fmt::dynamic_format_arg_store<fmt::printf_context> store;
        store.reserve(args.size(), 0);
        for (const CTranslationArg& arg : args) {
            switch (arg.GetKind()) {
                case Kind::Int:
                    // Narrowed to the width the caller passed: fmt prints by the argument's type,
                    // so -1 under %x gives 8 digits as an int but 16 as a long long.
                    store.push_back(static_cast<int>(arg.GetInt()));
                    break;
                case Kind::UInt:
                    store.push_back(static_cast<unsigned>(arg.GetUInt()));
                    break;
                case Kind::LongLong:
                    store.push_back(arg.GetInt());
                    break;
                case Kind::ULongLong:
                    store.push_back(arg.GetUInt());
                    break;
                case Kind::Char:
                    store.push_back(static_cast<char>(arg.GetInt()));
                    break;
                case Kind::Double:
                    store.push_back(arg.GetDouble());
                    break;
                case Kind::Text:
                    store.push_back(fmt::string_view(arg.GetText().data(), arg.GetText().size()));
                    break;
            }
        }
        return fmt::vsprintf(fmt::string_view(format), store);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// ---- Language files -----------------------------------------------------------------------------

// Largest language file read: far above any real one (3000 entries of 2 x 1027 bytes at most).
constexpr size_t kLanguageFileMax = 16u << 20;

// Reads at most `limit` bytes from the start of a regular file; `more` tells whether the file
// goes on past them. std::nullopt when it cannot be opened or read.
std::optional<std::string> ReadFilePrefix(const std::filesystem::path& path, size_t limit,
                                          bool* more = nullptr) {
    // O_NONBLOCK keeps open() from waiting for a writer when the name belongs to a pipe; the
    // regular-file test then refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    char block[65536];
    bool failed = false;
    // Reads on until there is more than limit, not just limit: one byte beyond is what shows that
    // the file goes on. A file of exactly limit bytes ends with more set to false. Up to one block
    // above limit is held for a moment.
    while (bytes.size() <= limit) {
        ssize_t got = ::read(fd, block, sizeof(block));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed = true;
        if (got <= 0)
            break;
        bytes.append(block, static_cast<size_t>(got));
    }
    ::close(fd);
    if (failed)
        return std::nullopt;
    if (more)
        *more = bytes.size() > limit;
    if (bytes.size() > limit)
        bytes.resize(limit);
    return bytes;
}

// The file name part of a path written with either separator.
std::string FileNamePart(const std::string& path) {
    // Both separators count, because a language's path can come from a peer: "Languages\de.lang"
    // gives "de.lang".
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// ---- Password -----------------------------------------------------------------------------------

constexpr std::string_view kPasswordPrefix = "$pbkdf2-sha256$";
// Used for newly protected passwords. A stored form carries its own count, so changing this value
// leaves older forms usable while their count lies within the two bounds below.
constexpr unsigned kPasswordIterations = 600000;
constexpr unsigned kPasswordIterationsMin = 1000;
constexpr unsigned kPasswordIterationsMax = 10000000;
constexpr size_t kPasswordSaltBytes = 16;
// ParseProtected() accepts exactly this length, so another value would make the forms stored so
// far unreadable.
constexpr size_t kPasswordHashBytes = 32;

std::string ToHex(const BYTE* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Takes two digits per byte, in either case. from_chars must use up both: "4g" stops after one and
// is refused. On failure bytes may hold the part already read. An empty text succeeds with no
// bytes, so callers check the length.
bool FromHex(std::string_view text, std::vector<BYTE>& bytes) {
    if (text.size() % 2 != 0)
        return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        if (ec != std::errc() || end != text.data() + i + 2)
            return false;
        bytes.push_back(static_cast<BYTE>(value));
    }
    return true;
}

struct CProtectedPassword {
    unsigned iterations = 0;
    std::vector<BYTE> salt;
    std::vector<BYTE> hash;
};

// Takes the form apart as prefix, decimal count, "$", salt in hex, "$", hash in hex. A further "$"
// ends up in the hash part and fails as a hex digit. A part out of its range gives nullopt, so
// whoever gets a result can use it without testing the ranges again.
std::optional<CProtectedPassword> ParseProtected(std::string_view text) {
    if (text.substr(0, kPasswordPrefix.size()) != kPasswordPrefix)
        return std::nullopt;
    text.remove_prefix(kPasswordPrefix.size());
    size_t first = text.find('$');
    if (first == std::string_view::npos)
        return std::nullopt;
    size_t second = text.find('$', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    CProtectedPassword result;
    std::string_view iterations = text.substr(0, first);
    auto [end, ec] =
        std::from_chars(iterations.data(), iterations.data() + iterations.size(), result.iterations);
    if (ec != std::errc() || end != iterations.data() + iterations.size() || iterations.empty() ||
        result.iterations < kPasswordIterationsMin || result.iterations > kPasswordIterationsMax)
        return std::nullopt;
    if (!FromHex(text.substr(first + 1, second - first - 1), result.salt) || result.salt.size() < 8 ||
        result.salt.size() > 64)
        return std::nullopt;
    if (!FromHex(text.substr(second + 1), result.hash) || result.hash.size() != kPasswordHashBytes)
        return std::nullopt;
    return result;
}

// The same text, salt and count give the same 32 bytes, which is how a typed password is compared.
// The zero before the typed text is a purpose byte that PBKDF2 does not use; the zero at the end
// sets no running time, so the iteration count alone decides.
std::vector<BYTE> DerivePassword(const std::string& typed, const std::vector<BYTE>& salt,
                                 unsigned iterations) {
    std::vector<BYTE> hash(kPasswordHashBytes);
    CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256> derive;
    derive.DeriveKey(hash.data(), hash.size(), 0, reinterpret_cast<const BYTE*>(typed.data()), typed.size(),
                     salt.data(), salt.size(), iterations, 0);
    return hash;
}

}  // namespace

// ---- Free functions -----------------------------------------------------------------------------

bool TranslationFormatMatches(std::string_view english, std::string_view text) {
    // "Lap %d of %d" and "%d von %s" give "ii" and "is" and do not match. Two texts without
    // conversions match as two empty lists; a text with an invalid conversion matches nothing, not
    // even itself.
    std::optional<std::string> expected = ArgumentKinds(english);
    std::optional<std::string> found = ArgumentKinds(text);
    return expected && found && *expected == *found;
}

// Writes tag, language id, counted name, entry count and then key and text of each entry, the
// order in which ReadLanguageFile() takes them. The whole file is built in memory first, so an
// over-long name or text returns false with the old file untouched.
bool WriteLanguageFile(const std::string& path, const CLanguageFile& file) {
    QRV_TRY {
        std::string bytes;
        platform::AppendLittleEndian(bytes, file.fileTag);
        platform::AppendLittleEndian(bytes, file.languageId);
        if (file.name.size() > kLanguageTextMax)
            return false;
        platform::AppendCounted(bytes, file.name);
        platform::AppendLittleEndian(bytes, static_cast<DWORD>(file.entries.size()));
        for (const auto& [key, text] : file.entries) {
            if (key.size() > kLanguageTextMax || text.size() > kLanguageTextMax)
                return false;
            platform::AppendCounted(bytes, key);
            platform::AppendCounted(bytes, text);
        }
        return platform::ReplaceFileAtomically(path, bytes);
    }
    QRV_CATCH("WriteLanguageFile()")
}

// A file that breaks off before the name is complete gives nullopt; one that breaks off later
// gives the entries read so far, with complete left false. Callers that need the whole file must
// look at complete.
std::optional<CLanguageFile> ReadLanguageFile(const std::string& path, bool* complete) {
    QRV_TRY {
        if (complete)
            *complete = false;
        bool tooLarge = false;
        std::optional<std::string> bytes = ReadFilePrefix(path, kLanguageFileMax, &tooLarge);
        if (!bytes || tooLarge)
            return std::nullopt;
        platform::SpanReader reader(*bytes);
        CLanguageFile file;
        if (!reader.Read(file.fileTag) || !reader.Read(file.languageId) ||
            !reader.ReadCounted(file.name, kLanguageTextMax))
            return std::nullopt;
        DWORD count = 0;
        if (!reader.Read(count))
            return file;
        for (DWORD i = 0; i < count; ++i) {
            // Nothing is reserved from count: a file that claims too many entries ends the loop
            // when its bytes run out.
            std::string key, text;
            if (!reader.ReadCounted(key, kLanguageTextMax) || !reader.ReadCounted(text, kLanguageTextMax))
                return file;
            file.entries.emplace_back(std::move(key), std::move(text));
        }
        if (complete)
            *complete = true;
        return file;
    }
    QRV_CATCH("ReadLanguageFile()")
}

// ---- CPackage -----------------------------------------------------------------------------------

CPackage::CPackage()
    : m_localEnglish(std::make_shared<const CTextMap>()),
      m_language(std::make_shared<const LanguageData>()) {}

CPackage::~CPackage() {
    // compare_exchange overwrites its first argument on failure, so it gets a copy of this. If
    // another package has been published meanwhile, the exchange fails and the translator stays
    // installed for that package.
    CPackage* self = this;
    if (g_programPackage.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel))
        SetFormatTranslator(nullptr);
}

void CPackage::SetProgramPackage(CPackage* package) {
    g_programPackage.store(package, std::memory_order_release);
    SetFormatTranslator(package ? &TranslateForFormat : nullptr);
}

CPackage* CPackage::GetProgramPackage() {
    return g_programPackage.load(std::memory_order_acquire);
}

void CPackage::Initialize() {
    QRV_TRY {
        m_processId = static_cast<DWORD>(::getpid());
        m_programFolder = platform::ProgramFolder::Get().string();
        if (m_programFolder.empty() || m_programFolder.back() != '/')
            m_programFolder += '/';
        LoadLanguages();
    }
    QRV_CATCH("CPackage::Initialize()")
}

// ---- Local interface ----------------------------------------------------------------------------

int CPackage::FindLocalInterface() {
    // One byte less is passed than the array has, so a name cut off by gethostname() still ends in
    // the zero from the initializer.
    char host[256] = {};
    if (::gethostname(host, sizeof(host) - 1) == 0)
        m_hostName = host;

    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        ReportProblem("Failed calling getifaddrs: error " + std::to_string(errno));
        return 0;
    }
    const ifaddrs* chosen = nullptr;
    const ifaddrs* loopback = nullptr;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            (entry->ifa_flags & IFF_UP) == 0)
            continue;
        if (entry->ifa_flags & IFF_LOOPBACK) {
            if (loopback == nullptr)
                loopback = entry;
            continue;
        }
        // The first match in the system's order wins; an interface that is up but has no multicast
        // is passed over.
        if (entry->ifa_flags & IFF_MULTICAST) {
            chosen = entry;
            break;
        }
    }
    if (chosen == nullptr && m_loopbackAllowed)
        chosen = loopback;
    if (chosen == nullptr) {
        ::freeifaddrs(list);
        return 0;
    }

    DWORD address = reinterpret_cast<const sockaddr_in*>(chosen->ifa_addr)->sin_addr.s_addr;
    DWORD netmask = chosen->ifa_netmask
                        ? reinterpret_cast<const sockaddr_in*>(chosen->ifa_netmask)->sin_addr.s_addr
                        : 0xFFFFFFFFu;
    // Sets the host bits to ones: with a 24-bit netmask the last octet becomes 255. This is the
    // fallback when the system names no broadcast address.
    DWORD broadcast = address | ~netmask;
    // The flag must be tested first: ifa_broadaddr shares its storage with the peer address of a
    // point-to-point link.
    if ((chosen->ifa_flags & IFF_BROADCAST) && chosen->ifa_broadaddr != nullptr &&
        chosen->ifa_broadaddr->sa_family == AF_INET)
        broadcast = reinterpret_cast<const sockaddr_in*>(chosen->ifa_broadaddr)->sin_addr.s_addr;
    // Translated into the package's own bits, so that m_interfaceFlags does not depend on the
    // system's numbering of the IFF_ flags.
    DWORD flags = 0;
    if (chosen->ifa_flags & IFF_UP)
        flags |= kInterfaceUp;
    if (chosen->ifa_flags & IFF_BROADCAST)
        flags |= kInterfaceBroadcast;
    if (chosen->ifa_flags & IFF_LOOPBACK)
        flags |= kInterfaceLoopback;
    if (chosen->ifa_flags & IFF_POINTOPOINT)
        flags |= kInterfacePointToPoint;
    if (chosen->ifa_flags & IFF_MULTICAST)
        flags |= kInterfaceMulticast;
    ::freeifaddrs(list);

    m_localAddress = address;
    m_netmask = netmask;
    m_broadcastAddress = broadcast;
    m_interfaceFlags = flags;
    return 1;
}

// The exclusive or leaves the bits in which the two addresses differ, and the mask drops those of
// the host part; zero means the same network. The argument is expected in network byte order, like
// m_localAddress.
bool CPackage::IsInLocalNetwork(DWORD address) const {
    return ((ntohl(address) ^ ntohl(m_localAddress)) & ntohl(m_netmask)) == 0;
}

// ---- Password -----------------------------------------------------------------------------------

std::string CPackage::ProtectPassword(const std::string& typed) {
    // A fresh random salt makes the result differ from call to call for the same password, so two
    // stored forms cannot be compared as texts; CheckServerPassword() derives again with the
    // stored salt instead.
    QRV_TRY {
        std::vector<BYTE> salt(kPasswordSaltBytes);
        CryptoPP::AutoSeededRandomPool random;
        random.GenerateBlock(salt.data(), salt.size());
        std::vector<BYTE> hash = DerivePassword(typed, salt, kPasswordIterations);
        return std::string(kPasswordPrefix) + std::to_string(kPasswordIterations) + "$" +
               ToHex(salt.data(), salt.size()) + "$" + ToHex(hash.data(), hash.size());
    }
    QRV_CATCH("CPackage::ProtectPassword()")
}

bool CPackage::IsProtectedPassword(const std::string& text) {
    return ParseProtected(text).has_value();
}

std::string CPackage::GetServerPassword() const {
    platform::MutexLock lock(m_passwordMutex);
    return m_serverPassword;
}

// An empty text means no password, and a text already in the protected form is stored unchanged,
// so it is not derived twice. The slow derivation runs before the lock is taken; otherwise readers
// would wait for its 600000 iterations.
void CPackage::SetServerPassword(const std::string& text) {
    QRV_TRY {
        std::string stored = text.empty() || IsProtectedPassword(text) ? text : ProtectPassword(text);
        platform::MutexLock lock(m_passwordMutex);
        m_serverPassword = std::move(stored);
    }
    QRV_CATCH("CPackage::SetServerPassword()")
}

std::optional<CPasswordParts> CPackage::GetServerPasswordParts() const {
    QRV_TRY {
        std::optional<CProtectedPassword> form = ParseProtected(GetServerPassword());
        if (!form)
            return std::nullopt;
        CPasswordParts parts;
        parts.iterations = form->iterations;
        parts.salt = std::move(form->salt);
        parts.key = std::move(form->hash);
        return parts;
    }
    QRV_CATCH("CPackage::GetServerPasswordParts()")
}

// With the salt and count from GetServerPasswordParts(), the right password gives that method's
// key. Values outside the ranges of the stored form give an empty vector, which the caller must
// tell from a key.
std::vector<BYTE> CPackage::DerivePasswordKey(const std::string& typed, const std::vector<BYTE>& salt,
                                              unsigned iterations) {
    QRV_TRY {
        if (iterations < kPasswordIterationsMin || iterations > kPasswordIterationsMax || salt.size() < 8 ||
            salt.size() > 64)
            return {};
        return DerivePassword(typed, salt, iterations);
    }
    QRV_CATCH("CPackage::DerivePasswordKey()")
}

// Without a stored password any text is accepted. Otherwise both buffers have 32 bytes, one from
// DerivePassword() and one by the length test in ParseProtected(), so one size serves for the
// comparison. VerifyBufsEqual does not stop at the first difference, so its time does not tell how
// much matched.
bool CPackage::CheckServerPassword(const std::string& typed) const {
    QRV_TRY {
        std::string stored = GetServerPassword();
        if (stored.empty())
            return true;
        std::optional<CProtectedPassword> form = ParseProtected(stored);
        if (!form)
            return false;
        std::vector<BYTE> hash = DerivePassword(typed, form->salt, form->iterations);
        return CryptoPP::VerifyBufsEqual(hash.data(), form->hash.data(), hash.size());
    }
    QRV_CATCH("CPackage::CheckServerPassword()")
}

// ---- Languages ----------------------------------------------------------------------------------

std::shared_ptr<const CPackage::LanguageData> CPackage::GetLanguageData() const {
    // Held just for the copy of the pointer. The caller's copy keeps the snapshot alive even if a
    // new one is published while it is in use.
    platform::MutexLock lock(m_languageMutex);
    return m_language;
}

// Callers hold m_writeMutex from reading the old snapshot to the end of this call; without it, two
// changes made at once could lose one. Readers meet just the short m_languageMutex.
void CPackage::SetLanguageData(std::shared_ptr<const LanguageData> data) {
    std::shared_ptr<const LanguageData> old;
    {
        platform::MutexLock lock(m_languageMutex);
        old = std::move(m_language);
        m_language = std::move(data);
    }
    // After the texts: a reader that saw the new value finds them.
    m_languageGeneration.store(NextLanguageGeneration(), std::memory_order_release);
    // `old` is released here, outside the lock.
}

// One counter for the whole process, so two packages do not hand out the same value; the first is
// 1. Relaxed order is enough for uniqueness, and the release store in SetLanguageData() does the
// publishing.
unsigned long CPackage::NextLanguageGeneration() {
    static std::atomic<unsigned long> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

const std::string* CPackage::FindReferenceText(const CTextMap& reference, const std::string& key) const {
    auto found = reference.find(key);
    return found == reference.end() ? nullptr : &found->second;
}

CLanguage CPackage::AddLanguage(DWORD id, const std::string& name, const std::string& path, DWORD fileTag) {
    QRV_TRY {
        platform::MutexLock write(m_writeMutex);
        auto data = std::make_shared<LanguageData>(*GetLanguageData());
        CLanguage language{id, fileTag, name, path};
        data->languages.push_back(language);
        SetLanguageData(std::move(data));
        return language;
    }
    QRV_CATCH("CPackage::AddLanguage()")
}

// Reads the folder without a lock and takes m_writeMutex for the exchange at the end. The current
// language id and its translation are carried over, while English goes back to the built-in table,
// which undoes SubstituteEnglish().
void CPackage::LoadLanguages() {
    QRV_TRY {
        auto english = std::make_shared<CTextMap>();
        for (const CEnglishText& row : GetEnglishTexts())
            (*english)[row.key] = row.text;

        std::vector<CLanguage> languages;
        languages.push_back(CLanguage{kLanguageEnglish, 0, "English", ""});

        std::filesystem::path base =
            m_programFolder.empty() ? platform::ProgramFolder::Get() : std::filesystem::path(m_programFolder);
        std::vector<std::filesystem::path> files;
        if (std::optional<std::filesystem::path> folder = platform::ResolveBelow(base, "Languages")) {
            std::error_code ec;
            for (std::filesystem::directory_iterator it(*folder, ec), end; !ec && it != end;
                 it.increment(ec)) {
                if (it->path().extension() == ".lang")
                    files.push_back(it->path());
            }
        }
        // Directory order differs between file systems; name order makes "the first file found"
        // the same on every machine.
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& path : files) {
            // Only the header is needed here; the texts are read when the language is chosen.
            std::optional<std::string> head = ReadFilePrefix(path, 12 + kLanguageTextMax);
            if (!head || head->empty())
                continue;
            platform::SpanReader reader(*head);
            DWORD tag = 0, id = 0;
            std::string name;
            if (!reader.Read(tag) || !reader.Read(id) || !reader.ReadCounted(name, kLanguageTextMax))
                continue;
            // English is already first in the list, so a file that also claims its id is listed
            // but not found by FindLanguage().
            languages.push_back(CLanguage{id, tag, name, path.string()});
        }

        platform::MutexLock write(m_writeMutex);
        m_localEnglish = english;
        auto data = std::make_shared<LanguageData>();
        data->currentLanguageId = GetLanguageData()->currentLanguageId;
        data->languages = std::move(languages);
        data->english = english;
        data->translation = GetLanguageData()->translation;
        SetLanguageData(std::move(data));
    }
    QRV_CATCH("CPackage::LoadLanguages()")
}

std::optional<CLanguage> CPackage::FindLanguage(DWORD id) const {
    QRV_TRY {
        std::shared_ptr<const LanguageData> data = GetLanguageData();
        for (const CLanguage& language : data->languages)
            if (language.languageId == id)
                return language;
        return std::nullopt;
    }
    QRV_CATCH("CPackage::FindLanguage()")
}

std::vector<CLanguage> CPackage::GetLanguages() const {
    return GetLanguageData()->languages;
}

DWORD CPackage::GetCurrentLanguageId() const {
    return GetLanguageData()->currentLanguageId;
}

// Returns 0 when id is already current or not listed, else 1. It also returns 1 when the
// language's file is missing or unreadable: the id changes, the translation is empty and the
// English texts are shown.
int CPackage::SwitchLanguage(DWORD id) {
    QRV_TRY {
        platform::MutexLock write(m_writeMutex);
        std::shared_ptr<const LanguageData> current = GetLanguageData();
        if (id == current->currentLanguageId)
            return 0;
        std::optional<CLanguage> language = FindLanguage(id);
        if (!language)
            return 0;

        auto translation = std::make_shared<CTextMap>();
        std::string fileName = FileNamePart(language->path);
        std::optional<std::filesystem::path> path;
        if (!fileName.empty() && EndsWith(fileName, ".lang")) {
            // Just the file name of the listed path is used, and it is looked up below this
            // program's own folder, since a list taken over from a peer names paths of the peer's
            // machine.
            std::filesystem::path base = m_programFolder.empty() ? platform::ProgramFolder::Get()
                                                                 : std::filesystem::path(m_programFolder);
            path = platform::ResolveBelow(base, "Languages/" + fileName);
        }
        if (path) {
            if (std::optional<CLanguageFile> file = ReadLanguageFile(path->string())) {
                for (auto& [key, text] : file->entries) {
                    if (!IsEntryAcceptable(key, text))
                        continue;
                    // Compared with m_localEnglish and not with current->english, which a peer may
                    // have overlaid. A key unknown here is compared with an empty text, so its
                    // translation passes only without conversions.
                    const std::string* english = FindReferenceText(*m_localEnglish, key);
                    if (!TranslationFormatMatches(english ? *english : std::string(), text))
                        continue;
                    (*translation)[key] = text;
                }
            }
        }

        auto data = std::make_shared<LanguageData>(*current);
        data->translation = std::move(translation);
        data->currentLanguageId = id;
        SetLanguageData(std::move(data));
        return 1;
    }
    QRV_CATCH("CPackage::SwitchLanguage()")
}

// ReadLanguage() takes the fields in this order, so both must change together. Everything comes
// from one snapshot, so the counts fit the entries that follow even when another thread switches
// the language meanwhile.
void CPackage::WriteLanguage(CKXBuffer& message) const {
    QRV_TRY {
        std::shared_ptr<const LanguageData> data = GetLanguageData();
        message << data->currentLanguageId;
        message << static_cast<int>(data->languages.size());
        for (const CLanguage& language : data->languages)
            message << language.fileTag << language.languageId << language.name << language.path;
        message << static_cast<int>(data->english->size());
        for (const auto& [key, text] : *data->english)
            message << key << text;
        message << static_cast<int>(data->translation->size());
        for (const auto& [key, text] : *data->translation)
            message << key << text;
    }
    QRV_CATCH("CPackage::WriteLanguage()")
}

void CPackage::ReadLanguage(CKXBuffer& message) {
    QRV_TRY {
        platform::MutexLock write(m_writeMutex);
        // Everything is read before anything is replaced: a short block changes nothing.
        auto data = std::make_shared<LanguageData>();
        int count = 0;
        message >> data->currentLanguageId >> count;
        if (count < 0)
            throw std::length_error("negative language count");
        for (int i = 0; i < count; ++i) {
            // An over-long entry is still read in full before it is dropped, so the next one
            // starts at the right place.
            CLanguage language;
            message >> language.fileTag >> language.languageId >> language.name >> language.path;
            if (language.name.size() <= kLanguageTextMax && language.path.size() <= kLanguageTextMax)
                data->languages.push_back(std::move(language));
        }

        // A peer's texts are checked against this program's own English: callers pass the
        // arguments that this program's texts take, whatever the peer's texts say.
        const CTextMap& reference = *m_localEnglish;
        auto readTexts = [&](CTextMap& map) {
            int entries = 0;
            message >> entries;
            if (entries < 0)
                throw std::length_error("negative text count");
            std::string key, text;
            for (int i = 0; i < entries; ++i) {
                message >> key >> text;
                if (!IsEntryAcceptable(key, text))
                    continue;
                const std::string* english = FindReferenceText(reference, key);
                if (!TranslationFormatMatches(english ? *english : std::string(), text))
                    continue;
                map[key] = text;
            }
        };
        // The peer's English overlays this program's own, so that a key the peer leaves out or
        // sends unusable still has its English text.
        auto english = std::make_shared<CTextMap>(reference);
        readTexts(*english);
        auto translation = std::make_shared<CTextMap>();
        readTexts(*translation);

        data->english = std::move(english);
        data->translation = std::move(translation);
        SetLanguageData(std::move(data));
    }
    QRV_CATCH("CPackage::ReadLanguage()")
}

// Tries the translation, then English, then the key itself; a text that does not format with these
// arguments is passed over just like a missing one. data holds the snapshot until the return, so
// found stays valid while another thread switches the language.
std::string CPackage::GetTranslationArgs(const char* key, std::span<const CTranslationArg> args) const {
    QRV_TRY {
        if (key == nullptr)
            return std::string();
        std::shared_ptr<const LanguageData> data = GetLanguageData();
        std::string name(key);
        if (auto found = data->translation->find(name);
            found != data->translation->end() && !found->second.empty()) {
            if (std::optional<std::string> text = FormatText(found->second, args))
                return *text;
        }
        if (auto found = data->english->find(name); found != data->english->end()) {
            if (std::optional<std::string> text = FormatText(found->second, args))
                return *text;
        }
        return name;
    }
    QRV_CATCH("CPackage::GetTranslationArgs()")
}

// Goes straight to the built-in table: neither a peer's English nor SubstituteEnglish() changes
// the result.
std::string CPackage::GetEnglishText(const char* key, std::span<const CTranslationArg> args) {
    QRV_TRY {
        if (key == nullptr)
            return std::string();
        if (const char* english = FindEnglishText(key)) {
            if (std::optional<std::string> text = FormatText(english, args))
                return *text;
        }
        return std::string(key);
    }
    QRV_CATCH("CPackage::GetEnglishText()")
}

// Gives target the text of source in this program's English. It starts from m_localEnglish, so a
// peer's overlay is dropped from the published English; a translation of target still wins in
// lookups.
void CPackage::SubstituteEnglish(const std::string& source, const std::string& target) {
    QRV_TRY {
        platform::MutexLock write(m_writeMutex);
        auto english = std::make_shared<CTextMap>(*m_localEnglish);
        std::string text = (*english)[source];
        (*english)[target] = text;
        m_localEnglish = english;
        auto data = std::make_shared<LanguageData>(*GetLanguageData());
        data->english = std::move(english);
        SetLanguageData(std::move(data));
    }
    QRV_CATCH("CPackage::SubstituteEnglish()")
}

// ---- Field lists --------------------------------------------------------------------------------

void CPackage::FieldAdd(const std::string& list, const std::string& value) {
    // Count and values share one map: after two adds to "Car", "Car" holds "2", and "Car0" and
    // "Car1" hold the values. The old count is the index of the new value.
    QRV_TRY {
        int count = FieldGetCount(list);
        m_fields[list + std::to_string(count)] = value;
        m_fields[list] = std::to_string(count + 1);
    }
    QRV_CATCH("CPackage::FieldAdd()")
}

// A list that is missing, or whose text does not begin with a positive number, counts as empty, so
// the next FieldAdd() starts at index 0.
int CPackage::FieldGetCount(const std::string& list) const {
    QRV_TRY {
        auto found = m_fields.find(list);
        if (found == m_fields.end())
            return 0;
        int count = 0;
        const std::string& text = found->second;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
        (void)end;
        return ec == std::errc() && count > 0 ? count : 0;
    }
    QRV_CATCH("CPackage::FieldGetCount()")
}

// key is the list name with the index, as in "Car1"; the bare list name gives its count as text. A
// missing key and a stored empty value look the same to the caller.
std::string CPackage::FieldGetValue(const std::string& key) const {
    auto found = m_fields.find(key);
    return found == m_fields.end() ? std::string() : found->second;
}
