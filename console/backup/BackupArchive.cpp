/*
 * Packs files into one compressed backup, unpacks backups in the present and the older layout, and
 * decides which paths may be backed up or restored. To write, AppendEntry is called per file to
 * build a payload, which WriteArchive then compresses behind a header. ReadArchive and
 * ReadOldBackup go the other way and share the inflating and entry reading helpers, differing in
 * how they learn the size limit and the file count. The path functions work on text alone, ignore
 * case and expect backslash folders; RestoreTarget joins the user's choices with the folder
 * confinement. Apart from the file given to it, no state is kept between calls.
 */
#include "console/backup/BackupArchive.h"

#include <sys/statvfs.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "kernel/QRVException.h"
#include "platform/Coding.h"

namespace BackupArchive {

namespace {

// Four DWORDs: version at 0, payload length at 4, file count at 8 and compressed length at 12. The
// gzip stream starts right behind them, at 16.
constexpr std::size_t kHeaderSize = 16;
// Window bits 15 plus 16: the gzip wrapper only.
constexpr int kGzipWindowBits = 31;
constexpr int kMemoryLevel = 8;
// Inflated bytes are taken in steps of this size, so that room grows with the data that is there.
constexpr std::size_t kInflateStep = 256 * 1024;

std::string Lower(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can be.
    for (char& ch : text)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

bool StartsWith(const std::string& text, const char* prefix) {
    // With position 0, rfind can match only at the very start, so the rest of the text is not
    // searched.
    return text.rfind(prefix, 0) == 0;
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Returns false whatever happens, so a caller can set the reason and leave in one statement. A
// null `error` means the caller does not want the reason.
bool Fail(std::string* error, const char* why) {
    if (error != nullptr)
        *error = why;
    return false;
}

// Inflates one whole gzip stream that must fill `source` exactly and give at most `limit` bytes.
// `exact`: the result must be `limit` bytes long.
bool InflateGzip(const BYTE* source, std::size_t length, std::size_t limit, bool exact,
                 std::vector<BYTE>& out, std::string* error) {
    out.clear();
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK)
        return Fail(error, "the decompression cannot start");
    // Declared only after inflateInit2 has succeeded, so inflateEnd runs once on each of the
    // return paths below and not for a stream that was never set up.
    struct End {
        z_stream* stream;
        ~End() { inflateEnd(stream); }
    } end{&stream};
    stream.next_in = const_cast<Bytef*>(source);
    stream.avail_in = static_cast<uInt>(length);
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        const std::size_t have = out.size();
        // Cannot underflow, as `out` never grows past `limit`. With a limit of 600 KiB the steps
        // are 256, 256 and 88 KiB, then room is 0 and the probe decides. A limit of 0 goes
        // straight to the probe, so an empty payload is read as well.
        const std::size_t room = std::min(kInflateStep, limit - have);
        if (room == 0) {
            // Full: one more byte would be too many, unless the stream ends here.
            BYTE probe = 0;
            stream.next_out = &probe;
            stream.avail_out = 1;
            result = inflate(&stream, Z_NO_FLUSH);
            // The output can be full before zlib has read the gzip trailer, so one more call is
            // needed to reach Z_STREAM_END and have the checksum tested. An avail_out of 0 means
            // that a byte too many came out.
            if (result != Z_STREAM_END || stream.avail_out == 0)
                return Fail(error, "the compressed contents are damaged or larger than the file says");
            break;
        }
        out.resize(have + room);
        stream.next_out = out.data() + have;
        stream.avail_out = static_cast<uInt>(room);
        result = inflate(&stream, Z_NO_FLUSH);
        // Cuts the vector back to the bytes really produced, since the next round takes out.size()
        // as its write position.
        out.resize(have + room - stream.avail_out);
        if (result == Z_STREAM_END)
            break;
        // A stream cut short still gives Z_OK while output comes, then Z_BUF_ERROR once no
        // progress is possible, which also keeps this loop from running forever.
        if (result != Z_OK)
            return Fail(error, result == Z_BUF_ERROR ? "the compressed contents end too early"
                                                     : "the compressed contents are damaged");
    }
    // inflate stops at the end of the first gzip member, so padding or a second member shows up
    // here as unread input.
    if (stream.avail_in != 0)
        return Fail(error, "bytes follow the compressed contents");
    if (exact && out.size() != limit)
        return Fail(error, "the contents are shorter than the file says");
    return true;
}

// Reads `count` pairs of counted text and counted bytes that fill `reader` exactly.
bool ReadEntries(platform::SpanReader& reader, std::size_t count, std::vector<Entry>& entries,
                 std::string* error) {
    // Each entry takes at least its two lengths.
    if (reader.GetBytesLeft() / 8 < count)
        return Fail(error, "the file count is larger than the contents hold");
    // The check above bounds the count before memory is reserved for it: 80 bytes left allow 10
    // entries at most, whatever the file claims.
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Entry entry;
        if (!reader.ReadCounted(entry.path))
            return Fail(error, "a file name runs past the contents");
        DWORD dataLength = 0;
        const BYTE* data = nullptr;
        if (!reader.Read(dataLength) || !reader.ReadBytes(dataLength, data))
            return Fail(error, "a file runs past the contents");
        // The entry takes its own copy, because the payload buffer is a local of the calling
        // function and is gone when that returns.
        entry.contents.assign(data, data + dataLength);
        entries.push_back(std::move(entry));
    }
    if (!reader.IsAtEnd())
        return Fail(error, "bytes follow the last file");
    return true;
}

// Keeps empty parts, which ConfineRestorePath relies on to refuse leading, doubled and trailing
// separators: "\points\a.log" gives "", "points" and "a.log". The parts are appended to what the
// vector already holds.
void SplitParts(const std::string& path, std::vector<std::string>& parts) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('\\', start);
        parts.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

// Expects a name already in lower case. The endings are looked for anywhere in the name, so
// "race.log.1" counts too.
bool HasBackupName(const std::string& lowerName) {
    return lowerName == "errorreport.txt" || Contains(lowerName, ".log") || Contains(lowerName, ".pmt") ||
           Contains(lowerName, ".data") || Contains(lowerName, ".xml");
}

bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

// Appends the path length, the path, the contents length and the contents, the order in which
// ReadEntries takes them back. The 8 stands for the two lengths: a 5 byte path with 10 bytes of
// contents adds 23 bytes. When the sum would pass kMaxPayload it returns false with the payload
// unchanged. The caller counts the entries itself and must hand WriteArchive exactly the number
// that were added, or ReadArchive refuses the file.
bool AppendEntry(std::vector<BYTE>& payload, const std::string& path, const std::vector<BYTE>& contents) {
    QRV_TRY {
        const std::size_t grown = payload.size() + 8 + path.size() + contents.size();
        if (grown > kMaxPayload)
            return false;
        platform::AppendLittleEndian(payload, static_cast<DWORD>(path.size()));
        payload.insert(payload.end(), path.begin(), path.end());
        platform::AppendLittleEndian(payload, static_cast<DWORD>(contents.size()));
        payload.insert(payload.end(), contents.begin(), contents.end());
        return true;
    }
    QRV_CATCH("AppendEntry()")
}

// Compresses behind a gap left for the header and fills the header last, because the compressed
// length is known only then. `fileCount` is stored as given, without being compared with the
// payload. When it returns false, `file` is empty.
bool WriteArchive(const std::vector<BYTE>& payload, DWORD fileCount, std::vector<BYTE>& file,
                  std::string* error) {
    QRV_TRY {
        file.clear();
        if (payload.size() > kMaxPayload)
            return Fail(error, "the backup is too large");
        z_stream stream{};
        if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            return Fail(error, "the compression cannot start");
        // Room for what deflate can need at worst, gzip wrapper included (a small or
        // incompressible payload does not fit into twice its size).
        const std::size_t room = deflateBound(&stream, static_cast<uLong>(payload.size())) + 32;
        file.resize(kHeaderSize + room);
        stream.next_in = const_cast<Bytef*>(payload.data());
        stream.avail_in = static_cast<uInt>(payload.size());
        stream.next_out = file.data() + kHeaderSize;
        stream.avail_out = static_cast<uInt>(room);
        const int result = deflate(&stream, Z_FINISH);
        const std::size_t compressed = room - stream.avail_out;
        deflateEnd(&stream);
        if (result != Z_STREAM_END) {
            // The buffer has already been grown to its worst-case size, so it is emptied rather
            // than handed back half filled.
            file.clear();
            return Fail(error, "the backup cannot be compressed");
        }
        file.resize(kHeaderSize + compressed);
        platform::StoreDword(file.data(), kVersion);
        platform::StoreDword(file.data() + 4, static_cast<DWORD>(payload.size()));
        platform::StoreDword(file.data() + 8, fileCount);
        platform::StoreDword(file.data() + 12, static_cast<DWORD>(compressed));
        return true;
    }
    QRV_CATCH("WriteArchive()")
}

// Checks from cheap to costly: version, lengths, then inflating, then the entries. The version is
// read on its own so that a newer file is reported as incompatible even if its header differs;
// older versions pass. The claimed payload length is held against kMaxPayload and the compressed
// size before anything is inflated, and must then be met exactly. Entries are gathered in a local
// vector and moved out at the end, so a false return leaves `entries` empty.
bool ReadArchive(const std::vector<BYTE>& file, std::vector<Entry>& entries, std::string* error) {
    QRV_TRY {
        entries.clear();
        platform::SpanReader reader(file);
        DWORD version = 0, payloadLength = 0, fileCount = 0, compressedLength = 0;
        if (!reader.Read(version))
            return Fail(error, "the file is too short");
        if (version > kVersion)
            return Fail(error, "Incompatible file");
        if (!reader.Read(payloadLength) || !reader.Read(fileCount) || !reader.Read(compressedLength))
            return Fail(error, "the file is too short");
        if (reader.GetBytesLeft() < compressedLength)
            return Fail(error, "the file is shorter than its compressed contents");
        if (reader.GetBytesLeft() != compressedLength)
            return Fail(error, "bytes follow the compressed contents");
        if (payloadLength > kMaxPayload ||
            static_cast<std::uint64_t>(payloadLength) >
                static_cast<std::uint64_t>(compressedLength) * kMaxInflateRatio)
            return Fail(error, "the contents length is impossible");
        std::vector<BYTE> payload;
        if (!InflateGzip(file.data() + kHeaderSize, compressedLength, payloadLength, true, payload, error))
            return false;
        platform::SpanReader entriesReader(payload);
        std::vector<Entry> read;
        if (!ReadEntries(entriesReader, fileCount, read, error))
            return false;
        entries = std::move(read);
        return true;
    }
    QRV_CATCH("ReadArchive()")
}

// The older layout has no header: the whole file is one gzip stream. With no recorded length, the
// limit is the file size times kOldBackupRatio, capped at kMaxPayload, and shorter contents are
// fine. The first DWORD is only stepped over; the signed count after it is tested for being
// negative before the conversion to size_t, which would turn -1 into a huge number.
bool ReadOldBackup(const std::vector<BYTE>& file, std::vector<Entry>& entries, std::string* error) {
    QRV_TRY {
        entries.clear();
        const std::uint64_t limit =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(file.size()) * kOldBackupRatio, kMaxPayload);
        std::vector<BYTE> contents;
        if (!InflateGzip(file.data(), file.size(), static_cast<std::size_t>(limit), false, contents, error))
            return false;
        platform::SpanReader reader(contents);
        DWORD first = 0;
        std::int32_t count = 0;
        if (!reader.Read(first) || !reader.Read(count))
            return Fail(error, "the contents are too short");
        if (count < 0)
            return Fail(error, "the file count is negative");
        std::vector<Entry> read;
        if (!ReadEntries(reader, static_cast<std::size_t>(count), read, error))
            return false;
        entries = std::move(read);
        return true;
    }
    QRV_CATCH("ReadOldBackup()")
}

