#include "controls/TypedNumber.h"

#include "common/ProgramContext.h"

namespace {

// A label key carries the colon the window shows after it ("lgLabel_Length:"); the text is the
// key's without it.
std::string FieldName(const char* labelKey) {
    std::string key = labelKey;
    std::erase(key, ':');
    std::string field;
    for (const char c : CProgramContext::Translate(key.c_str()))
        if (c != '&')
            field += c;
    while (!field.empty() && (field.back() == ':' || field.back() == ' '))
        field.pop_back();
    return field;
}

}  // namespace

std::string TypedNumberRefusal(const char* labelKey, const std::string& typed) {
    return CProgramContext::Translate("lgMsgGeneral_Number_Not_Read", FieldName(labelKey), typed);
}

std::string IncompleteEntryRefusal(const char* labelKey, const std::string& shown) {
    return CProgramContext::Translate("lgMsgGeneral_Entry_Not_Whole", FieldName(labelKey), shown);
}
