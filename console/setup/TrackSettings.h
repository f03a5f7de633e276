// CTrackSettings: what the track dialog (CTrackDialog) decides, without a window: what its form
// shows for a track, the document that creates a new track, and what OK writes into an existing
// one.
//
// A new track (id -1) starts from the default track's length and unit, separation 100, timeout
// 2000 and photocells off, and is created by one data message 145 carrying this document (CR LF
// after every line, attributes in this order, values escaped):
//   <Track Name=".." Length="length x 100000, truncated" Units=".." TimeOut="typed, or 0 with
//          photocells off" Separation="typed">
//   <Timeline UniqueID="0" Description="SF" DecoderID="1" LoopID="4" LapCounter="1" InPit="0"
//   TrackOrder="0"/> <Timeline UniqueID="1" Description="SF-P" DecoderID="1" LoopID="3" LapCounter="1"
//   InPit="1" TrackOrder="1"/>
//   </Track>
// The timeout and separation go as typed: the server applies its own limits to them. A length
// whose hundred-thousandths do not fit 32 signed bits is refused (nothing is sent).
//
// An existing track changes through an editable copy and one synchronisation; the copy's setters
// raise the separation to 20 and a timeout other than 0 to 400 and then to the separation. The
// default track keeps its name and length: the form locks them and OK leaves them alone.
//
// The length is read as the operator typed it, with a point or his own decimal separator, and a
// length that is not a number, or has more decimals than the form shows, is refused; the whole numbers
// (timeout, separation) are read from their leading part.
//
// Threads: the user-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

class CRMComm;
class CTrack;

class CTrackSettings {
public:
    static constexpr const char* kDefaultTimeout = "2000";
    static constexpr const char* kDefaultSeparation = "100";
    static constexpr int kNameLimit = 30;
    static constexpr int kLengthLimit = 10;
    static constexpr int kSeparationLimit = 3;
    static constexpr int kTimeoutLimit = 4;
    // The field list whose first field's choices are the units of length.
    static constexpr int kTrackFieldList = 0;

    // What the form shows, and what OK reads back from it.
    struct Form {
        std::string name;
        std::string length;
        std::string unit;
        bool photocells = false;
        std::string timeout;
        std::string separation;
        // False for the default track: name and length locked.
        bool nameAndLengthEnabled = true;
    };

    // The title line's key for a new or an existing track.
    static const char* TitleKey(int trackID);
    // The shown track: the default track for a new one (-1), else the track of that id; null when
    // the mirror has none.
    static CTrack* FindShownTrack(CRMComm& client, int trackID);
    // The form for the shown track; false (form untouched) when there is none.
    static bool Fill(CRMComm& client, int trackID, Form& form);
    // The choices of the track fields' first field, as stored; none without a track field.
    static std::vector<std::string> UnitChoices(CRMComm& client);
    // The choice the unit combo box selects for `unit`: the first that begins with it, case
    // ignored, else the first; -1 without choices.
    static int SelectUnit(const std::vector<std::string>& choices, const std::string& unit);

    // A typed length: blank is 0; false (length untouched) when the text is not one number.
    static bool ReadLength(const std::string& text, double& length);
    // Whether a typed length leaves the speed without a length: blank, zero or below, or not a
    // number. The dialog's note asks for one in red only then.
    static bool IsLengthMissing(const std::string& text);
    // The length is a whole number of hundred-thousandths, as the form shows it and a new track's
    // document carries it: a length typed with more decimals is refused, never cut.
    static bool HasKeptDecimals(double length);
    // The leading integer of a text, 0 when it has none (saturated to 32 bits).
    static int ReadInteger(const std::string& text);
    // The length in hundred-thousandths of the unit, truncated from the digits typed; false when
    // it is not a number or does not fit.
    static bool LengthToWire(const std::string& text, int& value);

    // The new track's document; false (and no document) when the length does not fit.
    static bool MakeNewTrackXml(const Form& form, std::string& xml);
    // Sends the document as data message 145 through the client's module.
    static void SendNewTrack(CRMComm& client, const std::string& xml);
    // Writes the form into an editable copy of `track` and synchronises; the unit only when the
    // track has additional data to hold it. False, with nothing written, when the length is not a
    // number. A length left as the form showed it keeps the track's own (which may hold more
    // decimals than the form shows).
    static bool CommitModify(CRMComm& client, CTrack& track, const Form& form);
};
