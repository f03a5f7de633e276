// Every record and view form a client reads from the server refuses a message cut anywhere:
// each is written by its own writer and read back from every shorter prefix.
#include <gtest/gtest.h>

#include <functional>

#include "datamodel/BaseAnnouncement.h"
#include "datamodel/BaseChampionship.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/BaseField.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/BasePassing.h"
#include "datamodel/BaseRun.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/DMDecoder.h"
#include "datamodel/DMPort.h"
#include "datamodel/DMTSU.h"
#include "datamodel/DatafeedSettings.h"
#include "datamodel/DecoderRecordWire.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/ViewWire.h"
#include "datamodel/tests/RecordTestUtil.h"
#include "kernel/Message.h"

namespace wire_prefix_test {

// Returns the bytes of one complete message. The writer runs at once, so the records it captures
// by reference are read in the state they have at that moment.
Bytes Written(const std::function<void(CKXBuffer&)>& write) {
    CMessage message(0, 0, 0, 0);
    write(message);
    return WrittenBytes(message);
}

// Readers that start after the id get it read first, as their callers do.
void SkipId(CKXBuffer& message) {
    // The value is dropped; only the move past four bytes matters. When a cut falls inside the id,
    // it is this extraction that has to refuse the message.
    DWORD id = 0;
    message >> id;
}

// One form under test: its label for the failure trace, a complete message, and a reader that has
// to throw on each shorter version of it. This works only if the reader needs the message down to
// its last byte.
struct WireForm {
    const char* name;
    Bytes good;
    std::function<void(CKXBuffer&)> read;
};

// Builds one valid message per form, mostly from default records, then hands each to the prefix
// check. A new form needs just one more table entry, with a reader that consumes exactly what its
// writer wrote.
TEST(WirePrefix, EveryFormTheClientsReadRefusesACutMessage) {
    CBasePassing passing(7);
    CBaseCompetitor competitor;
    CBaseEvent event;
    // A non-empty name gives the record text bytes, so that some cuts fall inside a text and not
    // only between values.
    event.SetName("Summer Cup");
    CBaseRun run;
    run.SetName("Heat 1");
    CBaseTrack track;
    CBaseMerge merge;
    CBaseField field;
    CBaseAnnouncement announcement;
    CBaseChampionship championship;
    CBaseTxTranslation translation;
    CDMDecoder decoder;
    CDMPort port;
    CDMTSU tsu;
    CDatafeedSettingsRecord settings;
    // Fills one of the reserved texts, so that cuts also fall within its characters.
    settings.reservedText[1] = "kept";
    SLapRowWire lapRow;
    lapRow.passingId = 3;
    // Used for the structure form and again to read the rows, so the cells written below must keep
    // this order: text, time, transponders.
    const std::vector<CVGColumn> columns = {CVGColumn(kColumnText, "Name", "lgName", 120, 0),
                                            CVGColumn(kColumnTime, "Lap", "lgLap", 60, 1),
                                            CVGColumn(kColumnTransponders, "Tx", "lgTx", 60, 0)};
    // One group and one row, enough for cuts in the group list, the row head and each kind of cell
    // used here.
    const Bytes rows = Written([&](CKXBuffer& b) {
        ViewRowsHeadToMessage(b, 12, {{1, "Class A"}}, 1);
        ViewRowHeadToMessage(b, 100, 1, 0);
        ViewCell::WriteText(b, "Ann", 0);
        ViewCell::WriteTime(b, 61000000, 0);
        // Two numbers, so that a cut can also fall between entries, where the count promises more
        // than follows.
        ViewCell::WriteTransponders(b, {4711, 4712}, 0);
    });
    SPingBoxWire pingBox;
    pingBox.code = "PB1";

    // The writers run while this table is built and leave finished bytes behind. The readers are
    // stored and called later, once for each cut.
    const WireForm forms[] = {
        {"passing", Written([&](CKXBuffer& b) { passing.PassingToMessage(b); }),
         [](CKXBuffer& m) {
             SkipId(m);
             // Each call reads into a new record, so nothing from the previous prefix can hide a
             // missing value. The other record readers below do the same.
             CBasePassing(0).MessageToPassing(m);
         }},
        {"competitor", Written([&](CKXBuffer& b) { competitor.CompetitorToMessage(b); }),
         [](CKXBuffer& m) {
             SkipId(m);
             CBaseCompetitor().MessageToCompetitor(m);
         }},
        {"event", Written([&](CKXBuffer& b) { event.EventToMessage(b); }),
         [](CKXBuffer& m) {
             SkipId(m);
             CBaseEvent().MessageToEvent(m);
         }},
        {"run", Written([&](CKXBuffer& b) { run.RunToMessage(b); }),
         [](CKXBuffer& m) {
             SkipId(m);
             CBaseRun().MessageToRun(m);
         }},
        {"track", Written([&](CKXBuffer& b) { track.TrackToMessage(b); }),
         [](CKXBuffer& m) {
             SkipId(m);
             CBaseTrack().MessageToTrack(m);
         }},
        {"merge", Written([&](CKXBuffer& b) { merge.MergeToMessage(b); }),
         [](CKXBuffer& m) {
             SkipId(m);
             CBaseMerge().MessageToMerge(m);
         }},
        {"field", Written([&](CKXBuffer& b) { field.FieldsToMessage(b); }),
         [](CKXBuffer& m) { CBaseField().MessageToField(m); }},
        {"announcement", Written([&](CKXBuffer& b) { announcement.AnnouncementToMessage(b); }),
         [](CKXBuffer& m) {
             SkipId(m);
             CBaseAnnouncement().MessageToAnnouncement(m);
         }},
        {"championship", Written([&](CKXBuffer& b) { championship.ChampionshipToMessage(b); }),
         [](CKXBuffer& m) {
             SkipId(m);
             CBaseChampionship().MessageToChampionship(m);
         }},
        {"transponder translation", Written([&](CKXBuffer& b) { translation.TxTranslationToMessage(b); }),
         [](CKXBuffer& m) {
             SkipId(m);
             CBaseTxTranslation().MessageToTxTranslation(m);
         }},
        {"decoder", Written([&](CKXBuffer& b) { decoder.DecoderToMessage(b); }),
         [](CKXBuffer& m) {
             SkipId(m);
             CDMDecoder().MessageToDecoder(m);
         }},
        {"port", Written([&](CKXBuffer& b) { port.PortToMessage(b); }),
         [](CKXBuffer& m) {
             SkipId(m);
             CDMPort().MessageToPort(m);
         }},
        {"TSU", Written([&](CKXBuffer& b) { tsu.TSUToMessage(b); }),
         [](CKXBuffer& m) {
             SkipId(m);
             CDMTSU().MessageToTSU(m);
         }},
        {"datafeed settings", Written([&](CKXBuffer& b) { settings.RecordToMessage(b); }),
         [](CKXBuffer& m) { CDatafeedSettingsRecord().MessageToRecord(m); }},
        {"lap row", Written([&](CKXBuffer& b) { lapRow.ToMessage(b); }),
         [](CKXBuffer& m) { SLapRowWire().FromMessage(m); }},
        {"lap rows with their count", Written([&](CKXBuffer& b) {
             // The count is written by hand, as ToMessage covers a single row. It must match the
             // number of rows that follow, or the whole message would not be valid itself.
             b << DWORD(2);
             lapRow.ToMessage(b);
             lapRow.ToMessage(b);
         }),
         [](CKXBuffer& m) {
             // The count is read once, when the loop starts. A cut inside it must be refused
             // there, and a later cut by the row it falls in, so a message ending exactly after
             // the first row fails on the second.
             for (DWORD n = SLapRowWire::ReadCount(m); n > 0; --n)
                 SLapRowWire().FromMessage(m);
         }},
        {"view structure", Written([&](CKXBuffer& b) { ViewStructureToMessage(b, 12, columns); }),
         [](CKXBuffer& m) { MessageToViewStructure(m); }},
        {"view rows", rows, [&columns](CKXBuffer& m) { MessageToViewRows(m, columns); }},
        {"decoder status", Written([](CKXBuffer& b) { SDecoderStatusWire().ToMessage(b); }),
         [](CKXBuffer& m) { SDecoderStatusWire().FromMessage(m); }},
        {"ping box", Written([&](CKXBuffer& b) { pingBox.ToMessage(b); }),
         [](CKXBuffer& m) { SPingBoxWire().FromMessage(m); }},
    };
    for (const WireForm& form : forms) {
        // Names the form in a failure report, since all forms share the one check below.
        SCOPED_TRACE(form.name);
        ExpectEveryPrefixRefused(form.good, form.read);
    }
}

}  // namespace wire_prefix_test
