// Readers of the competitor records, penalties, drivers and competitor database of older files.
#include "server/datamanager/DMCompetitorOlderFiles.h"

#include <cstdint>
#include <map>
#include <memory>

#include "datamodel/RecordIO.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMFileVersions.h"

namespace {

// The name that class records had before 2.2.0.
constexpr const char* kOldClassName = "Gate$";

// Smallest driver sub-record of a 2.0 or 2.1 competitor: the id half, four empty texts or lists,
// two empty texts and 8 bytes of points.
constexpr DWORD kDriverSubRecordMinimumSize = 2 + 4 * 4 + 2 * 4 + 8;
// Smallest competitor of the pre-2.0 database and car of the 2.0 and 2.1 database.
constexpr DWORD kDatabaseEntryMinimumSize_pre20 = 4 + 1 + 4 + 4 + 4 + 4;
// Comes to 29 bytes: registration, DWORD, BYTE, number, class, then the counts of transponders,
// field values and drivers, where an empty text or list still takes its 4-byte length or count.
constexpr DWORD kDatabaseCarMinimumSize_pre22 = 4 + 4 + 1 + 4 + 4 + 4 + 4 + 4;

// The status codes before 2.2.0 and the current ones.
BYTE ConvertOldStatus(BYTE old) {
    // Old codes 0 and 1 both become active, so the difference between them is not kept. Codes from
    // 5 up move by one: 5 becomes 6, and 255 wraps to 0 in the BYTE.
    switch (old) {
        case 0:
        case 1:
            return kCompetitorActive;
        case 2:
            return kCompetitorDns;
        case 3:
            return kCompetitorDnfYes;
        case 4:
            return kCompetitorDqYes;
        default:
            return static_cast<BYTE>(old + 1);
    }
}

// "%ld" of a 32-bit value, as the registration numbers were always written.
std::string RegistrationText(DWORD number) {
    // The cast turns numbers from 2^31 up negative: 4294967295 gives "-1", from which the callers
    // form "C-1" and "D-1".
    return std::to_string(static_cast<std::int32_t>(number));
}

// Reads through a counted list whose values are not kept, so that the read position ends at the
// next field.
void SkipDwords(CKXBuffer& buffer) {
    const int count = RecordReadCount(buffer, 4);
    for (int i = 0; i < count; ++i) {
        DWORD ignored = 0;
        buffer >> ignored;
    }
}

// Appends without clearing: a caller that passes a member keeps what it already held, ahead of the
// new texts.
void ReadTexts(CKXBuffer& buffer, std::vector<std::string>& texts) {
    const int count = RecordReadCount(buffer, kTextMinimumSize);
    for (int i = 0; i < count; ++i) {
        std::string text;
        buffer >> text;
        texts.push_back(std::move(text));
    }
}

// Number, first name, last name and class, then custom field values: the name texts of pre-2.0
// records.
void DistributeNames(CDMCompetitor& competitor, const std::vector<std::string>& texts) {
    // Position alone decides the target. With fewer than four texts the remaining setters are not
    // called; with six, the last two become custom field values in file order.
    for (size_t i = 0; i < texts.size(); ++i) {
        switch (i) {
            case 0:
                competitor.SetNumber(texts[i]);
                break;
            case 1:
                competitor.SetFirstName(texts[i]);
                break;
            case 2:
                competitor.SetLastName(texts[i]);
                break;
            case 3:
                competitor.SetClass(texts[i]);
                break;
            default:
                competitor.AddField(texts[i]);
                break;
        }
    }
}

void SetHidden(CDMCompetitor& competitor, bool hidden) {
    competitor.SetFlags(hidden ? static_cast<BYTE>(competitor.GetFlags() | kCompetitorHidden)
                               : static_cast<BYTE>(competitor.GetFlags() & ~kCompetitorHidden));
}

// Enters competitors read whole; their ids are the container's next ones, in order.
void EnterAll(CDMCompetitorContainer& database, std::vector<std::unique_ptr<CDMCompetitor>>& competitors) {
    // Each id is fetched just before its competitor is entered. The move leaves null pointers
    // behind, so the caller's vector must not be used for its competitors afterwards.
    for (auto& competitor : competitors) {
        competitor->SetID(static_cast<DWORD>(database.GetNextID()));
        database.AddCompetitorToMap(std::move(competitor));
    }
}

}  // namespace

