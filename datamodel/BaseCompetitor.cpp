/*
 * Carries a competitor through message buffers, prints it as a tab-separated line and supports
 * editing a copy. Transponders sit in an ordered list, while driver names sit in a map keyed by
 * the full transponder value; an empty name is never stored, so a missing entry means that no
 * driver is named. The combined name is not sent but rebuilt after reading. Writer and reader must
 * keep the same field order, apart from the id, which the reader expects to be consumed already.
 */
#include "datamodel/BaseCompetitor.h"

#include <algorithm>

#include "datamodel/BasePassing.h"
#include "datamodel/RecordIO.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

namespace {
// A transponder entry: its DWORD and an empty driver name.
constexpr DWORD kTransponderEntryMinimumSize = 4 + kTextMinimumSize;
}  // namespace

CBaseCompetitor::~CBaseCompetitor() = default;

// The space appears only between two filled names: "A" and "B" give "A B", "A" and an empty last
// name give "A", and two empty names give an empty text.
std::string CBaseCompetitor::CombineNames(const std::string& first, const std::string& last) {
    if (first.empty())
        return last;
    if (last.empty())
        return first;
    return first + " " + last;
}

// Each transponder goes out with its driver name, empty when it has none. Names kept for
// transponders that are not in the list are not sent.
CKXBuffer& CBaseCompetitor::CompetitorToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_id << m_carRegistration << m_comment;
        message << static_cast<int>(m_transponders.size());
        for (DWORD transponder : m_transponders)
            message << transponder << GetDriverName(transponder);
        RecordWriteTexts(message, m_additional);
        message << m_flags << m_number << m_class << m_startPosition << m_status << m_driverRegistration
                << m_firstName << m_lastName << m_points << m_totalTimeCorrection << m_lapsCorrection
                << m_bestLapTimeCorrection << m_pointsCorrection << m_positionCorrection << m_minimumLapTime
                << m_gridSourceLaps << m_gridSourceTotalTime;
        return message;
    }
    QRV_CATCH("CBaseCompetitor::CompetitorToMessage()")
}

// Replaces the lists and fields of this object as it reads and does not set the id.
// RebuildCombinedName has to come last, because it depends on the names just read.
CKXBuffer& CBaseCompetitor::MessageToCompetitor(CKXBuffer& message) {
    QRV_TRY {
        message >> m_carRegistration >> m_comment;
        int count = RecordReadCount(message, kTransponderEntryMinimumSize);
        m_transponders.clear();
        m_driverNames.clear();
        m_transponders.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            DWORD transponder = 0;
            std::string driver;
            message >> transponder >> driver;
            m_transponders.push_back(transponder);
            // Storing an empty name would make GetCombinedName return it instead of falling back
            // to the competitor's own name.
            if (!driver.empty())
                m_driverNames[transponder] = std::move(driver);
        }
        RecordReadTexts(message, m_additional);
        message >> m_flags >> m_number >> m_class >> m_startPosition >> m_status >> m_driverRegistration >>
            m_firstName >> m_lastName >> m_points >> m_totalTimeCorrection >> m_lapsCorrection >>
            m_bestLapTimeCorrection >> m_pointsCorrection >> m_positionCorrection >> m_minimumLapTime >>
            m_gridSourceLaps >> m_gridSourceTotalTime;
        RebuildCombinedName();
        return message;
    }
    QRV_CATCH("CBaseCompetitor::MessageToCompetitor()")
}

// Four texts, two transponders, first and last name, then the additional texts. Each of the first
// eight columns ends in a tab, so a competitor without additional texts has a tab right before the
// line end.
std::string CBaseCompetitor::ToString() const {
    QRV_TRY {
        std::string line;
        for (const std::string* field : {&m_carRegistration, &m_driverRegistration, &m_number, &m_class}) {
            line += *field;
            line += '\t';
        }
        // Printed as the signed 32-bit values the text form has always carried.
        for (int i = 0; i < 2; ++i) {
            // Reads the unmasked value; 0xFFFFFFFF prints as -1. A competitor with fewer than two
            // transponders gets 0 in the free column.
            line += std::to_string(static_cast<std::int32_t>(GetTransponder(i, true)));
            line += '\t';
        }
        line += m_firstName + '\t' + m_lastName + '\t';
        for (size_t i = 0; i < m_additional.size(); ++i) {
            // The tab after the last name already separates the first value, so three values need
            // only two more.
            if (i != 0)
                line += '\t';
            line += m_additional[i];
        }
        line += "\r\n";
        return line;
    }
    QRV_CATCH("CBaseCompetitor::ToString()")
}

