#include "kernel/RoadStamps.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace roadstamps {

namespace {

int OpenStampFile() {
    const char* path = std::getenv("TARVEX_ROAD_STAMPS");
    if (path == nullptr || *path == '\0')
        return -1;
    return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

int StampFile() {
    static const int fd = OpenStampFile();
    return fd;
}

std::atomic<int> g_written{0};

}  // namespace

bool Enabled() {
    static const bool enabled = StampFile() >= 0;
    return enabled;
}

void StampSlow(Stage stage, uint32_t number) {
    if (g_written.fetch_add(1, std::memory_order_relaxed) >= kMaxStamps)
        return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%d %u %lld\n", static_cast<int>(stage), number,
                                     static_cast<long long>(now));
    // One write per line: lines of different threads never mix (O_APPEND).
    if (length > 0) {
        [[maybe_unused]] const ssize_t written = ::write(StampFile(), line, static_cast<size_t>(length));
    }
}

}  // namespace roadstamps
