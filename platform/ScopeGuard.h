// Runs a cleanup when the scope ends, on every path out (return or exception), unless the
// success path calls Cancel first:
//
//     platform::ScopeGuard removeTemp([&] { ::unlink(temp.c_str()); });
//     ... write, sync, rename ...
//     removeTemp.Cancel();  // the temp file is the target now
//
// The cleanup must not throw. Neither copyable nor movable: it belongs to the scope that made it.
#pragma once

#include <type_traits>
#include <utility>

namespace platform {

template <class Cleanup>
class ScopeGuard {
public:
    explicit ScopeGuard(Cleanup cleanup) noexcept(std::is_nothrow_move_constructible_v<Cleanup>)
        : m_cleanup(std::move(cleanup)) {}
    ~ScopeGuard() {
        if (m_active)
            m_cleanup();
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;
    ScopeGuard(ScopeGuard&&) = delete;
    ScopeGuard& operator=(ScopeGuard&&) = delete;

    // The work succeeded: the cleanup will not run.
    void Cancel() noexcept { m_active = false; }
    bool IsActive() const noexcept { return m_active; }

private:
    Cleanup m_cleanup;
    bool m_active = true;
};

template <class Cleanup>
ScopeGuard(Cleanup) -> ScopeGuard<Cleanup>;

}  // namespace platform
