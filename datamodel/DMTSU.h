// A TSU record of the server's decoder manager. This layer fixes only the order and widths of
// its five values: id DWORD, first value DWORD, second int, third int, fourth DWORD. The reader
// starts after the id. Threads: the console's user-interface thread.
#pragma once

#include "platform/Types.h"

class CKXBuffer;

class CDMTSU {
public:
    static constexpr DWORD kMessageSize = 20;

    CDMTSU() = default;

    void TSUToMessage(CKXBuffer& message) const;
    void MessageToTSU(CKXBuffer& message);

    DWORD GetID() const { return m_id; }
    void SetID(DWORD id) { m_id = id; }
    DWORD GetFirstValue() const { return m_first; }
    int GetSecondValue() const { return m_second; }
    int GetThirdValue() const { return m_third; }
    DWORD GetFourthValue() const { return m_fourth; }
    void SetValues(DWORD first, int second, int third, DWORD fourth) {
        m_first = first;
        m_second = second;
        m_third = third;
        m_fourth = fourth;
    }

private:
    DWORD m_id = 0;
    DWORD m_first = 0;
    int m_second = 0;
    int m_third = 0;
    DWORD m_fourth = 0;
};
