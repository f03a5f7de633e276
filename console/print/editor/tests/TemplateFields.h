// Every field of a stored version-20 template, named and in file order, read by a reader of its
// own from the stored form's tables rather than by the program's reader: two templates compared
// field by field show what a save changed, including what the program's reader would hide
// (a caption read as its translation, an id replaced when a table binds).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/Types.h"

namespace templatefields {

using Field = std::pair<std::string, std::string>;

// A single forward pass over the bytes: the primitives (Int, Short, Byte, Float, Text) each check
// the room left, move m_at and append one named field, and the larger readers are only ordered
// lists of such calls. The form carries no field names or offsets, so one call missing, added or
// of the wrong size shifts everything read after it.
class CFieldReader {
public:
    // Keeps a reference, not a copy: the vector must outlive the reader.
    explicit CFieldReader(const std::vector<BYTE>& bytes) : m_bytes(bytes) {}

    // The fields; a template that ends early or has bytes after its last record fails the test.
    std::vector<Field> Read() {
        // Meant for one call per reader, since neither the position nor the collected fields are
        // reset.
        Int("version");
        Text("header");
        Text("footer");
        Int("paper width");
        Int("paper height");
        Int("landscape");
        Short("paper code");
        for (const char* name : {"default 1", "default 2", "default 3", "default 4"})
            Int(name);
        // The count read here drives the loop; zero or a negative number reads no objects. Names
        // count from 1, so the second shared object's fields start with "object 2 ".
        const int shared = Int("shared objects");
        for (int i = 0; i < shared; ++i)
            Object("object " + std::to_string(i + 1));
        const int pages = Int("pages");
        for (int p = 0; p < pages; ++p) {
            const std::string page = "page " + std::to_string(p + 1);
            Int(page + " id");
            Text(page + " name");
            Int(page + " colour");
            Int(page + " display time");
            // The count is stored ahead of five more page values, so it is held until they have
            // been read.
            const int objects = Int(page + " objects");
            for (const char* name : {" value D", " enabled", " value B", " value C", " value A"})
                Int(page + name);
            for (int i = 0; i < objects; ++i)
                Object(page + " object " + std::to_string(i + 1));
        }
        // Leftover bytes are recorded as a failure but the fields are still returned, while a
        // template that ends early throws and returns nothing.
        EXPECT_EQ(m_bytes.size(), m_at) << "bytes after the last record";
        return m_fields;
    }

private:
    template <class T>
    T Take() {
        // Checked before m_at moves, so the message gives the offset where the value that did not
        // fit begins.
        if (m_at + sizeof(T) > m_bytes.size())
            throw std::out_of_range("the template ends at byte " + std::to_string(m_at));
        T value{};
        // Values follow texts of any length without padding, so they may lie at odd offsets;
        // copying avoids an unaligned read. The bytes are taken in the machine's own order.
        std::memcpy(&value, m_bytes.data() + m_at, sizeof(T));
        m_at += sizeof(T);
        return value;
    }
    // Also returns the value, because counts and type codes decide what is read next.
    int Int(const std::string& name) {
        const auto value = Take<std::int32_t>();
        m_fields.emplace_back(m_prefix + name, std::to_string(value));
        return value;
    }
    void Short(const std::string& name) {
        m_fields.emplace_back(m_prefix + name, std::to_string(Take<std::int16_t>()));
    }
    void Byte(const std::string& name) {
        m_fields.emplace_back(m_prefix + name, std::to_string(Take<BYTE>()));
    }
    void Float(const std::string& name) {
        // Recorded with six decimals: 1.5 becomes "1.500000".
        m_fields.emplace_back(m_prefix + name, std::to_string(Take<float>()));
    }
    std::string Text(const std::string& name) {
        // One length byte, then that many characters with no terminator: 3, 'A', 'B', 'C' moves
        // m_at by 4. A length of 0 still records an empty field, and a text holds at most 255
        // characters.
        const std::size_t length = Take<BYTE>();
        if (m_at + length > m_bytes.size())
            throw std::out_of_range("a text passes the end at byte " + std::to_string(m_at));
        std::string text(reinterpret_cast<const char*>(m_bytes.data() + m_at), length);
        m_at += length;
        m_fields.emplace_back(m_prefix + name, text);
        return text;
    }
    // Eight single bytes, five 32-bit numbers and the face text are interleaved in this order.
    // With the face "Arial" a font takes 8 + 20 + 1 + 5 = 34 bytes.
    void Font(const std::string& name) {
        Byte(name + " character set");
        Byte(name + " clip precision");
        Int(name + " escapement");
        Text(name + " face");
        Int(name + " height");
        Byte(name + " italic");
        Int(name + " orientation");
        Byte(name + " output precision");
        Byte(name + " pitch and family");
        Byte(name + " quality");
        Byte(name + " strike-out");
        Byte(name + " underline");
        Int(name + " weight");
        Int(name + " width");
    }
    void Object(const std::string& name) {
        // The prefix is replaced, not extended, so callers pass the full name, such as "page 1
        // object 2".
        const std::string kept = m_prefix;
        m_prefix = name + " ";
        const int type = Int("type");
        for (const char* field : {"left", "top", "width", "height", "flag", "page number"})
            Int(field);
        // The type code selects the layout of the rest of the record; the seven numbers up to here
        // are common to all types.
        switch (type) {
            case -1:
            case 0:
                TextObject();
                break;
            case 1:
                Table();
                break;
            case 2: {
                Text("file name");
                for (const char* field : {"natural size", "keep proportions", "spare"})
                    Int(field);
                const int count = Int("picture bytes");
                // The sign is tested first, since a negative count cast to an unsigned size would
                // become huge.
                if (count < 0 || m_at + static_cast<std::size_t>(count) > m_bytes.size())
                    throw std::out_of_range("picture bytes past the end");
                // The raw bytes go into the string with an explicit length, zeros included, so
                // pictures are compared whole.
                m_fields.emplace_back(m_prefix + "picture",
                                      std::string(reinterpret_cast<const char*>(m_bytes.data() + m_at),
                                                  static_cast<std::size_t>(count)));
                m_at += static_cast<std::size_t>(count);
                break;
            }
            case 3:
                Int("thickness");
                Int("colour");
                break;
            case 6:
                for (const char* field : {"reserved A", "reserved B", "run"})
                    Int(field);
                break;
            case 9: {
                Int("reserved");
                Text("spare text");
                Text("info text");
                for (const char* field : {"pole left", "reserved 1", "reserved 2", "reserved A", "reserved B",
                                          "reserved 3", "reserved 4", "ascending", "stagger", "row distance",
                                          "per page", "row numbers", "number only", "run"})
                    Int(field);
                // Each pair is two numbers: a count of 2 gives "pair 1 a", "pair 1 b", "pair 2 a",
                // "pair 2 b".
                const int pairs = Int("pairs");
                for (int i = 0; i < pairs; ++i) {
                    Int("pair " + std::to_string(i + 1) + " a");
                    Int("pair " + std::to_string(i + 1) + " b");
                }
                break;
            }
            default:
                // A record does not state its own length, so an unknown type cannot be skipped;
                // reading stops here.
                throw std::out_of_range("type code " + std::to_string(type));
        }
        // Without this the next page's id would be named "page 1 object 3 page 2 id".
        m_prefix = kept;
    }
    void TextObject() {
        Text("text");
        for (const char* field :
             {"natural width", "text height", "text colour", "back colour", "gradient end colour", "fit font",
              "outline while dragging", "text border colour", "text border size", "box border colour",
              "box border size", "transparent", "additional data", "horizontal alignment",
              "vertical alignment", "keep proportions", "character width"})
            Int(field);
        // The one floating-point value of the record; as wide as its neighbours, it would not
        // shift the position if read with Int, but would be recorded as a meaningless number.
        Float("width to height");
        Int("gradient");
        Int("horizontal");
        Font("font");
    }
    void Table() {
        for (const char* field : {"header height", "column count", "current column", "draw while dragging",
                                  "rows per page", "header separators", "reserved 1", "reserved 2",
                                  "row height", "total column width", "header line width", "border width",
                                  "horizontal line width", "vertical line width", "title height"})
            Int(field);
        // Kept because it decides, several fields later, whether a marker follows.
        const std::string picture = Text("picture name");
        Int("text border");
        Int("vertical headers");
        Text("title");
        for (const char* field :
             {"title colour", "text border colour", "grid colour", "reserved 3", "reserved 4", "unique id",
              "reserved 5", "track section", "competitor", "lap"})
            Int(field);
        Text("view name");
        Int("sort column");
        Int("underline width");
        // The marker is present only with a picture name; reading it regardless would shift the
        // rest of the table by four bytes.
        if (!picture.empty())
            Int("picture marker");
        Font("title font");
        const int columns = Int("columns");
        // Stored from the last column to the first.
        for (int c = columns; c > 0; --c) {
            // Counting down gives each column its place in the table, not in the file: of six
            // columns the first one stored is "column 6", and "column 2" is Columns()[1] of the
            // table's record.
            const std::string column = "column " + std::to_string(c) + " ";
            Text(column + "view title");
            Text(column + "header text");
            Int(column + "header alignment");
            Int(column + "header format");
            Text(column + "key");
            for (const char* field : {"width", "header text colour", "cell text colour", "header back colour",
                                      "cell back colour", "cell alignment", "cell format", "reserved"})
                Int(column + field);
            Font(column + "header font");
            Font(column + "cell font");
        }
        // A position, left then top, for each copy; with none the closing fields follow at once.
        const int copies = Int("copies");
        for (int i = 0; i < copies; ++i) {
            Int("copy " + std::to_string(i + 1) + " left");
            Int("copy " + std::to_string(i + 1) + " top");
        }
        for (const char* field : {"reserved 6", "follow active run", "start row", "reversed",
                                  "mark special fields", "reserved colour", "reserved 7", "results sorting"})
            Int(field);
    }

    const std::vector<BYTE>& m_bytes;
    // Never passes the end of m_bytes, as each step forward follows a check of the room left.
    std::size_t m_at = 0;
    // Empty except while Object runs.
    std::string m_prefix;
    std::vector<Field> m_fields;
};

inline std::vector<Field> Read(const std::vector<BYTE>& bytes) {
    // The temporary reader lasts until the fields are copied out, so the result does not depend on
    // the bytes afterwards.
    return CFieldReader(bytes).Read();
}

// "name: before -> after" for every field that differs; the two must have the same fields.
inline std::vector<std::string> Changes(const std::vector<BYTE>& before, const std::vector<BYTE>& after) {
    const std::vector<Field> a = Read(before);
    const std::vector<Field> b = Read(after);
    std::vector<std::string> changed;
    // Does not stop the test: the loop runs to the shorter length, and the first differing name
    // shows where the two part.
    EXPECT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        EXPECT_EQ(a[i].first, b[i].first);
        // A width going from 609 to 629 gives "object 2 width: 609 -> 629"; equal templates give
        // an empty list.
        if (a[i].second != b[i].second)
            changed.push_back(a[i].first + ": " + a[i].second + " -> " + b[i].second);
    }
    return changed;
}

}  // namespace templatefields
