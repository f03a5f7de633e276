// Clang's thread-safety annotations: they let `make tsa` (a Clang build with -Wthread-safety)
// check at compile time that every member marked GUARDED_BY(m) is touched only with m held. Other
// compilers see nothing.
//
// Habit: put the guarded members right after their mutex, each with GUARDED_BY(mutex); a
// function that must be called with a mutex held says REQUIRES(mutex), one that takes it itself
// and must not be called with it held says EXCLUDES(mutex). Use platform::Mutex and
// platform::MutexLock (platform/Mutex.h): std::mutex and std::lock_guard carry no annotations.
// NO_THREAD_SAFETY_ANALYSIS is for the rare function whose locking the analysis cannot follow;
// say why beside it.
#pragma once

#if defined(__clang__)
#define TARVEX_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TARVEX_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) TARVEX_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY TARVEX_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) TARVEX_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) TARVEX_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) TARVEX_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) TARVEX_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) TARVEX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) TARVEX_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TARVEX_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) TARVEX_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) TARVEX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define RETURN_CAPABILITY(x) TARVEX_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS TARVEX_THREAD_ANNOTATION(no_thread_safety_analysis)
