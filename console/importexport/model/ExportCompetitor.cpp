/*
 * Builds the whole export as one string in memory and then hands it to a file replacement. Chosen
 * picks the competitors, ColumnNames gives the header, and MakeText writes one line for each
 * competitor in the same column order. The file name must be set before MakeText as well as before
 * DoExport, because it decides the separator.
 */
#include "console/importexport/model/ExportCompetitor.h"

#include "client/RMComm.h"
#include "common/SpreadsheetText.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Run.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "platform/Files.h"

namespace {

// These counts fix the width of header and rows together: six fixed columns + 2 + 8 = 16, or 6 + 6
// + 8 + 6 = 26 with driver names.
constexpr int kNormalTransponders = 2;
constexpr int kDriverTransponders = 6;
constexpr int kAdditionalFields = 8;
constexpr BYTE kHiddenFlag = 0x01;
// The competitor that stands for a class in the database.
constexpr const char* kClassPlaceholder = "ClassCompetitor";

// The text goes through SpreadsheetField before its quotes are doubled, so the outer quotes are
// never part of what that function sees. The name Al "Ace" is written as "Al ""Ace""".
void Quoted(std::string& out, const std::string& text) {
    out += '"';
    for (char c : SpreadsheetField(text)) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

// MakeText writes its fields by position, not by name, so a change of order or number here needs
// the same change there.
std::vector<std::string> CExportCompetitor::ColumnNames(bool driverIdentification) {
    std::vector<std::string> names = {"No",       "Class",           "FirstName",
                                      "LastName", "CarRegistration", "DriverRegistration"};
    const int transponders = driverIdentification ? kDriverTransponders : kNormalTransponders;
    for (int i = 1; i <= transponders; ++i)
        names.push_back("Transponder" + std::to_string(i));
    for (int i = 1; i <= kAdditionalFields; ++i)
        names.push_back("Additional" + std::to_string(i));
    if (driverIdentification)
        for (int i = 1; i <= kDriverTransponders; ++i)
            names.push_back("Driver" + std::to_string(i));
    return names;
}

// Scans the rows one by one; an unselected row with the same id does not count.
bool CExportCompetitor::IsCompetitorSelected(DWORD competitorId) const {
    QRV_TRY {
        if (m_source == nullptr)
            return false;
        for (int row = 0; row < m_source->GetRowCount(); ++row)
            if (m_source->IsRowSelected(row) && m_source->GetRowID(row) == competitorId)
                return true;
        return false;
    }
    QRV_CATCH("CExportCompetitor::IsCompetitorSelected()")
}

int CExportCompetitor::GetSelectedCount() const {
    int count = 0;
    if (m_source != nullptr)
        for (int row = 0; row < m_source->GetRowCount(); ++row)
            count += m_source->IsRowSelected(row) ? 1 : 0;
    return count;
}

// Asks for the default run on each call. MakeText therefore calls it once and uses that one answer
// for the header and the rows, which keeps their widths equal.
bool CExportCompetitor::IsDriverIdentification() const {
    if (m_client == nullptr)
        return false;
    const CRun* run = m_client->GetDefaultRun();
    return run != nullptr && run->GetParameterValue("DriverID") == 1;
}

std::vector<const CBaseCompetitor*> CExportCompetitor::Chosen(bool all, bool database) const {
    std::vector<const CBaseCompetitor*> chosen;
    if (m_client == nullptr)
        return chosen;
    // This branch looks at neither the source, the owner id nor `all`, so it works without a list.
    if (database) {
        for (CBaseCompetitor* c = m_client->CompetitorGetHead(kDatabase); c != nullptr;
             c = m_client->CompetitorGetNext(kDatabase))
            if ((c->GetFlags() & kHiddenFlag) == 0 && c->GetLastName() != kClassPlaceholder)
                chosen.push_back(c);
        return chosen;
    }
    if (m_source == nullptr)
        return chosen;
    for (int row = 0; row < m_source->GetRowCount(); ++row) {
        const CBaseCompetitor* c = m_client->CompetitorFind(m_ownerId, m_source->GetRowID(row));
        // Hidden competitors and rows whose id is not found under the owner are dropped even when
        // selected, so GetSelectedCount can exceed the number of lines written.
        if (c == nullptr || (c->GetFlags() & kHiddenFlag) != 0)
            continue;
        if (all || m_source->IsRowSelected(row))
            chosen.push_back(c);
    }
    return chosen;
}

std::string CExportCompetitor::MakeText(bool all, bool database) const {
    QRV_TRY {
        const bool driverIdentification = IsDriverIdentification();
        const char separator = m_fileName.find(".txt") != std::string::npos ? '\t' : ',';
        std::string out;
        const std::vector<std::string> names = ColumnNames(driverIdentification);
        for (std::size_t i = 0; i < names.size(); ++i) {
            Quoted(out, names[i]);
            if (i + 1 < names.size())
                out += separator;
        }
        out += "\r\n";
        const int transponders = driverIdentification ? kDriverTransponders : kNormalTransponders;
        for (const CBaseCompetitor* c : Chosen(all, database)) {
            auto text = [&](const std::string& field) {
                Quoted(out, field);
                out += separator;
            };
            text(c->GetNumber());
            text(c->GetClass());
            text(c->GetFirstName());
            text(c->GetLastName());
            text(c->GetCarRegistration());
            text(c->GetDriverRegistration());
            for (int i = 0; i < transponders; ++i) {
                // The separator is written for an empty slot too, which keeps later fields under
                // their headers: one transponder out of two gives the number followed by two
                // separators.
                if (i < c->GetTransponderCount())
                    out += TransponderToString(c->GetTransponder(i));
                out += separator;
            }
            for (int i = 0; i < kAdditionalFields; ++i)
                text(c->GetAdditionalField(i));
            if (driverIdentification)
                for (int i = 0; i < kDriverTransponders; ++i) {
                    // The name is looked up by the transponder in the same slot, so Driver3
                    // belongs to Transponder3; slots beyond the competitor's transponders stay
                    // empty.
                    if (i < c->GetTransponderCount())
                        Quoted(out, c->GetDriverName(c->GetTransponder(i, true)));
                    out += separator;
                }
            out += "\r\n";
        }
        return out;
    }
    QRV_CATCH("CExportCompetitor::MakeText()")
}

// The text is complete before the replacement starts, so nothing is written to disk while
// competitors are still being read.
bool CExportCompetitor::DoExport(bool all, bool database) const {
    QRV_TRY {
        if (m_fileName.empty())
            return false;
        return platform::ReplaceFileAtomically(m_fileName, MakeText(all, database));
    }
    QRV_CATCH("CExportCompetitor::DoExport()")
}
