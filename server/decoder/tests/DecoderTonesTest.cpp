// The decoder tune from real tone files: notation, tempo, rests, the default tune, damaged files.
#include "server/decoder/DecoderTones.h"

#include <gtest/gtest.h>

#include <fstream>

#include "kernel/QRVException.h"
#include "platform/tests/TempFolder.h"

namespace decoder_tones_test {

using Tones = std::vector<CDecoderTone>;

// Each test gets a fixture of its own and with it a new folder, so no tone file exists until a
// test calls Write.
class DecoderTonesTest : public ::testing::Test {
protected:
    std::filesystem::path File() const { return folder.Path() / "Config" / "DecoderTones.dat"; }
    void Write(const std::string& text) {
        std::filesystem::create_directories(File().parent_path());
        // Binary mode keeps the line breaks and the zero byte as given. Opening truncates, so a
        // loop can rewrite the file, and the temporary stream closes it before Read opens it.
        std::ofstream(File(), std::ios::binary) << text;
    }
    TempFolder folder;
};

TEST_F(DecoderTonesTest, TonesOfTheNotation) {
    struct Case {
        const char* name;
        std::string text;
        Tones tones;
    };
    // Each expected tone is frequency, duration in ms, pause in ms. At T60 a quarter lasts 1000,
    // so 4A1 gives 1000 and 8- a pause of 500, which replaces the usual 10. Without a T token a
    // quarter lasts 500. The zero byte row passes its length of 10, as a plain literal would end
    // at that byte.
    const Case cases[] = {
        {"empty file: the default tune", "", {{523, 62, 10}, {587, 62, 10}, {698, 125, 10}}},
        {"a rest is the pause of the tone before it", "T60 4A1 8- 4A2 ", {{440, 1000, 500}, {880, 1000, 10}}},
        {"a rest before any tone is dropped", "T60 8- 4A1 ", {{440, 1000, 10}}},
        {"sharps; an unknown note counts as a rest",
         "4#F1 4H1 4#E1 4#C2 ",
         {{369, 500, 500}, {554, 500, 10}}},
        {"the last token needs no space", "T240 2C1", {{261, 500, 10}}},
        {"a line break separates nothing", "4A1\r\n4B1 4B1", {{440, 500, 10}, {493, 500, 10}}},
        {"only the text before a zero byte counts", std::string("4A1 \0 4B1 ", 10), {{440, 500, 10}}},
        {"a length of 0 and an octave that is no digit", "0A1 16Ax ", {{440, 0, 10}, {220, 125, 10}}},
        {"a tempo of zero or below keeps the tempo", "T0 4A1 T-5 4A1 ", {{440, 500, 10}, {440, 500, 10}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Write(row.text);
        // A new object for each row, so a tempo set in one row can't reach the next.
        CDecoderTones tones(folder.Path());
        EXPECT_TRUE(tones.Read());
        EXPECT_EQ(tones.GetTones(), row.tones);
    }
}

TEST_F(DecoderTonesTest, AMissingFileIsMadeAndPlaysTheDefaultTune) {
    CDecoderTones tones(folder.Path());
    ASSERT_TRUE(tones.Read());
    EXPECT_TRUE(std::filesystem::exists(File()));
    EXPECT_EQ(std::filesystem::file_size(File()), 0u);
    EXPECT_EQ(tones.GetTones().size(), 3u);

    // One walk through the list, shared by everyone who plays it.
    const CDecoderTone* tone = tones.ToneGetHead();
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(tone->frequency, 523);
    EXPECT_EQ(tones.ToneGetNext()->frequency, 587);
    EXPECT_EQ(tones.ToneGetNext()->frequency, 698);
    EXPECT_EQ(tones.ToneGetNext(), nullptr);
    // Past the end the walk stays at null; only ToneGetHead starts it again.
    EXPECT_EQ(tones.ToneGetNext(), nullptr);
    EXPECT_EQ(tones.ToneGetHead()->frequency, 523);
}

TEST_F(DecoderTonesTest, ATokenThatEndsEarlyEndsTheReadingAndKeepsWhatCameBefore) {
    // In turn: an empty token between two spaces, a length without a note, a note without an
    // octave, and a sharp without its note.
    for (const std::string text : {"4A1  4B1 ", "4A1 4 4B1 ", "4A1 4A 4B1 ", "4A1 4# "}) {
        SCOPED_TRACE(text);
        Write(text);
        CDecoderTones tones(folder.Path());
        try {
            tones.Read();
            ADD_FAILURE() << "the damaged token was read";
        } catch (CQRVException* e) {
            CQRVExceptionPtr failure(e);
            EXPECT_EQ(failure->GetTrace().back(), "CDecoderTones::Read()");
        }
        // The 4B1 behind the damaged token is missing too, as reading stops there.
        EXPECT_EQ(tones.GetTones(), (Tones{{440, 500, 10}}));
    }
}

TEST_F(DecoderTonesTest, AFileThatCannotBeOpenedPlaysNothing) {
    // A folder where the file should be.
    std::filesystem::create_directories(File());
    CDecoderTones tones(folder.Path());
    // Unlike a missing or empty file, this gives no default tune.
    EXPECT_FALSE(tones.Read());
    EXPECT_TRUE(tones.GetTones().empty());
    EXPECT_EQ(tones.ToneGetHead(), nullptr);
}

}  // namespace decoder_tones_test