// Both the folder and the name must fit, except that "errorreport.txt" is taken from any folder.
// Folders are compared by their beginning, so subfolders count: "Points\Cup" with "a.pmt" gives
// true, "Data\Other" with "a.data" gives false.
bool BackupFile(const std::string& directory, const std::string& name) {
    QRV_TRY {
        const std::string folder = Lower(directory);
        const std::string file = Lower(name);
        const bool inBackupFolder = file == "errorreport.txt" || StartsWith(folder, "points") ||
                                    StartsWith(folder, "documents") ||
                                    StartsWith(folder, "data\\restorebackup") || StartsWith(folder, "log");
        return inBackupFolder && HasBackupName(file);
    }
    QRV_CATCH("BackupFile()")
}

// Returns 1 if the ticked boxes ask for this path, else 0. The words are searched anywhere in the
// path, and "points" needs no box. This is only the user's choice; whether the path is acceptable
// is left to ConfineRestorePath.
int OverWriteFile(const std::string& path, const RestoreBoxes& boxes) {
    QRV_TRY {
        const std::string lower = Lower(path);
        if ((boxes.events || boxes.firstGeneration) && Contains(lower, "data\\restorebackup"))
            return 1;
        if (Contains(lower, "points"))
            return 1;
        if (boxes.printouts && Contains(lower, "documents"))
            return 1;
        if (boxes.championships && Contains(lower, "championship"))
            return 1;
        return 0;
    }
    QRV_CATCH("OverWriteFile()")
}

