// The picture object: where a picture goes in its box, which names it takes, pictures of each kind
// made here stored in a record, read back and drawn, a damaged one drawing the hint, the copy put
// on the server only when the server's differs, the black header, natural size, the file chooser
// and the copy.
#include "console/print/layout/Picture.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/tests/PrintTestSupport.h"

namespace picture_test {

using templatetest::Bytes;

// A window with the document's file services and print request.
class CPictureWindow : public printtest::CRecordingWindow {
public:
    // The picture asks for this through its window. A test changes blackHeader between two draws
    // to switch the black header on.
    int GetUseBlackHeader() const override { return blackHeader; }
    // The fake file services live inside the window, and a picture that is destroyed cancels its
    // open request there. Declare the window before its pictures, so that C++ destroys the
    // pictures first.
    CFileServices* GetFileServices() override { return &files; }
    int blackHeader = 0;
    templatetest::CFakeFileServices files;
};

// Also serves as the expected image for a canvas on which nothing was drawn. QImage compares
// format and pixels, so both have to come from here.
QImage Plain(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Encodes in memory, so the tests need no image files on disk. The format is named by the caller
// and does not come from a file name. A missing encoder shows up as a failed expectation with the
// format's name.
Bytes Encoded(const QImage& image, const char* format) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return Bytes(data.begin(), data.end());
}

// A GIF of one colour, written here: a 128-colour table and 8-bit LZW codes with a clear code
// before the table would grow past them, so every code is one byte.
Bytes Gif(int width, int height, QColor colour) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    // GIF stores its 16-bit numbers with the low byte first: 300 would be written as 44, 1.
    auto word = [&](int v) {
        out.push_back(static_cast<BYTE>(v & 0xFF));
        out.push_back(static_cast<BYTE>(v >> 8));
    };
    word(width);
    word(height);
    out.push_back(0xF6);  // global table of 128 entries
    out.push_back(0);
    out.push_back(0);
    // Only entry 1 has the colour and the rest are black, so a decoder that reads a wrong index
    // gives a visibly wrong picture.
    for (int i = 0; i < 128; ++i) {
        out.push_back(static_cast<BYTE>(i == 1 ? colour.red() : 0));
        out.push_back(static_cast<BYTE>(i == 1 ? colour.green() : 0));
        out.push_back(static_cast<BYTE>(i == 1 ? colour.blue() : 0));
    }
    out.push_back(',');
    word(0);
    word(0);
    word(width);
    word(height);
    // No colour table of its own and no interlacing: the pixels use the global table and run from
    // top to bottom.
    out.push_back(0);
    out.push_back(7);  // minimum code size: codes of 8 bits
    Bytes codes;
    // With a minimum size of 7, code 128 clears, 129 ends and new entries start at 130. A run of
    // 100 pixels adds at most 99 entries and ends near 229, below the 256 at which codes would
    // become 9 bits wide. A much longer run between clears would break the one-byte codes.
    for (int i = 0; i < width * height; ++i) {
        if (i % 100 == 0)
            codes.push_back(128);  // clear
        codes.push_back(1);
    }
    codes.push_back(129);  // end
    // GIF data goes in blocks of at most 255 bytes, each after its length. A picture of 40 × 20
    // has 800 pixel codes, 8 clears and one end code, 809 in all, so the blocks hold 255, 255, 255
    // and 44 bytes.
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        std::size_t n = std::min<std::size_t>(255, codes.size() - at);
        out.push_back(static_cast<BYTE>(n));
        out.insert(out.end(), codes.begin() + static_cast<long>(at),
                   codes.begin() + static_cast<long>(at + n));
    }
    // A block of length 0 ends the image data; without it a decoder would take the closing
    // semicolon for another length.
    out.push_back(0);
    out.push_back(';');
    return out;
}

// The record of a picture object with these bytes, type code first, written field by field.
Bytes Record(const std::string& name, const Bytes& bytes, int keep = 0) {
    // The order and width of these fields are the format that CPicture::Serialize reads and
    // writes, so a change there has to be made here too. The box is at (130, 40) and measures 300
    // × 80, hence the pixel (280, 80) that several tests look at as its middle.
    CPrintDatablock block;
    block << CDrawObject::kTypePicture << 130 << 40 << 300 << 80 << 1 << 0 << name << 0 << keep << 1
          << static_cast<DWORD>(bytes.size());
    // WriteBuffer stores no length, so the count has to be written before the bytes. With no bytes
    // the record ends in that count, which the test for an oversized picture relies on.
    if (!bytes.empty())
        block.WriteBuffer(static_cast<DWORD>(bytes.size()), bytes.data());
    return templatetest::BlockBytes(block);
}

