#include "console/shell/LanguagePassword.h"

#include "common/Package.h"
#include "kernel/QRVException.h"

namespace LanguageChoice {

List Build(const CPackage& package) {
    QRV_TRY {
        List list;
        const DWORD current = package.GetCurrentLanguageId();
        for (const CLanguage& language : package.GetLanguages()) {
            if (list.selected < 0 && language.languageId == current)
                list.selected = static_cast<int>(list.entries.size());
            list.entries.push_back({language.languageId, language.name});
        }
        return list;
    }
    QRV_CATCH("Build()")
}

std::string RestartNotice(const CPackage& package, const std::string& languageName) {
    return package.GetTranslation("lgMsgGeneral_Restart_to_Apply_Language", package.GetProductName(),
                                  languageName);
}

}  // namespace LanguageChoice

namespace PasswordEntry {

Result Decide(const Input& input, const std::function<bool(const std::string&)>& checkCurrent) {
    QRV_TRY {
        Result result;
        if (input.protect && input.password != input.confirmation) {
            result.outcome = Outcome::Mismatch;
            return result;
        }
        if (!input.connected) {
            result.outcome = Outcome::NotConnected;
            return result;
        }
        if (input.passwordSet && !(checkCurrent && checkCurrent(input.current))) {
            result.outcome = Outcome::WrongCurrent;
            return result;
        }
        if (input.protect)
            result.password = input.password;
        return result;
    }
    QRV_CATCH("Decide()")
}

Refusal RefusalOf(Outcome outcome) {
    switch (outcome) {
        case Outcome::Mismatch:
            return {"lgMsgGeneral_Password_Mismatch", "lgLabel_Password"};
        case Outcome::WrongCurrent:
            return {"lgMsgGeneral_Current_Password_Wrong", "lgLabel_Password"};
        case Outcome::NotConnected:
            return {"lgMsgGeneral_Password_Not_Connected", "lgLabel_Password"};
        case Outcome::Send:
            break;
    }
    return {"", ""};
}

}  // namespace PasswordEntry
