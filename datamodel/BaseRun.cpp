/*
 * Reads and writes run records and their passing ranges as kernel messages, and copies runs into
 * an editable form. The order of fields in each writer is the wire format, so writer and reader
 * must change together. A run's reader expects its caller to have consumed the id, fills the
 * record and only then notifies the observers; the copying methods and setters here notify nobody.
 * Full assignment builds on the settings copy and then restores what that copy leaves out or
 * clears.
 */
#include "datamodel/BaseRun.h"

#include "datamodel/RecordIO.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

CBaseRange::~CBaseRange() = default;

// Three DWORDs make up the 12 bytes of kMessageSize; a field added here must also change that
// constant and MessageToRange.
CKXBuffer& CBaseRange::RangeToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_begin << m_end << m_startTime;
        return message;
    }
    QRV_CATCH("CBaseRange::RangeToMessage()")
}

CKXBuffer& CBaseRange::MessageToRange(CKXBuffer& message) {
    QRV_TRY {
        message >> m_begin >> m_end >> m_startTime;
        return message;
    }
    QRV_CATCH("CBaseRange::MessageToRange()")
}

// Both ends belong to the range: with begin 100 and end 105, ids 100 and 105 match and 106 does
// not. A begin above the end matches nothing.
bool CBaseRange::InRange(DWORD id) const {
    QRV_TRY {
        return m_begin <= id && id <= m_end;
    }
    QRV_CATCH("CBaseRange::InRange()")
}

CBaseRun::CBaseRun() = default;

CBaseRun::~CBaseRun() = default;

// The member types set the width of each field on the wire, so changing a type changes the format.
// The upload timestamp goes before the run value, although the members are declared the other way
// round.
CKXBuffer& CBaseRun::RunToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_id << m_creationTime << m_flags << m_eventId << m_name << m_date << m_raceLaps
                << m_raceTime << m_minimumLapTime << m_runType << m_shortName << m_uploadTimestamp
                << m_runValue;
        RecordWriteTexts(message, m_additional);
        m_parameters.ParametersToBuffer(message);
        return message;
    }
    QRV_CATCH("CBaseRun::RunToMessage()")
}

// Parameters are cleared first so that none from the earlier contents survive. RunNotify comes
// last so that observers find the whole record in place, with the added flag.
CKXBuffer& CBaseRun::MessageToRun(CKXBuffer& message) {
    QRV_TRY {
        message >> m_creationTime >> m_flags >> m_eventId >> m_name >> m_date >> m_raceLaps >> m_raceTime >>
            m_minimumLapTime >> m_runType >> m_shortName >> m_uploadTimestamp >> m_runValue;
        RecordReadTexts(message, m_additional);
        m_parameters.Clear();
        m_parameters.BufferToParameters(message);
        m_flags |= kRunFlagCountDuringYellow;
        RunNotify();
        return message;
    }
    QRV_CATCH("CBaseRun::MessageToRun()")
}

INT64 CBaseRun::GetParameterValue(const std::string& name) const {
    QRV_TRY {
        return m_parameters.GetValue(name);
    }
    QRV_CATCH("CBaseRun::GetParameterValue()")
}

std::string CBaseRun::GetParameterString(const std::string& name) const {
    QRV_TRY {
        return m_parameters.GetString(name);
    }
    QRV_CATCH("CBaseRun::GetParameterString()")
}

std::string CBaseRun::GetAdditionalField(int index) const {
    QRV_TRY {
        return RecordGetText(m_additional, index);
    }
    QRV_CATCH("CBaseRun::GetAdditionalField()")
}

// The run keeps ownership; the pointer stays good while ranges are added, but not after
// RangesClear.
const CBaseRange* CBaseRun::GetRange(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_ranges.size())
        return nullptr;
    return m_ranges[static_cast<size_t>(index)].get();
}

bool CBaseRun::InRange(DWORD passingId) const {
    QRV_TRY {
        for (const auto& range : m_ranges)
            if (range->InRange(passingId))
                return true;
        return false;
    }
    QRV_CATCH("CBaseRun::InRange()")
}

// A null range is dropped here because InRange and the run assignment dereference each entry
// unchecked.
void CBaseRun::RangeAdd(std::unique_ptr<CBaseRange> range) {
    QRV_TRY {
        if (range != nullptr)
            m_ranges.push_back(std::move(range));
    }
    QRV_CATCH("CBaseRun::RangeAdd()")
}

CModifyRun::~CModifyRun() = default;

// The flags are set after CopyFrom because that call clears the running and has-data bits. Without
// the self test, Clear would empty the source's own parameters and the range loop would chase a
// count that grows with each step. A target that already holds ranges needs RangesClear first if
// it is to end up with the source's alone.
CModifyRun& CModifyRun::operator=(const CBaseRun& run) {
    QRV_TRY {
        if (&run == this)
            return *this;
        m_id = run.GetID();
        m_uploadTimestamp = run.GetUploadTimestamp();
        CopyFrom(run);
        m_flags = run.GetFlags();
        m_parameters.Clear();
        m_parameters = run.GetParameters();
        for (int i = 0; i < run.GetRangeCount(); ++i)
            m_ranges.push_back(std::make_unique<CBaseRange>(*run.GetRange(i)));
        return *this;
    }
    QRV_CATCH("CModifyRun::operator=()")
}

// The two masked flags describe the source's own timing, not its settings.
void CModifyRun::CopyFrom(const CBaseRun& source) {
    QRV_TRY {
        if (&source == this)
            return;
        m_creationTime = source.GetCreationTime();
        m_flags = static_cast<WORD>(source.GetFlags() & ~(kRunFlagRunning | kRunFlagHasData));
        m_eventId = source.GetEventID();
        m_name = source.GetName();
        m_date = source.GetDate();
        m_raceLaps = source.GetRaceLaps();
        m_raceTime = source.GetRaceTime();
        m_minimumLapTime = source.GetMinimumLapTime();
        m_runType = source.GetRunType();
        m_shortName = source.GetShortName();
        m_runValue = source.GetRunValue();
        m_additional = source.GetAdditionalData();
    }
    QRV_CATCH("CModifyRun::CopyFrom()")
}

void CModifyRun::SetParameterValue(const std::string& name, int value) {
    QRV_TRY {
        m_parameters.Add(name, value);
    }
    QRV_CATCH("CModifyRun::SetParameterValue()")
}

void CModifyRun::SetParameterValue64(const std::string& name, INT64 value) {
    QRV_TRY {
        m_parameters.Add(name, value);
    }
    QRV_CATCH("CModifyRun::SetParameterValue64()")
}

void CModifyRun::SetParameterString(const std::string& name, const std::string& value) {
    QRV_TRY {
        m_parameters.Add(name, value);
    }
    QRV_CATCH("CModifyRun::SetParameterString()")
}

void CModifyRun::SetAddData(int index, const std::string& value) {
    QRV_TRY {
        RecordSetText(m_additional, index, value);
    }
    QRV_CATCH("CModifyRun::SetAddData()")
}