std::unique_ptr<CPicture> Read(const Bytes& record, CDrawObjectServices* window,
                               const std::string& folder = "/p/") {
    // Loads the block as a received file: sized first, then filled, then read from the start.
    CPrintDatablock block;
    block.SetSize(static_cast<DWORD>(record.size()));
    std::memcpy(block.GetData(), record.data(), record.size());
    block.SetPosition(0);
    int type = 0;
    // The type is taken off here because Serialize reads from the field after it. When writing,
    // Serialize puts the type in itself.
    block >> type;
    EXPECT_EQ(CDrawObject::kTypePicture, type);
    auto picture = std::make_unique<CPicture>(nullptr, window, type, CDrawObject::kSectionDocument);
    picture->SetPictureFolder(folder);
    picture->Serialize(block, 20, 0);
    // Nothing may be left over: in a template the next object starts right after this one, and a
    // reader that stops early would put it out of step.
    EXPECT_EQ(0U, block.GetBytesLeft());
    return picture;
}

// The default canvas takes in the whole box of Record, which ends at x = 430 and y = 120, with
// white around it.
QImage Drawn(CPicture& picture, QSize size = QSize(640, 240)) {
    QImage canvas = Plain(size.width(), size.height(), Qt::white);
    QPainter painter(&canvas);
    picture.Draw(&painter, 0, 1);
    return canvas;
}

TEST(PictureGeometry, TheTargetKeepsProportionsOrStretches) {
    struct Case {
        QRect box;
        QSize picture;
        bool keep;
        QRect target;
    };
    // Keeping proportions uses the smaller of the two scales and centres the rest. A 200 × 200
    // picture in a 400 × 100 box gets the smaller of 2 and 0.5, so 100 × 100 with (400 - 100) / 2
    // = 150 to its left. A picture without a size fills the box, so no scale is worked out from
    // zero.
    for (const Case& c : {Case{QRect(0, 0, 400, 100), QSize(200, 200), true, QRect(150, 0, 100, 100)},
                          Case{QRect(0, 0, 400, 100), QSize(200, 200), false, QRect(0, 0, 400, 100)},
                          Case{QRect(10, 20, 100, 400), QSize(200, 100), true, QRect(10, 195, 100, 50)},
                          Case{QRect(10, 20, 100, 50), QSize(0, 0), true, QRect(10, 20, 100, 50)}})
        EXPECT_EQ(c.target, CPicture::TargetRect(c.box, c.picture, c.keep))
            << c.box.width() << "x" << c.box.height();
}

TEST(PictureGeometry, OnlyAPlainBaseNameIsTaken) {
    struct Case {
        const char* given;
        const char* kept;
    };
    // Both kinds of slash end a folder, and the part after the last one is judged. Two dots in a
    // row, a colon or a control character there empty the name: "C:Logo.bmp" has no slash, so its
    // colon stays in and the name is refused.
    for (Case c : {Case{"Logo.bmp", "Logo.bmp"}, Case{"C:\\Race\\Pictures\\Logo.bmp", "Logo.bmp"},
                   Case{"../../etc/passwd", "passwd"}, Case{"..", ""}, Case{"a..b.gif", ""},
                   Case{"C:Logo.bmp", ""}, Case{"Lo\x01go.bmp", ""}, Case{"Pictures/", ""}, Case{"", ""}})
        EXPECT_EQ(c.kept, CPicture::PlainName(c.given)) << c.given;
}