// ---- older competitor records ----

void CDMCompetitor::Read_pre20(CKXBuffer& buffer) {
    // One registration number serves both car and driver: 17 gives "C17" and "D17". The unused
    // variables are read for their widths, and dropping one or changing its type would shift every
    // later field. The old class name can be compared only after DistributeNames, which sets the
    // last name from the third text.
    QRV_TRY {
        BYTE hidden = 0;
        buffer >> m_id >> hidden;
        m_flags = hidden != 0 ? static_cast<BYTE>(m_flags | kCompetitorHidden)
                              : static_cast<BYTE>(m_flags & ~kCompetitorHidden);
        int unusedInt = 0;
        DWORD unusedDword = 0;
        BYTE unusedByte = 0;
        WORD unusedWord = 0;
        std::string unusedText;
        buffer >> unusedInt >> unusedInt >> unusedInt >> unusedDword >> unusedByte >> unusedWord >>
            unusedText >> unusedDword >> unusedDword;
        DWORD registration = 0;
        buffer >> registration;
        m_carRegistration = "C" + RegistrationText(registration);
        m_driverRegistration = "D" + RegistrationText(registration);
        const int count = RecordReadCount(buffer, 4);
        for (int i = 0; i < count; ++i) {
            DWORD transponder = 0;
            buffer >> transponder;
            m_transponders.push_back(transponder);
        }
        std::vector<std::string> texts;
        ReadTexts(buffer, texts);
        DistributeNames(*this, texts);
        if (m_lastName == kOldClassName)
            m_lastName = kClassCompetitorName;
    }
    QRV_CATCH("CDMCompetitor::Read_pre20()")
}

// The competitor id is split in this layout: the upper 16 bits stand at the head of the record,
// the lower 16 in each driver sub-record. A record with no drivers therefore leaves m_id, the
// names and the points as they were before the call.
void CDMCompetitor::Read_pre22(CKXBuffer& buffer, DWORD version) {
    QRV_TRY {
        WORD high = 0;
        buffer >> high >> m_carRegistration >> m_comment;
        const int count = RecordReadCount(buffer, 4);
        m_transponders.clear();
        for (int i = 0; i < count; ++i) {
            DWORD transponder = 0;
            buffer >> transponder;
            m_transponders.push_back(transponder);
        }
        ReadTexts(buffer, m_additional);
        BYTE oldStatus = 0;
        buffer >> m_flags >> m_number >> m_class >> m_startPosition >> oldStatus;
        m_status = ConvertOldStatus(oldStatus);

        // Every driver writes the same fields: the last one's stay.
        const int drivers = RecordReadCount(buffer, kDriverSubRecordMinimumSize);
        for (int d = 0; d < drivers; ++d) {
            WORD low = 0;
            std::string unused;
            buffer >> low >> m_driverRegistration >> unused;
            // High 2 and low 5 give 131077. With several drivers the low half of the last one
            // decides the id.
            m_id = static_cast<DWORD>(high) * 65536u + low;
            SkipDwords(buffer);
            std::vector<std::string> values;
            ReadTexts(buffer, values);
            // Unlike the single fields, the values of all drivers stay, each driver's going in
            // front. A car value c with driver values a and then b ends as b, a, c.
            m_additional.insert(m_additional.begin(), values.begin(), values.end());
            buffer >> m_firstName >> m_lastName;
            if (version > kVersion21391) {
                buffer >> m_points;
            } else {
                // A file of exactly kVersion21391 still has this form: whole points followed by an
                // int, which is read only to reach the next sub-record. CDriver::Read_pre22
                // changes form at a different version, so the two tests cannot share a constant.
                DWORD points = 0;
                int ignored = 0;
                buffer >> points >> ignored;
                m_points = points;
            }
        }
        if (m_lastName == kOldClassName)
            m_lastName = kClassCompetitorName;
    }
    QRV_CATCH("CDMCompetitor::Read_pre22()")
}

