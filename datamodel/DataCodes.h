// The data message codes: one 16-bit code per data message between a data root (or any other
// client of the race data) and its server module, the data manager or the result manager. The
// same code names a client's request and the server's answer or broadcast. Also spoken by the
// decoder manager (passings, 113; last passing id, 116; passing-store session key, 117; a decoder
// that numbers its passings afresh, 118; whether what it sent is stored, 119; a decoder whose
// passings the run being timed does not take, 120; the numberings of restored passings, 123).
//
// Codes are part of the wire format between programs: never renumber one. Light on purpose
// (fixed-width types only), so that every module and plug-in can include it.
#pragma once

#include "platform/Types.h"

namespace DataMessage {
inline constexpr WORD kConnect = 0;
inline constexpr WORD kDisconnect = 1;
inline constexpr WORD kGetAll = 2;
inline constexpr WORD kBackup = 3;
inline constexpr WORD kRestore = 4;
inline constexpr WORD kFieldAdd = 16;
inline constexpr WORD kFieldRemove = 17;
inline constexpr WORD kFieldModify = 18;
inline constexpr WORD kTracksAll = 32;
inline constexpr WORD kTrackAdd = 33;
inline constexpr WORD kTrackModify = 34;
inline constexpr WORD kTimelineAdd = 35;
inline constexpr WORD kTimelineModify = 36;
inline constexpr WORD kTimelineRemove = 37;
inline constexpr WORD kSectionAdd = 38;
inline constexpr WORD kSectionModify = 39;
inline constexpr WORD kSectionRemove = 40;
inline constexpr WORD kTrackRecordAdd = 41;
inline constexpr WORD kTrackRecordModify = 42;
inline constexpr WORD kTrackRecordRemove = 43;
inline constexpr WORD kEventsAll = 48;
inline constexpr WORD kEventAdd = 49;
inline constexpr WORD kEventModify = 50;
inline constexpr WORD kRunsAll = 64;
inline constexpr WORD kRunAdd = 65;
inline constexpr WORD kRunModify = 66;
inline constexpr WORD kRangeAdd = 67;
inline constexpr WORD kRangeModify = 68;
inline constexpr WORD kRangeRemove = 69;
inline constexpr WORD kAnnouncementAdd = 70;
inline constexpr WORD kAnnouncementModify = 71;
inline constexpr WORD kAnnouncementRemove = 72;
inline constexpr WORD kMergesAll = 80;
inline constexpr WORD kMergeAdd = 81;
inline constexpr WORD kMergeModify = 82;
inline constexpr WORD kMergeRowsAdd = 83;
inline constexpr WORD kMergeRowsModify = 84;
inline constexpr WORD kMergeRowsRemove = 85;
inline constexpr WORD kCompetitorsAdd = 96;
inline constexpr WORD kCompetitorsModify = 97;
inline constexpr WORD kCompetitorsRemove = 98;
inline constexpr WORD kPassingsAll = 112;
inline constexpr WORD kPassingsAdd = 113;
inline constexpr WORD kPassingsModify = 114;
inline constexpr WORD kPassingsStop = 115;
inline constexpr WORD kLastPassingID = 116;
inline constexpr WORD kPassingSessionKey = 117;
inline constexpr WORD kDecoderRenumbered = 118;
inline constexpr WORD kPassingsStored = 119;
// From the data manager to its own decoder manager: the run being timed took no passing of a
// decoder (DWORD decoder key, string track name, string run name). No reply.
inline constexpr WORD kPassingsNotInRun = 120;
// From the data manager to its own decoder manager, which tells its subscribers: whether changes
// and passings wait for the disk (DWORD 1 waiting, 0 all on it; DWORD passings waiting; string the
// file and the system's reason, empty once on the disk). Never held behind the changes. No reply.
inline constexpr WORD kDataFolderState = 121;
// From the data manager to its own decoder manager: a decoder's passings that did not fit in memory
// while the disk refused are to be asked of it again (DWORD decoder id, DWORD first and DWORD last
// passing number). No reply.
inline constexpr WORD kAskPassingsAgain = 122;
// From the decoder manager of this server to its data manager, right before restored passings
// (113): their numberings (DWORD count, then each one's DWORD decoder id, DWORD passing number,
// DWORD numbering). A passing of a numbering its decoder has left is stored once by what it holds,
// not by its number, and counts for none of the present numbering's numbers. No reply.
inline constexpr WORD kRestoredNumberings = 123;
inline constexpr WORD kTxTranslationAdd = 128;
inline constexpr WORD kTxTranslationModify = 129;
inline constexpr WORD kTxTranslationRemove = 130;
inline constexpr WORD kEventStructureXml = 144;
inline constexpr WORD kTrackXml = 145;
inline constexpr WORD kEventXml = 146;
inline constexpr WORD kChampionshipAdd = 257;
inline constexpr WORD kChampionshipModify = 258;
inline constexpr WORD kChampionshipRemove = 259;
}  // namespace DataMessage
