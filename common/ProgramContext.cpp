/*
 * Answers folder, path and translation requests from the program's package when one is set, and
 * from fallback sources otherwise. The package is looked up on each call, so a newly set one takes
 * effect at once.
 */
#include "common/ProgramContext.h"

#include "kernel/QRVException.h"
#include "platform/Path.h"

// A package whose folder text is still empty counts as having none, and the platform's folder is
// used.
std::filesystem::path CProgramContext::GetProgramFolder() {
    QRV_TRY {
        const CPackage* package = GetPackage();
        if (package != nullptr && !package->GetProgramFolder().empty())
            return std::filesystem::path(package->GetProgramFolder());
        return platform::ProgramFolder::Get();
    }
    QRV_CATCH("CProgramContext::GetProgramFolder()")
}

// The empty test comes first because back() on an empty string is undefined.
std::string CProgramContext::GetProgramFolderText() {
    QRV_TRY {
        std::string folder = GetProgramFolder().string();
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        return folder;
    }
    QRV_CATCH("CProgramContext::GetProgramFolderText()")
}

std::optional<std::filesystem::path> CProgramContext::Resolve(std::string_view relative) {
    QRV_TRY {
        return platform::ResolveBelow(GetProgramFolder(), relative);
    }
    QRV_CATCH("CProgramContext::Resolve()")
}

std::string CProgramContext::TranslateArgs(const char* key, std::span<const CTranslationArg> args) {
    QRV_TRY {
        if (const CPackage* package = GetPackage())
            return package->GetTranslationArgs(key, args);
        return CPackage::GetEnglishText(key, args);
    }
    QRV_CATCH("CProgramContext::TranslateArgs()")
}
