/*
 * Converts a track into the texts of a form, and a form back into either an XML document for a new
 * track or changes on an editable copy of an existing one. Filling the form picks the shown track,
 * formats its length and chooses a unit; the same form later goes to the document builder or to
 * the commit. The functions keep no state between calls, so whatever the commit must know about
 * the filling travels in the form: the lock on name and length, and the length text exactly as it
 * was shown. Number texts pass through a few shared readers, so blank, signed and oversized input
 * is treated alike on both ways out.
 */
#include "console/setup/TrackSettings.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "client/RMComm.h"
#include "common/LanguageLocale.h"
#include "common/ProgramContext.h"
#include "common/XmlDocument.h"
#include "datamodel/BaseField.h"
#include "datamodel/DataCodes.h"
#include "datamodel/Track.h"
#include "kernel/BaseModule.h"
#include "kernel/Format.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

namespace {

// One row of the table below; loop and inPit become the LoopID and InPit attributes, while the
// row's position gives UniqueID and TrackOrder.
struct TimelineValues {
    const char* description;
    int loop;
    int inPit;
};

// The two timelines every new track starts with: the finish line and the pit lane's line.
constexpr TimelineValues kTimelines[] = {{"SF", 4, 0}, {"SF-P", 3, 1}};

// The cast matters: a plain char may be negative for non-ASCII text, and std::isspace is undefined
// for such values.
bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the leading whole number of `text` from `at`: a sign and digits, as a C library
// reads it; 0 when there is no digit.
size_t IntegerLength(const std::string& text, size_t at) {
    size_t end = at;
    if (end < text.size() && (text[end] == '+' || text[end] == '-'))
        ++end;
    const size_t digits = end;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    // A lone sign counts as no number, so "-" gives 0 while "-5" gives 2.
    return end == digits ? 0 : end - at;
}

// Returns the text's size when it is all space; IntegerLength accepts that position and reports 0.
size_t SkipSpace(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    return at;
}

// An empty `start` matches every text. Characters are folded one byte at a time, so letters of
// more than one byte in UTF-8 are not matched across case in the usual C locale.
bool StartsWithNoCase(const std::string& text, const std::string& start) {
    if (start.size() > text.size())
        return false;
    for (size_t i = 0; i < start.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(start[i])))
            return false;
    return true;
}

// As the operator reads and types it: with the decimal separator of the console's language.
std::string FormatLength(double length) {
    // Five decimals, rounded: 1.2345678 is shown as 1.23457. CommitModify compares against this
    // very text, so a change of format here also changes what counts as an untouched length.
    return languagelocale::ShowDecimals(DoubleToString(length, "%0.5lf"));
}

}  // namespace

const char* CTrackSettings::TitleKey(int trackID) {
    return trackID == -1 ? "lgLabel_Create_New_Track" : "lgLabel_Change_Track_Settings";
}

// The test for -1 has to come before the cast, which would turn it into the id 0xFFFFFFFF.
CTrack* CTrackSettings::FindShownTrack(CRMComm& client, int trackID) {
    QRV_TRY {
        if (trackID == -1)
            return client.GetDefaultTrack();
        return client.TrackFind(static_cast<DWORD>(trackID));
    }
    QRV_CATCH("CTrackSettings::FindShownTrack()")
}