TEST(PictureRecord, PicturesOfEachKindAreStoredReadAndDrawn) {
    const QColor colour(30, 120, 200);
    struct Kind {
        const char* name;
        Bytes bytes;
    };
    const std::vector<Kind> kinds = {{"Logo.bmp", Encoded(Plain(40, 20, colour), "BMP")},
                                     {"Logo.gif", Gif(40, 20, colour)},
                                     {"Logo.jpg", Encoded(Plain(40, 20, colour), "JPEG")},
                                     {"Logo.ico", Encoded(Plain(32, 32, colour), "ICO")}};
    CPictureWindow window;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const Bytes record = Record(kind.name, kind.bytes);
        auto picture = Read(record, &window);
        ASSERT_TRUE(picture->HasPicture());
        EXPECT_EQ(kind.bytes, picture->GetBytes());
        EXPECT_EQ(std::string("/p/Pictures/") + kind.name, picture->GetPath());
        CPrintDatablock again;
        // The last argument is 1 for writing and 0 for reading. Writing must give back the stored
        // bytes and not encode the picture again, as a new JPEG could differ from the one that was
        // read.
        picture->Serialize(again, 20, 1);
        EXPECT_EQ(record, templatetest::BlockBytes(again)) << "written back as read";
        const QImage canvas = Drawn(*picture);
        const QColor middle = canvas.pixelColor(130 + 150, 40 + 40);
        // The tolerance is for JPEG, which does not keep colours exactly.
        EXPECT_NEAR(colour.red(), middle.red(), 8);
        EXPECT_NEAR(colour.blue(), middle.blue(), 8);
    }
    // The fixture's record, written by a writer of its own, reads the same way.
    auto stored = Read(templatetest::Fixture("picture_v20.rec"), &window);
    EXPECT_EQ("Logo.bmp", stored->GetFileName());
    EXPECT_EQ(QSize(3, 2), stored->GetImage().size());
    EXPECT_EQ(1, stored->GetKeepProportions());
}

TEST(PictureRecord, ADamagedPictureDrawsTheHintAndKeepsItsBytes) {
    CPictureWindow window;
    Bytes bytes = Encoded(Plain(40, 20, Qt::red), "PNG");
    // Half a PNG still has its header, so the kind is recognised but the pixels are incomplete.
    // The object must keep the cut bytes, so that saving the template does not lose them.
    bytes.resize(bytes.size() / 2);
    const Bytes record = Record("Cut.png", bytes);
    auto picture = Read(record, &window);
    EXPECT_FALSE(picture->HasPicture());
    EXPECT_EQ(bytes, picture->GetBytes());
    QImage canvas = Drawn(*picture);
    printtest::SaveShot(canvas, "picture_damaged.png");
    // The hint: white text with a dark shadow around the middle of the box, no red.
    bool dark = false;
    // White text cannot be seen on the white canvas, so the search is for its shadow. One dark
    // pixel near the middle is enough, which keeps the test independent of the font.
    for (int x = 130 + 150 - 56; x < 130 + 150 + 40; ++x)
        for (int y = 40 + 40 - 9; y < 40 + 40 + 8; ++y)
            dark = dark || canvas.pixelColor(x, y).lightness() < 80;
    EXPECT_TRUE(dark);
    EXPECT_NE(QColor(Qt::red), canvas.pixelColor(130 + 150, 40 + 40));
    // A picture too large for its byte bound is refused whole.
    Bytes huge = Record("Huge.bmp", {});
    const DWORD tooMany = CPicture::kPictureBytesMax + 1;
    // The record has no picture bytes, so its last four bytes are the count. It now claims one
    // byte more than the limit with nothing behind it.
    std::memcpy(huge.data() + huge.size() - 4, &tooMany, 4);
    CPrintDatablock block;
    block.SetSize(static_cast<DWORD>(huge.size()));
    std::memcpy(block.GetData(), huge.data(), huge.size());
    // Skips the four bytes of the type, which Read would otherwise have taken off.
    block.SetPosition(4);
    CPicture refused(nullptr, &window, CDrawObject::kTypePicture, CDrawObject::kSectionDocument);
    printtest::ExpectRefused([&] { refused.Serialize(block, 20, 0); }, "CPicture::Serialize()");
}