// An index outside the list gives 0, the same as an unused slot. Driver names are keyed by the
// unmasked value, so a lookup by name needs raw set to true.
DWORD CBaseCompetitor::GetTransponder(int index, bool raw) const {
    QRV_TRY {
        if (index < 0 || static_cast<size_t>(index) >= m_transponders.size())
            return 0;
        DWORD value = m_transponders[static_cast<size_t>(index)];
        return raw ? value : value & kTransponderMask;
    }
    QRV_CATCH("CBaseCompetitor::GetTransponder()")
}

std::string CBaseCompetitor::GetDriverName(DWORD transponder) const {
    QRV_TRY {
        auto it = m_driverNames.find(transponder);
        return it == m_driverNames.end() ? std::string() : it->second;
    }
    QRV_CATCH("CBaseCompetitor::GetDriverName()")
}

// Zero stands for no particular transponder and gives the competitor's combined name, as does a
// transponder without a driver name.
std::string CBaseCompetitor::GetCombinedName(DWORD transponder) const {
    QRV_TRY {
        if (transponder != 0) {
            auto it = m_driverNames.find(transponder);
            if (it != m_driverNames.end())
                return it->second;
        }
        return m_combinedName;
    }
    QRV_CATCH("CBaseCompetitor::GetCombinedName()")
}

std::string CBaseCompetitor::GetAdditionalField(int index) const {
    return RecordGetText(m_additional, index);
}

CModifyCompetitor::~CModifyCompetitor() = default;

CModifyCompetitor& CModifyCompetitor::operator=(const CBaseCompetitor& competitor) {
    QRV_TRY {
        if (&competitor != this)
            CBaseCompetitor::operator=(competitor);
        return *this;
    }
    QRV_CATCH("CModifyCompetitor::operator=()")
}

// Unlike the assignment operator, this takes over identity only: id, comment, flags, status, start
// position, points and corrections stay as they are. The getters are needed because a derived
// class may not reach protected members through a reference to the base.
void CModifyCompetitor::CopyFrom(const CBaseCompetitor& source, bool withTransponders) {
    QRV_TRY {
        if (&source == this)
            return;
        m_carRegistration = source.GetCarRegistration();
        m_number = source.GetNumber();
        m_class = source.GetClass();
        m_driverRegistration = source.GetDriverRegistration();
        m_firstName = source.GetFirstName();
        m_lastName = source.GetLastName();
        m_combinedName = source.GetCombinedName(0);
        m_additional = source.GetAdditionalData();
        if (withTransponders) {
            // List and names are replaced together; old names would otherwise remain for
            // transponders this competitor no longer has.
            m_transponders.clear();
            m_driverNames.clear();
            for (DWORD transponder : source.GetTransponders()) {
                m_transponders.push_back(transponder);
                std::string driver = source.GetDriverName(transponder);
                if (!driver.empty())
                    m_driverNames[transponder] = driver;
            }
        }
    }
    QRV_CATCH("CModifyCompetitor::CopyFrom()")
}

void CModifyCompetitor::SetAddData(int index, const std::string& value) {
    QRV_TRY {
        RecordSetText(m_additional, index, value);
    }
    QRV_CATCH("CModifyCompetitor::SetAddData()")
}

// A transponder already in the list is ignored, at whatever index, so no non-zero value is added
// twice; 0 frees a slot and may repeat. Gaps are filled with 0: with the list holding 11, setting
// index 3 to 22 gives 11, 0, 0, 22.
void CModifyCompetitor::SetTransponder(int index, DWORD transponder) {
    QRV_TRY {
        if (index < 0)
            return;
        if (transponder != 0 &&
            std::find(m_transponders.begin(), m_transponders.end(), transponder) != m_transponders.end())
            return;
        if (static_cast<size_t>(index) >= m_transponders.size())
            m_transponders.resize(static_cast<size_t>(index) + 1, 0);
        m_transponders[static_cast<size_t>(index)] = transponder;
    }
    QRV_CATCH("CModifyCompetitor::SetTransponder()")
}

// Strips the identity but keeps id, transponders and driver names. The additional texts are
// blanked one by one so that their number, and with it each index, stays the same.
void CModifyCompetitor::MakeUnrelated() {
    QRV_TRY {
        m_carRegistration.clear();
        m_number.clear();
        m_class.clear();
        m_driverRegistration.clear();
        m_firstName.clear();
        m_lastName.clear();
        m_combinedName.clear();
        m_points = 0;
        for (std::string& value : m_additional)
            value.clear();
    }
    QRV_CATCH("CModifyCompetitor::MakeUnrelated()")
}

// An empty name removes the entry, which keeps the rule that stored names are never empty.
void CModifyCompetitor::SetDriverName(DWORD transponder, const std::string& name) {
    QRV_TRY {
        if (name.empty())
            m_driverNames.erase(transponder);
        else
            m_driverNames[transponder] = name;
    }
    QRV_CATCH("CModifyCompetitor::SetDriverName()")
}