// Returns the path with backslashes and its case kept, or nothing unless it lies below points,
// documents or data\restorebackup and has a backup name. Slashes are turned before splitting, so
// ".." is found behind either separator. "Points/Cup/a.pmt" becomes "Points\Cup\a.pmt";
// "points\..\a.log" and a bare "points" are refused.
std::optional<std::string> ConfineRestorePath(const std::string& path) {
    QRV_TRY {
        if (path.empty() || path.size() > kMaxPath || path.find('\0') != std::string::npos ||
            path.find(':') != std::string::npos)
            return std::nullopt;
        std::string text = path;
        std::replace(text.begin(), text.end(), '/', '\\');
        std::vector<std::string> parts;
        SplitParts(text, parts);
        for (const std::string& part : parts)
            if (part.empty() || part == "." || part == "..")
                return std::nullopt;  // an absolute path begins with an empty part
        const std::string first = Lower(parts[0]);
        std::size_t prefix = 0;
        if (first == "points" || first == "documents")
            prefix = 1;
        else if (parts.size() > 2 && first == "data" && Lower(parts[1]) == "restorebackup")
            prefix = 2;
        if (prefix == 0 || parts.size() <= prefix || !HasBackupName(Lower(parts.back())))
            return std::nullopt;
        return text;
    }
    QRV_CATCH("ConfineRestorePath()")
}

