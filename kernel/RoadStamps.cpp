#include "kernel/RoadStamps.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace roadstamps {

namespace {

// A stamp is kept in memory on the road and written to the file by a thread of its own: a write
// per stamp would put a system call on the road it measures, six times for every passing. The
// stamps live in pages of their own, zero until a stamp is taken and given back once written,
// so that they do not count in the process's memory that the benchmark measures beside them.
struct SStamp {
    bool ready;  // through std::atomic_ref only
    int stage;
    uint32_t number;
    long long at;
};

class CStampLog {
public:
    CStampLog(int fd, SStamp* stamps) : m_fd(fd), m_stamps(stamps) {
        std::thread([this] { WriteOut(); }).detach();
    }

    void Stamp(Stage stage, uint32_t number) {
        const int index = m_claimed.fetch_add(1, std::memory_order_relaxed);
        if (index >= kMaxStamps)
            return;
        SStamp& stamp = m_stamps[static_cast<size_t>(index)];
        stamp.at = static_cast<long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        stamp.stage = static_cast<int>(stage);
        stamp.number = number;
        std::atomic_ref<bool>(stamp.ready).store(true, std::memory_order_release);
    }

    static constexpr size_t kBytes = sizeof(SStamp) * kMaxStamps;

private:
    // Every few milliseconds the stamps ready since the last turn, in the order they were taken:
    // a stamp claimed and not yet filled holds back the ones behind it until the next turn.
    [[noreturn]] void WriteOut() {
        int next = 0;
        std::string lines;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            lines.clear();
            while (next < kMaxStamps && std::atomic_ref<bool>(m_stamps[static_cast<size_t>(next)].ready)
                                            .load(std::memory_order_acquire)) {
                const SStamp& stamp = m_stamps[static_cast<size_t>(next)];
                char line[64];
                const int length =
                    std::snprintf(line, sizeof line, "%d %u %lld\n", stamp.stage, stamp.number, stamp.at);
                if (length > 0)
                    lines.append(line, static_cast<size_t>(length));
                ++next;
            }
            for (size_t done = 0; done < lines.size();) {
                const ssize_t written = ::write(m_fd, lines.data() + done, lines.size() - done);
                if (written <= 0)
                    break;
                done += static_cast<size_t>(written);
            }
            // The whole pages below the next stamp are written: back to the system (a page given
            // back reads as zeros, so a stamp never taken stays not ready).
            const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
            const size_t written = (static_cast<size_t>(next) * sizeof(SStamp)) / page * page;
            if (written > m_givenBack) {
                ::madvise(reinterpret_cast<char*>(m_stamps) + m_givenBack, written - m_givenBack,
                          MADV_DONTNEED);
                m_givenBack = written;
            }
        }
    }

    const int m_fd;
    SStamp* const m_stamps;
    std::atomic<int> m_claimed{0};
    size_t m_givenBack = 0;  // the writing thread's
};

CStampLog* OpenStampLog() {
    const char* path = std::getenv("TARVEX_ROAD_STAMPS");
    if (path == nullptr || *path == '\0')
        return nullptr;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    void* stamps = ::mmap(nullptr, CStampLog::kBytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (stamps == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    // Kept to the process's end: the writing thread never stops.
    return new CStampLog(fd, static_cast<SStamp*>(stamps));
}

CStampLog* StampLog() {
    static CStampLog* const log = OpenStampLog();
    return log;
}

}  // namespace

bool Enabled() {
    static const bool enabled = StampLog() != nullptr;
    return enabled;
}

void StampSlow(Stage stage, uint32_t number) {
    StampLog()->Stamp(stage, number);
}

}  // namespace roadstamps
