// The program context: what any part of a program needs to know about the program it runs in,
// in one place: the program's package (product data, the translation of language keys) and the
// program folder, where every relative path of the system starts ("Config/Server.ini",
// "Languages", "Log", "Data").
//
// Set-up, once at start and before other threads run:
//   platform::ProgramFolder::Initialise(argc, argv);   // --home DIR, TARVEX_HOME, else beside
//   CPackage::SetProgramPackage(package.get());        //   the executable
//   package->Initialize();                              // takes the folder over
// and CPackage::SetProgramPackage(nullptr) at the end, after the other threads.
//
// Plug-ins: a plug-in links a copy of the core library of its own, so it has a program context of
// its own, empty until the host hands over its package. The plug-in's SetPackage export passes
// the host's package on to CPackage::SetProgramPackage; from then on everything in the plug-in
// translates with the host's language and finds its files in the host's program folder:
//     extern "C" void SetPackage(CPackage* package) { CPackage::SetProgramPackage(package); }
//
// Threads: the getters run on any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/Package.h"

class CProgramContext {
public:
    CProgramContext() = delete;

    // The program's package, or null before it is set (or in a plug-in before SetPackage).
    static CPackage* GetPackage() { return CPackage::GetProgramPackage(); }

    // The program folder: the package's once it is initialised, else the one the program
    // chose at start (platform::ProgramFolder).
    static std::filesystem::path GetProgramFolder();
    // The same as text ending in '/', for paths that are put together as text.
    static std::string GetProgramFolderText();
    // `relative` (a path of the system, with either separator) below the program folder; see
    // platform::ResolveBelow for what is refused.
    static std::optional<std::filesystem::path> Resolve(std::string_view relative);

    // The text of `key` in the program's language, formatted printf-style with the arguments
    // (CPackage::GetTranslation). Without a package (tests, early start, a plug-in not yet
    // handed one) the built-in English text, else the key itself.
    template <class... Args>
    static std::string Translate(const char* key, const Args&... args) {
        const CTranslationArg list[] = {CTranslationArg(args)..., CTranslationArg(0)};
        return TranslateArgs(key, std::span<const CTranslationArg>(list, sizeof...(Args)));
    }
    static std::string TranslateArgs(const char* key, std::span<const CTranslationArg> args);
};
