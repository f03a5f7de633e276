// What the track dialog decides without a window: how typed numbers are read, which lengths fit the
// new track's document, which unit the form selects, and the document itself, read back by
// Python's XML parser rather than our own.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/setup/TrackSettings.h"
#include "platform/tests/CommaLocale.h"
#include "platform/tests/TempFolder.h"

namespace track_settings_test {

// Lengths are read as typed on a German desktop, with the comma or the point; whole numbers
// (timeout, separation) from their leading part.
TEST(TrackSettingsTest, LengthsAreReadAsTypedAndWholeNumbersFromTheirLeadingPart) {
    // Declared before the loop, so it stands for the whole test; "1,234" and "1.234" must both
    // give 1.234 while it does.
    CommaDesktop desktop;
    struct Row {
        const char* text;
        bool length;
        double number;
        int integer;
    };
    // The two readers part ways on the same text: "1e3" is no length, since exponents are refused,
    // yet as a whole number it gives 1, reading up to the e. Whole numbers beyond the range of int
    // stop at its ends, so 99999999999 gives INT_MAX.
    const Row rows[] = {
        {"1,234", true, 1.234, 1},
        {"1.234", true, 1.234, 1},
        {"12.5", true, 12.5, 12},
        {"12.5km", false, 0, 12},
        {"km", false, 0, 0},
        {"", true, 0, 0},
        {"  -3", true, -3, -3},
        {"1e3", false, 0, 1},
        {".5", true, 0.5, 0},
        {"inf", false, 0, 0},
        {"+7", true, 7, 7},
        {"-", false, 0, 0},
        {"99999999999", true, 99999999999.0, INT_MAX},
        {"-99999999999", true, -99999999999.0, INT_MIN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // No row expects the number -1, so finding it again shows that a refused text leaves the
        // output as it was.
        double length = -1;
        EXPECT_EQ(CTrackSettings::ReadLength(row.text, length), row.length);
        EXPECT_EQ(length, row.length ? row.number : -1);
        EXPECT_EQ(CTrackSettings::ReadInteger(row.text), row.integer);
    }
}

TEST(TrackSettingsTest, OnlyLengthsWhoseHundredThousandthsFit32BitsGoIntoTheDocument) {
    struct Row {
        const char* text;
        bool fits;
        int value;
    };
    // The value is the length times 100000 with the rest cut towards zero: 0.000019 gives 1.9 and
    // so 1, and its negative gives -1, not -2. 0.29 must still come out as 29000, although it has
    // no exact binary form and a plain cut of the product could give 28999. The limits are those
    // of int: 21474.83647 is the last length that fits, while the negative side reaches one step
    // further.
    const Row rows[] = {
        {"12.5", true, 1250000},           {"0.000019", true, 1},     {"-0.000019", true, -1},
        {"1.234", true, 123400},           {"0.29", true, 29000},     {"letters", false, 0},
        {"21474.83647", true, 2147483647}, {"21474.83648", false, 0}, {"-21474.83648", true, INT_MIN},
        {"-21474.83649", false, 0},        {"99999", false, 0},       {"1e300", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        int value = 0;
        // An ASSERT, so a wrong verdict ends the test before a value without meaning is compared.
        ASSERT_EQ(CTrackSettings::LengthToWire(row.text, value), row.fits);
        if (row.fits) {
            EXPECT_EQ(value, row.value);
        }
        // The same text goes through a whole form: the document must be refused exactly when its
        // length is, not written with some other number.
        CTrackSettings::Form form;
        form.length = row.text;
        std::string xml;
        EXPECT_EQ(CTrackSettings::MakeNewTrackXml(form, xml), row.fits);
    }
}

TEST(TrackSettingsTest, TheUnitSelectedIsTheFirstChoiceThatBeginsWithTheTrackUnit) {
    const std::vector<std::string> choices = {"Km", "Miles", "Meters"};
    struct Row {
        const char* unit;
        int selected;
    };
    // "M" begins both Miles and Meters and the earlier one wins; "me" passes over Miles and gives
    // 2. Case does not count. A unit that no choice begins with, such as Furlongs, falls back to
    // the first entry.
    const Row rows[] = {{"Miles", 1}, {"miles", 1}, {"M", 1}, {"me", 2}, {"Furlongs", 0}, {"", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.unit);
        EXPECT_EQ(CTrackSettings::SelectUnit(choices, row.unit), row.selected);
    }
    // An empty list has no first entry to fall back on, so the answer is -1.
    EXPECT_EQ(CTrackSettings::SelectUnit({}, "Km"), -1);
}

// The document's elements and attributes in document order as Python's ElementTree reads them:
// one line per element, "tag|name=value|...".
std::string ReadWithPython(const std::string& xml) {
    TempFolder folder;
    const auto file = folder.Path() / "track.xml";
    // Binary mode keeps each CR LF as it was made. The unnamed stream is closed at the end of the
    // statement, so the file is complete before Python opens it.
    std::ofstream(file, std::ios::binary) << xml;
    // iter() starts with the root itself, so the Track line comes first. The attributes are joined
    // in the order they were read, so the comparison covers their order as well as their values.
    const std::string script =
        "import sys, xml.etree.ElementTree as T\n"
        "for e in T.parse(sys.argv[1]).getroot().iter():\n"
        "    print('|'.join([e.tag] + ['%s=%s' % a for a in e.attrib.items()]))\n";
    const auto scriptFile = folder.Path() / "read.py";
    std::ofstream(scriptFile) << script;
    const std::string command = std::string(TARVEX_PYTHON) + " " + scriptFile.string() + " " + file.string();
    std::string output;
    // If the command cannot be started, the output stays empty and the caller's comparison fails.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        size_t read = 0;
        // Reads to the end of the output before closing the pipe. The buffer has no terminating
        // zero, so the count has to go along with it.
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, read);
        // A document that is not well-formed makes the script end with an exception and a non-zero
        // status, which shows up here together with the command.
        EXPECT_EQ(::pclose(pipe), 0) << command;
    }
    return output;
}

TEST(TrackSettingsTest, TheNewTrackDocumentReadsBackWithItsTwoFixedTimelines) {
    // The same two lines are expected after each track, whatever the form holds.
    const std::string timelines =
        "Timeline|UniqueID=0|Description=SF|DecoderID=1|LoopID=4|LapCounter=1|InPit=0|TrackOrder=0\n"
        "Timeline|UniqueID=1|Description=SF-P|DecoderID=1|LoopID=3|LapCounter=1|InPit=1|TrackOrder=1\n";
    struct Row {
        const char* name;
        CTrackSettings::Form form;
        std::string track;
    };
    // The first flag decides the timeout: off, the typed 1500 becomes 0; on, 5 is written as
    // typed. An empty length turns into 0, while an empty separation stays an empty attribute.
    const Row rows[] = {
        {"photocells off: timeout 0, separation as typed",
         {"Ring & \"Oval\" <1>", "12.5", "Km", false, "1500", "100", true},
         "Track|Name=Ring & \"Oval\" <1>|Length=1250000|Units=Km|TimeOut=0|Separation=100\n"},
        {"photocells on: both as typed, the server clamps them",
         {"Kart'n Go", "0.8", "", true, "5", "7", true},
         "Track|Name=Kart'n Go|Length=80000|Units=|TimeOut=5|Separation=7\n"},
        {"no length typed",
         {"Hill", "", "Miles", false, "", "", true},
         "Track|Name=Hill|Length=0|Units=Miles|TimeOut=0|Separation=\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string xml;
        ASSERT_TRUE(CTrackSettings::MakeNewTrackXml(row.form, xml));
        // The parser undoes the escaping, so a name with quotes, an ampersand and angle brackets
        // must come back just as it was typed.
        EXPECT_EQ(ReadWithPython(xml), row.track + timelines);
        // Four lines, each ended by CR LF, without declaration or indentation.
        EXPECT_EQ(xml.rfind("<Track ", 0), 0u) << xml;
        // Each search starts two characters on, behind the pair just found. The four are the
        // opening tag, the two timelines and the closing tag.
        size_t lines = 0;
        for (size_t at = xml.find("\r\n"); at != std::string::npos; at = xml.find("\r\n", at + 2))
            ++lines;
        EXPECT_EQ(lines, 4u) << xml;
        // The first line feed must be the one in the first CR LF; a bare line feed ahead of it
        // would be found at a smaller position.
        EXPECT_EQ(xml.find('\n'), xml.find("\r\n") + 1);
        // The closing tag has 8 characters and CR LF adds 2, hence the 10.
        EXPECT_EQ(xml.substr(xml.size() - 10), "</Track>\r\n");
    }
}

}  // namespace track_settings_test
