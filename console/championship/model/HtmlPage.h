// CHtmlElement: the championship pages (the list of championships and the standings) built as a
// tree of elements and written as XML text: no document type and no declaration, attributes in
// the order they were set, an element without text and children in the empty-element form, and
// every text and attribute value escaped. Texts are given in the system's 8-bit code page and
// written as UTF-8, since the pages declare that charset.
//
// Also the two style sheets of the pages and the writing of a page into a file.
//
// Threads: any; no shared state.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace championship {

class CHtmlElement {
public:
    CHtmlElement(std::string name, std::string text);

    // Appends a child and returns it.
    CHtmlElement& Add(std::string name, std::string text = {});
    CHtmlElement& Attr(std::string name, std::string value);
    CHtmlElement& Attr(std::string name, int value);
    void Write(std::string& out) const;

private:
    std::string m_name;
    std::string m_text;
    // The attributes as they are written, in the order they were set: a page has tens of
    // thousands of elements, most with one attribute.
    std::string m_attributes;
    std::vector<std::unique_ptr<CHtmlElement>> m_children;
};

// The "style" texts of the list page and of the standings page.
std::string ListPageStyle();
std::string StandingsPageStyle();

// Replaces the file at `path` with `page` as a whole: a reader sees the old page or the new one,
// never a part. False when it cannot be written; the old file is then unchanged.
bool WritePageFile(const std::filesystem::path& path, const std::string& page);

}  // namespace championship
