// A loaded shared library (dlopen). Plug-ins are loaded with RTLD_NOW | RTLD_LOCAL, so a library
// whose symbols cannot all be bound fails at load time, and nothing it exports leaks into the
// symbol space of the host or of other plug-ins.
//
// Ownership: the object owns the handle and unloads the library on destruction (or Unload()).
// Pointers taken from a library are valid only while it stays loaded.
// Threads: one thread at a time per object.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;

    // Loads the library at `path`, which must be absolute: a bare name would make the dynamic
    // loader search its own path list. Unloads what was loaded before. False when it cannot be
    // loaded; GetError() then says why.
    bool Load(const std::filesystem::path& path);
    void Unload();
    bool IsLoaded() const { return m_handle != nullptr; }

    // The address of the exported symbol `name`, or null when the library does not export it.
    void* FindSymbol(const char* name) const;

    // Casts FindSymbol's result to a function pointer type.
    template <class Function>
    Function FindFunction(const char* name) const {
        return reinterpret_cast<Function>(FindSymbol(name));
    }

    const std::string& GetError() const { return m_error; }

private:
    void* m_handle = nullptr;
    std::string m_error;
};

}  // namespace platform
