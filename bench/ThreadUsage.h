// What the calling thread had of the processor over a stretch of a benchmark: its processor time
// and the times it was taken off the processor. On a shared machine a rate in wall time falls with
// the share the thread got; these tell that from the program's own work.
#pragma once

#include <sys/resource.h>
#include <time.h>

struct ThreadUsage {
    double cpuSeconds = 0;
    long switches = 0;  // voluntary and involuntary

    static ThreadUsage Now() {
        ThreadUsage now;
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        now.cpuSeconds = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9;
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        now.switches = usage.ru_nvcsw + usage.ru_nivcsw;
        return now;
    }
    ThreadUsage Since(const ThreadUsage& before) const {
        return {cpuSeconds - before.cpuSeconds, switches - before.switches};
    }
};