// ---- penalty ----

void CPenalty::Read(CKXBuffer& buffer, DWORD version) {
    // The kind has to be read before the value, because in the older layout it decides how the
    // value is converted.
    QRV_TRY {
        buffer >> m_spare1 >> m_competitorId >> m_spare2 >> m_kind;
        if (version >= kVersion21) {
            buffer >> m_value;
        } else {
            DWORD old = 0;
            buffer >> old;
            // A time of 25000 units becomes 2500000 microseconds. 30000000 units pass the 32-bit
            // range and come out as -1294967296, which the cast to a signed type then carries into
            // the 64-bit member.
            if (m_kind == kPenaltyTotalTime || m_kind == kPenaltyLapTime) {
                // Units of 100 microseconds, multiplied as the old 32-bit program did (wrapping).
                m_value = static_cast<std::int32_t>(old * 100u);
            } else {
                // Widened without a sign: 4294967295 stays 4294967295 and does not become -1.
                m_value = old;
            }
        }
        buffer >> m_text;
    }
    QRV_CATCH("CPenalty::Read()")
}

// ---- driver ----

void CDriver::Read_pre22(CKXBuffer& buffer, DWORD version) {
    // The registration read here is the key by which the cars of the old database find their
    // driver.
    QRV_TRY {
        DWORD unused = 0;
        buffer >> m_registration >> unused >> m_firstName >> m_lastName;
        if (version > kVersion21400) {
            buffer >> m_points;
        } else {
            // Here the whole points stand alone, with no int after them as in the competitor's
            // driver sub-record. A file of exactly kVersion21400 still takes this branch.
            DWORD points = 0;
            buffer >> points;
            m_points = points;
        }
        SkipDwords(buffer);
        ReadTexts(buffer, m_additional);
        if (m_lastName == kOldClassName) {
            // The first name is cleared as well, which the two competitor record readers above do
            // not do for their class records.
            m_firstName.clear();
            m_lastName = kClassCompetitorName;
        }
    }
    QRV_CATCH("CDriver::Read_pre22()")
}

// ---- old competitor database ----

void LoadCompetitorDatabase_pre30(CDMCompetitorContainer& database, CKXBuffer& buffer, DWORD version) {
    // The order of the tests matters: the second one relies on versions below 2.0.0 being gone
    // already. The version is passed on only where the layout still depends on it, for the
    // drivers' points.
    QRV_TRY {
        if (version < kVersion20)
            LoadCompetitorDatabase_pre20(database, buffer);
        else if (version < kVersion22)
            LoadCompetitorDatabase_pre22(database, buffer, version);
    }
    QRV_CATCH("LoadCompetitorDatabase_pre30()")
}

// Competitors are gathered in a local vector and entered after the loop. If the third record
// throws, the first two are dropped with the vector and no ids have been taken for them.
void LoadCompetitorDatabase_pre20(CDMCompetitorContainer& database, CKXBuffer& buffer) {
    QRV_TRY {
        const DWORD count = RecordReadCountDword(buffer, kDatabaseEntryMinimumSize_pre20);
        std::vector<std::unique_ptr<CDMCompetitor>> competitors;
        competitors.reserve(count);
        for (DWORD i = 0; i < count; ++i) {
            // The id 0 is a placeholder until EnterAll assigns the real one.
            auto competitor = std::make_unique<CDMCompetitor>(0);
            DWORD registration = 0;
            BYTE hidden = 0;
            DWORD unused = 0;
            DWORD transponder = 0;
            buffer >> registration >> hidden >> unused >> transponder >> unused;
            std::vector<std::string> texts;
            ReadTexts(buffer, texts);
            competitor->SetCarRegNumber("C" + RegistrationText(registration));
            competitor->SetDriverRegNumber("D" + RegistrationText(registration));
            SetHidden(*competitor, hidden != 0);
            competitor->AddTransponder(transponder);
            DistributeNames(*competitor, texts);
            // Has to follow DistributeNames, which adds the custom field values that are fitted
            // here.
            competitor->CheckFields(database.GetFieldList());
            competitors.push_back(std::move(competitor));
        }
        EnterAll(database, competitors);
    }
    QRV_CATCH("LoadCompetitorDatabase_pre20()")
}