TEST(PictureRecord, TheServerCopyIsWrittenOnlyWhenItDiffers) {
    CPictureWindow window;
    const Bytes bytes = Encoded(Plain(8, 8, Qt::blue), "BMP");
    auto same = Read(Record("..\\..\\Logo.bmp", bytes), &window);
    EXPECT_EQ("Logo.bmp", same->GetFileName()) << "a stored path is cut to its base name";
    // Reading the record has already asked the server for its copy. Find gives the number of the
    // open request or 0 for none, and OnFileRead has to be answered with that number.
    DWORD read = window.files.Find("pictures\\Logo.bmp");
    ASSERT_NE(0U, read);
    std::vector<BYTE> answer = bytes;
    same->OnFileRead(read, &answer, 1, "pictures\\Logo.bmp");
    EXPECT_EQ(0U, window.files.Find("pictures\\Logo.bmp", true)) << "the server's copy is the same";

    auto other = Read(Record("Other.bmp", bytes), &window);
    read = window.files.Find("pictures\\Other.bmp");
    ASSERT_NE(0U, read);
    // A failed read arrives with no data and a result of 0. It counts as a difference, so the
    // picture from the template is sent to the server.
    other->OnFileRead(read, nullptr, 0, "Cannot find file:\r\npictures\\Other.bmp");
    const DWORD write = window.files.Find("pictures\\Other.bmp", true);
    ASSERT_NE(0U, write);
    EXPECT_EQ(bytes, window.files.requests.at(write).data);
    EXPECT_EQ((std::vector<std::string>{"pictures"}), window.files.folders)
        << "the server makes no folder for a file: the pictures folder is asked for first";

    // A picture that goes before its answer cancels its request.
    auto gone = Read(Record("Gone.bmp", bytes), &window);
    ASSERT_NE(0U, window.files.Find("pictures\\Gone.bmp"));
    // Without the cancel, the answer would later go to an object that no longer exists.
    gone.reset();
    EXPECT_EQ(0U, window.files.Find("pictures\\Gone.bmp"));
}