// Wants a path that ConfineRestorePath has returned, since only backslashes are recognised here.
bool IsInWorkFolder(const std::string& confinedPath) {
    QRV_TRY {
        return StartsWith(Lower(confinedPath), "data\\restorebackup\\");
    }
    QRV_CATCH("IsInWorkFolder()")
}

// Applies the boxes first and the confinement second. The further work folder test matters because
// OverWriteFile accepts "points" without a box: "data\restorebackup\points.data" passes there with
// nothing ticked and is held back here.
std::optional<std::string> RestoreTarget(const std::string& path, const RestoreBoxes& boxes) {
    QRV_TRY {
        if (OverWriteFile(path, boxes) == 0)
            return std::nullopt;
        std::optional<std::string> confined = ConfineRestorePath(path);
        // The server restores whatever data files the work folder holds: the championships alone
        // when only their box is ticked.
        if (!confined || (IsInWorkFolder(*confined) && !boxes.events && !boxes.firstGeneration &&
                          !(boxes.championships && Contains(Lower(*confined), "championship"))))
            return std::nullopt;
        return confined;
    }
    QRV_CATCH("RestoreTarget()")
}

// Takes a bare file name that really ends in ".data", with something before it: "a.data" has 6
// characters and passes, ".data" has 5 and does not. The joined path still goes through
// ConfineRestorePath, so kWorkFolder must be a folder which that function accepts.
std::optional<std::string> WorkFolderTarget(const std::string& name) {
    QRV_TRY {
        if (!IsPlainName(name))
            return std::nullopt;
        const std::string lower = Lower(name);
        if (lower.size() <= 5 || lower.compare(lower.size() - 5, 5, ".data") != 0)
            return std::nullopt;
        return ConfineRestorePath(std::string(kWorkFolder) + "\\" + name);
    }
    QRV_CATCH("WorkFolderTarget()")
}

// The seconds must already be shifted to local time; gmtime_r then splits them without applying a
// time zone again. The value 0 gives "Backup Thu 01 Jan 1970".
std::string DefaultBackupName(std::int64_t localSeconds) {
    QRV_TRY {
        static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const std::time_t seconds = static_cast<std::time_t>(localSeconds);
        std::tm parts{};
        gmtime_r(&seconds, &parts);
        char text[128];
        std::snprintf(text, sizeof text, "Backup %s %02d %s %04d",
                      kDays[static_cast<std::size_t>(parts.tm_wday)], parts.tm_mday,
                      kMonths[static_cast<std::size_t>(parts.tm_mon)], parts.tm_year + 1900);
        return text;
    }
    QRV_CATCH("DefaultBackupName()")
}

// `extension` comes without its dot and in any case, while ".kvz" in the path is matched in lower
// case and at any place. "a" with an empty extension becomes "a.kvz"; "a.kvz.old" stays as it is.
std::string WithBackupExtension(const std::string& path, const std::string& extension) {
    QRV_TRY {
        if (Lower(extension) == "kvz" || Contains(path, ".kvz"))
            return path;
        return path + ".kvz";
    }
    QRV_CATCH("WithBackupExtension()")
}

// Both results are in bytes: `available` is what an ordinary user may still fill, `free` also
// counts blocks reserved for the superuser. The block counts are widened to 64 bits before
// multiplying; 1000 blocks of 4096 give 4096000. If statvfs fails, as for a folder that does not
// exist, nothing is returned.
std::optional<DiskSpace> GetDiskSpace(const std::string& folder) {
    QRV_TRY {
        struct statvfs info {};
        if (::statvfs(folder.c_str(), &info) != 0)
            return std::nullopt;
        DiskSpace space;
        space.available = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
        space.free = static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize;
        return space;
    }
    QRV_CATCH("GetDiskSpace()")
}

}  // namespace BackupArchive