bool CTrackSettings::Fill(CRMComm& client, int trackID, Form& form) {
    QRV_TRY {
        CTrack* shown = FindShownTrack(client, trackID);
        if (shown == nullptr)
            return false;
        const bool isNew = trackID == -1;
        CTrack* defaultTrack = client.GetDefaultTrack();
        if (defaultTrack != nullptr && static_cast<int>(defaultTrack->GetID()) == trackID) {
            // This is a translated label and not the track's name, and the length is blank;
            // CommitModify must therefore skip both while the flag is false, or it would store the
            // label and a length of 0.
            form.name = CProgramContext::Translate("lgLabel_Default_Track_Settings");
            form.length.clear();
            form.nameAndLengthEnabled = false;
        } else {
            form.name = isNew ? CProgramContext::Translate("lgLabel_New_Track") : shown->GetName();
            form.length = FormatLength(shown->GetLength());
            form.nameAndLengthEnabled = true;
        }
        const std::vector<std::string> choices = UnitChoices(client);
        const int unit = SelectUnit(choices, shown->GetAdditionalField(0));
        form.unit = unit >= 0 ? choices[static_cast<size_t>(unit)] : std::string();
        form.separation = isNew ? kDefaultSeparation : std::to_string(shown->GetPhotocellSeparation());
        const DWORD timeout = isNew ? 0 : shown->GetPhotocellTimeout();
        form.timeout = timeout == 0 ? kDefaultTimeout : std::to_string(timeout);
        form.photocells = timeout != 0;
        return true;
    }
    QRV_CATCH("CTrackSettings::Fill()")
}

std::vector<std::string> CTrackSettings::UnitChoices(CRMComm& client) {
    QRV_TRY {
        if (client.FieldGetCount(kTrackFieldList) <= 0)
            return {};
        const CBaseField* field = client.FieldGetHead(kTrackFieldList, 0);
        return field != nullptr ? field->GetChoices() : std::vector<std::string>();
    }
    QRV_CATCH("CTrackSettings::UnitChoices()")
}

// With choices "Miles" and "Kilometers", the unit "kilo" gives 1; an empty or unknown unit gives
// 0, the first choice.
int CTrackSettings::SelectUnit(const std::vector<std::string>& choices, const std::string& unit) {
    if (choices.empty())
        return -1;
    for (size_t i = 0; i < choices.size(); ++i)
        if (StartsWithNoCase(choices[i], unit))
            return static_cast<int>(i);
    return 0;
}

bool CTrackSettings::ReadLength(const std::string& text, double& length) {
    // Blank is caught before the number reader and succeeds with 0, so a caller that needs a real
    // length must check for it separately.
    if (text.find_first_not_of(" \t") == std::string::npos) {
        length = 0;
        return true;
    }
    return TypedToDouble(text, length);
}

bool CTrackSettings::IsLengthMissing(const std::string& text) {
    double length = 0;
    // Written as a negated comparison so that a NaN also counts as missing.
    return !ReadLength(text, length) || !(length > 0);
}

bool CTrackSettings::HasKeptDecimals(double length) {
    // What lies within rounding error of a whole count is that count (a typed 1.23457 is
    // 123456.99999999999 as a double).
    const double scaled = length * 100000.0;
    // The tolerance grows with the value because the error of a double does. 1.23457 passes;
    // 1.234567 gives 123456.7, which is 0.3 from a whole count, and fails.
    return std::isfinite(scaled) &&
           std::fabs(scaled - std::round(scaled)) <= 1e-9 + std::fabs(scaled) * 1e-12;
}

