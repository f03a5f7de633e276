// A championship of the organisation, carried whole as the XML text that the championship
// manager writes and reads.
//
// Wire form: id DWORD, championship text, spare BYTE, second text, third text (the byte follows
// the first text). The reader starts after the id. The spare byte and the two further texts are
// carried; an edited championship goes out with the two texts empty.
// Threads: the data model's thread.
#pragma once

#include <string>

#include "platform/Types.h"

class CKXBuffer;

class CBaseChampionship {
public:
    static constexpr DWORD kMessageMinimumSize = 17;

    CBaseChampionship() = default;
    virtual ~CBaseChampionship();
    CBaseChampionship(const CBaseChampionship&) = default;
    CBaseChampionship& operator=(const CBaseChampionship&) = default;

    CKXBuffer& ChampionshipToMessage(CKXBuffer& message) const;
    CKXBuffer& MessageToChampionship(CKXBuffer& message);

    DWORD GetID() const { return m_id; }
    void SetID(DWORD id) { m_id = id; }
    const std::string& GetText() const { return m_text; }
    BYTE GetSpareByte() const { return m_spareByte; }
    const std::string& GetSecondText() const { return m_secondText; }
    const std::string& GetThirdText() const { return m_thirdText; }

protected:
    DWORD m_id = QRV_NO_ID;  // none until the data manager stores it
    std::string m_text;
    BYTE m_spareByte = 0;
    std::string m_secondText;
    std::string m_thirdText;
};

class CModifyChampionship : public CBaseChampionship {
public:
    CModifyChampionship() = default;
    ~CModifyChampionship() override;
    CModifyChampionship(const CModifyChampionship&) = default;
    CModifyChampionship& operator=(const CModifyChampionship&) = default;
    // Copies id, spare byte and championship text; the second and third texts stay empty.
    CModifyChampionship& operator=(const CBaseChampionship& championship);

    void SetText(const std::string& text) { m_text = text; }
};