TEST(PictureDrawing, BlackHeaderNaturalSizeChooserAndCopy) {
    CPictureWindow window;
    const QColor colour(200, 40, 40);
    auto header = Read(Record(CPicture::kBlackHeaderName, Encoded(Plain(60, 20, colour), "JPEG")), &window);
    EXPECT_EQ(QColor(Qt::white), Drawn(*header).pixelColor(280, 80)) << "no black header asked for";
    // The same object is drawn again without being read anew, so the setting has to be looked up
    // at each draw and not kept from loading.
    window.blackHeader = 1;
    EXPECT_NEAR(colour.red(), Drawn(*header).pixelColor(280, 80).red(), 10);

    // Natural size on screen: the object takes the picture's size, and resizing changes nothing.
    auto natural = Read(Record("Logo.bmp", Encoded(Plain(60, 30, colour), "BMP")), &window);
    natural->SetNaturalSize(1);
    Drawn(*natural);
    // The corner stays at (130, 40) while the size goes from 300 × 80 to the picture's own 60 ×
    // 30.
    EXPECT_EQ(QRect(130, 40, 60, 30), natural->GetBox());
    natural->Resize(QPoint(400, 400), nullptr, 0);
    EXPECT_EQ(QRect(130, 40, 60, 30), natural->GetBox());

    // No picture: a box 120 wide or less shows nothing, a wider one the hint.
    CPicture empty(nullptr, &window, CDrawObject::kTypePicture, CDrawObject::kSectionDocument);
    empty.SetBox(QRect(130, 40, 35, 35));
    EXPECT_EQ(Plain(640, 240, Qt::white), Drawn(empty));
    empty.SetBox(QRect(130, 40, 200, 50));
    const QImage hint = Drawn(empty);
    EXPECT_NE(Plain(640, 240, Qt::white), hint);
    printtest::SaveShot(hint, "picture_hint.png");

    // The chooser: a picture file is read whole; one that cannot be read leaves no picture.
    QTemporaryDir folder;
    const std::string file = folder.filePath("Chosen.jpg").toStdString();
    const Bytes jpeg = Encoded(Plain(30, 30, colour), "JPEG");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the chooser hands it over.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    std::string offered;
    std::string answer = file;
    // Both strings are captured by reference: changing answer later changes what the next choice
    // returns, and offered shows where that choice started.
    empty.SetFileChooser([&](const std::string& start, std::string& chosen) {
        offered = start;
        chosen = answer;
        return true;
    });
    empty.OnControlAction(CPicture::kLoadControl);
    EXPECT_EQ("Chosen.jpg", empty.GetFileName());
    EXPECT_EQ(jpeg, empty.GetBytes());
    EXPECT_TRUE(empty.HasPicture());
    answer = folder.filePath("Missing.jpg").toStdString();
    // A failed load clears name and path instead of keeping the earlier picture under a file that
    // could not be read.
    empty.OnControlAction(CPicture::kLoadControl);
    EXPECT_EQ(file, offered) << "the chooser starts at the current picture";
    EXPECT_EQ("", empty.GetFileName());
    EXPECT_EQ("", empty.GetPath());

    // A copy keeps the bytes, though the file it came from is not on this computer.
    std::unique_ptr<CDrawObject> copy = header->Copy();
    // Copy returns the base type; the cast proves that the copy is a picture and gives access to
    // its bytes.
    auto* picture = dynamic_cast<CPicture*>(copy.get());
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(header->GetBytes(), picture->GetBytes());
    EXPECT_TRUE(picture->HasPicture());
    EXPECT_EQ(header->GetBox(), picture->GetBox());

    // Stretched, kept in proportion and at natural size, side by side for a look: on screen,
    // and printed into a PDF when pictures are asked for.
    QImage square = Plain(200, 200, colour);
    {
        // The painter has its own block so that it has finished before the image is encoded. The
        // circle makes the scaling visible: stretched into 300 × 100 it becomes 180 × 60, in
        // proportion it stays round at 60 × 60.
        QPainter painter(&square);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRect(40, 40, 120, 120));
        painter.setPen(QPen(Qt::black, 8));
        painter.drawLine(0, 0, 200, 200);
    }
    const Bytes squareBytes = Encoded(square, "BMP");
    std::vector<std::unique_ptr<CPicture>> shown;
    for (int keep = 0; keep < 2; ++keep) {
        shown.push_back(Read(Record("Square.bmp", squareBytes, keep), &window));
        // The first box spans x from 120 to 420 and the second starts at 460, so the two lie side
        // by side.
        shown.back()->SetBox(QRect(120 + keep * 340, 40, 300, 100));
    }
    natural->PlaceAt(QPoint(120, 170));
    auto drawAll = [&](QPainter& painter) {
        for (auto& picture : shown)
            picture->Draw(&painter, 0, 1);
        natural->Draw(&painter, 0, 1);
    };
    QImage look = Plain(800, 280, QColor(230, 230, 230));
    {
        QPainter painter(&look);
        // Moves the origin back by the paper's offset of (100, 20), so the first box starts 20
        // pixels from the edge of the image.
        painter.translate(-100, -20);
        drawAll(painter);
    }
    printtest::SaveShot(look, "picture_modes.png");
    // The PDF is made only when this variable names a folder. Nothing is asserted about it, so an
    // ordinary run leaves it out.
    if (const char* shots = std::getenv("TARVEX_SHOTS")) {
        QPdfWriter pdf(QString::fromStdString((std::filesystem::path(shots) / "picture_modes.pdf").string()));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(300);
        // The layout counts 82 units to the inch and the PDF 300 dots, so one unit is about 3.66
        // dots. The resolution set above and this scale have to change together.
        window.SetPrintScale(300.0 / 82.0);
        QPainter painter(&pdf);
        drawAll(painter);
    }
}

TEST(PictureRecord, ATemplateWithAChartAGridAndAPictureIsWrittenBackByteForByte) {
    templatetest::STemplateWindow t;
    const Bytes stored = templatetest::Fixture("objects.pmt");
    ASSERT_TRUE(t.Load("Documents\\A4\\Objects.pmt", stored));
    // The template's picture belongs to the document's shared objects, while the chart and the
    // grid are the two objects counted on its page.
    ASSERT_EQ(1U, t.Document().GetSharedObjects().size());
    auto* picture = dynamic_cast<CPicture*>(t.Document().GetSharedObjects().front().get());
    ASSERT_NE(nullptr, picture);
    EXPECT_TRUE(picture->HasPicture());
    EXPECT_NE(0U, t.files.Find("pictures\\Logo.bmp")) << "the server's copy is looked at";
    ASSERT_EQ(1, t.Document().GetNoOfPages());
    EXPECT_EQ(2, t.Document().GetPages().front()->GetObjectCount());
    CPrintDatablock block;
    t.Document().WriteTemplate(block, CDrawObject::kSectionDocument);
    // One comparison covers every field of the template: a value that is dropped, reordered or
    // written at another width makes the bytes differ.
    EXPECT_EQ(stored, templatetest::BlockBytes(block));
}

}  // namespace picture_test
