// A custom field: one additional-data field of tracks, events, runs or competitors, with its
// name, language key, display width, text length and choices. A field has no id: it is
// addressed by the kind of its list (0 tracks, 1 events, 2 runs, 3 competitors) and its
// position there; every record of that kind carries one value per field, in list order.
//
// Wire form: name, key (texts), width int, maximum length BYTE, choice flag BYTE, column format
// int, flags BYTE, int count n, n choice texts. The reader reads everything (no id to skip).
// Threads: the data model's thread.
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

class CKXBuffer;

// Field lists.
inline constexpr DWORD kFieldListTracks = 0;
inline constexpr DWORD kFieldListEvents = 1;
inline constexpr DWORD kFieldListRuns = 2;
inline constexpr DWORD kFieldListCompetitors = 3;
// Field flags: shown on the online results service.
inline constexpr BYTE kFieldShowOnline = 0x01;

class CBaseField {
public:
    static constexpr DWORD kMessageMinimumSize = 23;

    CBaseField() = default;
    virtual ~CBaseField();
    CBaseField(const CBaseField&) = default;
    CBaseField& operator=(const CBaseField&) = default;

    CKXBuffer& FieldsToMessage(CKXBuffer& message) const;
    // Reads the whole record, replacing the choices.
    CKXBuffer& MessageToField(CKXBuffer& message);

    const std::string& GetName() const { return m_name; }
    const std::string& GetKey() const { return m_key; }
    int GetWidth() const { return m_width; }
    BYTE GetMaximumLength() const { return m_maximumLength; }
    BYTE GetChoiceFlag() const { return m_choiceFlag; }
    int GetColumnFormat() const { return m_columnFormat; }
    BYTE GetFlags() const { return m_flags; }
    const std::vector<std::string>& GetChoices() const { return m_choices; }

protected:
    std::string m_name;  // shown; a translated key, competitor fields may be renamed
    std::string m_key;   // the language key that identifies the field
    int m_width = 50;
    BYTE m_maximumLength = 30;
    BYTE m_choiceFlag = 0;  // 1: the value is one of the choices
    int m_columnFormat = 0;
    BYTE m_flags = 0;
    std::vector<std::string> m_choices;
};

class CModifyField : public CBaseField {
public:
    CModifyField() = default;
    ~CModifyField() override;
    CModifyField(const CModifyField&) = default;
    CModifyField& operator=(const CModifyField&) = default;
    // Copies everything but the flags, so an editable copy starts with flags 0.
    CModifyField& operator=(const CBaseField& field);

    void SetName(const std::string& name) { m_name = name; }
    void SetKey(const std::string& key) { m_key = key; }
    void SetWidth(int width) { m_width = width; }
    void SetMaximumLength(BYTE length) { m_maximumLength = length; }
    void SetChoiceFlag(BYTE flag) { m_choiceFlag = flag; }
    void SetColumnFormat(int format) { m_columnFormat = format; }
    void SetFlags(BYTE flags) { m_flags = flags; }
    void SetChoices(const std::vector<std::string>& choices) { m_choices = choices; }
};