int CTrackSettings::ReadInteger(const std::string& text) {
    const size_t at = SkipSpace(text);
    const size_t length = IntegerLength(text, at);
    if (length == 0)
        return 0;
    // Only the sign and digits are handed over: " 250 ms" yields "250". Beyond 64 bits strtoll
    // itself stops at its limit, and the checks below then bring the value to the 32-bit limit.
    const long long value = std::strtoll(text.substr(at, length).c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool CTrackSettings::LengthToWire(const std::string& text, int& value) {
    double length = 0;
    if (!ReadLength(text, length))
        return false;
    // A typed 21474.83647 is 2147483646.9999998 hundred-thousandths as a double: what lies within
    // rounding error of a whole count is that count, so the length sent is the length typed.
    double scaled = length * 100000.0;
    const double nearest = std::round(scaled);
    // Near a whole count the value snaps to it, otherwise the fraction is cut: 1.234567 becomes
    // 123456. Plain truncation would turn a typed 1.23457 into 123456 as well.
    scaled = std::fabs(scaled - nearest) <= 1e-9 + std::fabs(nearest) * 1e-12 ? nearest : std::trunc(scaled);
    // Checked after the rounding, so 21474.83647 just fits as 2147483647 and 21474.83648 is
    // refused. It must precede the cast, since converting an out-of-range double to int is
    // undefined.
    if (!std::isfinite(scaled) || scaled > static_cast<double>(INT_MAX) ||
        scaled < static_cast<double>(INT_MIN))
        return false;
    value = static_cast<int>(scaled);
    return true;
}

// `xml` is assigned only after the document has proved valid, so a false return leaves the
// caller's string as it was.
bool CTrackSettings::MakeNewTrackXml(const Form& form, std::string& xml) {
    QRV_TRY {
        int length = 0;
        if (!LengthToWire(form.length, length))
            return false;
        CXmlDocument document;
        document.ElementAdd("Track");
        document.AttributeSet("Name", form.name);
        document.AttributeSet("Length", std::to_string(length));
        document.AttributeSet("Units", form.unit);
        document.AttributeSet("TimeOut", form.photocells ? form.timeout : std::string("0"));
        document.AttributeSet("Separation", form.separation);
        document.LevelDown();
        int uniqueID = 0;
        for (const TimelineValues& timeline : kTimelines) {
            document.ElementAdd("Timeline");
            // The increment happens here, which is why TrackOrder below subtracts 1 to carry the
            // same number: 0 for the first timeline, 1 for the second.
            document.AttributeSet("UniqueID", std::to_string(uniqueID++));
            document.AttributeSet("Description", timeline.description);
            document.AttributeSet("DecoderID", "1");
            document.AttributeSet("LoopID", std::to_string(timeline.loop));
            document.AttributeSet("LapCounter", "1");
            document.AttributeSet("InPit", std::to_string(timeline.inPit));
            document.AttributeSet("TrackOrder", std::to_string(uniqueID - 1));
        }
        document.LevelUp();
        if (!document.DocumentIsValid())
            return false;
        xml = document.DocumentGet();
        return true;
    }
    QRV_CATCH("CTrackSettings::MakeNewTrackXml()")
}

// Without a module it returns silently, so the caller cannot tell from here whether anything was
// sent.
void CTrackSettings::SendNewTrack(CRMComm& client, const std::string& xml) {
    QRV_TRY {
        CBaseModule* module = client.GetModule();
        if (module == nullptr)
            return;
        auto message = std::make_unique<CMessage>(DataMessage::kTrackXml, module);
        *message << xml;
        module->Send(std::move(message));
    }
    QRV_CATCH("CTrackSettings::SendNewTrack()")
}

// The length is read before a copy is requested, so a refused length leaves nothing half changed.
// True does not prove that something was written: it is also returned when the client gives no
// copy. Negative separations and timeouts become 0 before the unsigned cast, which would otherwise
// make them huge.
bool CTrackSettings::CommitModify(CRMComm& client, CTrack& track, const Form& form) {
    QRV_TRY {
        double length = 0;
        if (form.nameAndLengthEnabled && !ReadLength(form.length, length))
            return false;
        CModifyTrack* copy = client.TrackGetModify(&track);
        if (copy == nullptr)
            return true;
        if (form.nameAndLengthEnabled) {
            copy->SetName(form.name);
            // A track of 1.2345678 is shown as 1.23457; if that text comes back unchanged, the
            // stored 1.2345678 is written again instead of the rounded value.
            copy->SetLength(form.length == FormatLength(track.GetLength()) ? track.GetLength() : length);
        }
        if (!track.GetAdditionalData().empty())
            copy->SetAddData(0, form.unit);
        const int separation = ReadInteger(form.separation);
        copy->SetPhotocellSeparation(static_cast<DWORD>(separation < 0 ? 0 : separation));
        const int timeout = ReadInteger(form.photocells ? form.timeout : std::string("0"));
        copy->SetPhotocellTimeout(static_cast<DWORD>(timeout < 0 ? 0 : timeout));
        client.Synchronize();
        return true;
    }
    QRV_CATCH("CTrackSettings::CommitModify()")
}
