/*
 * Keeps one dlopen handle that moves between objects and is closed exactly once, with the text of
 * the last load error beside it.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

SharedLibrary::~SharedLibrary() {
    Unload();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_error(std::move(other.m_error)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        // The library held so far is closed before the other handle replaces it, or it would stay
        // loaded.
        Unload();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_error = std::move(other.m_error);
    }
    return *this;
}

// The old library goes first, so a failed load leaves nothing loaded.
bool SharedLibrary::Load(const std::filesystem::path& path) {
    Unload();
    m_error.clear();
    if (!path.is_absolute()) {
        m_error = "not an absolute path: " + path.string();
        return false;
    }
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        // dlerror clears its message when read, so it is called once and copied.
        const char* error = ::dlerror();
        m_error = error ? error : "dlopen failed";
        return false;
    }
    return true;
}

void SharedLibrary::Unload() {
    if (m_handle != nullptr) {
        ::dlclose(m_handle);
        m_handle = nullptr;
    }
}

void* SharedLibrary::FindSymbol(const char* name) const {
    if (m_handle == nullptr)
        return nullptr;
    return ::dlsym(m_handle, name);
}

}  // namespace platform