// Works in two passes, as the file does: the drivers go into a map first, because the cars that
// follow name them only by registration.
void LoadCompetitorDatabase_pre22(CDMCompetitorContainer& database, CKXBuffer& buffer, DWORD version) {
    QRV_TRY {
        // By registration; the first driver of a registration stays.
        std::map<std::string, CDriver> drivers;
        const DWORD driverCount = RecordReadCountDword(buffer, CDriver::kDiskMinimumSize);
        for (DWORD i = 0; i < driverCount; ++i) {
            CDriver driver;
            driver.Read_pre22(buffer, version);
            // The key is copied from the driver before the driver is moved into the map: std::move
            // is only a cast, and the pair builds its first member before its second.
            drivers.emplace(driver.GetRegistration(), std::move(driver));
        }

        const DWORD carCount = RecordReadCountDword(buffer, kDatabaseCarMinimumSize_pre22);
        std::vector<std::unique_ptr<CDMCompetitor>> competitors;
        competitors.reserve(carCount);
        for (DWORD i = 0; i < carCount; ++i) {
            auto competitor = std::make_unique<CDMCompetitor>(0);
            std::string registration;
            std::string number;
            std::string className;
            DWORD unusedDword = 0;
            BYTE unusedByte = 0;
            buffer >> registration >> unusedDword >> unusedByte >> number >> className;
            competitor->SetCarRegNumber(registration);
            competitor->SetNumber(number);
            competitor->SetClass(className);
            // This layout has no hidden field, so the bit is cleared explicitly.
            SetHidden(*competitor, false);
            const int transponders = RecordReadCount(buffer, 4);
            for (int t = 0; t < transponders; ++t) {
                DWORD transponder = 0;
                buffer >> transponder;
                competitor->AddTransponder(transponder);
            }
            std::vector<std::string> values;
            ReadTexts(buffer, values);
            // The car's own values come first and those of its drivers are appended below, so
            // their order decides which custom field each value lands in.
            for (const std::string& value : values)
                competitor->AddField(value);
            std::vector<std::string> carDrivers;
            ReadTexts(buffer, carDrivers);
            for (const std::string& driverRegistration : carDrivers) {
                auto it = drivers.find(driverRegistration);
                // A registration without a driver record is passed over; the car is still entered,
                // with whatever its other drivers supplied.
                if (it == drivers.end())
                    continue;
                // Used by reference and copied from, since another car may name the same driver.
                // The setters overwrite, so with drivers of 10 and 15 points the competitor ends
                // with 15, not 25, while the custom values of both are added.
                const CDriver& driver = it->second;
                competitor->SetDriverRegNumber(driver.GetRegistration());
                competitor->SetFirstName(driver.GetFirstName());
                competitor->SetLastName(driver.GetLastName());
                competitor->SetPoints(driver.GetPoints());
                for (const std::string& value : driver.GetAdditionalData())
                    competitor->AddField(value);
            }
            // Runs after the last driver, so that the combined list of car and driver values is
            // fitted once.
            competitor->CheckFields(database.GetFieldList());
            competitors.push_back(std::move(competitor));
        }
        EnterAll(database, competitors);
    }
    QRV_CATCH("LoadCompetitorDatabase_pre22()")
}
