#include "controls/TypedNumber.h"

#include "common/ProgramContext.h"

std::string TypedNumberRefusal(const char* labelKey, const std::string& typed) {
    // A label key carries the colon the window shows after it ("lgLabel_Length:"); the text is
    // the key's without it.
    std::string key = labelKey;
    std::erase(key, ':');
    std::string field;
    for (const char c : CProgramContext::Translate(key.c_str()))
        if (c != '&')
            field += c;
    while (!field.empty() && (field.back() == ':' || field.back() == ' '))
        field.pop_back();
    return CProgramContext::Translate("lgMsgGeneral_Number_Not_Read", field, typed);
}
