// What a list's export and printing decide, without a window: the list's contents as a snapshot
// in display order, the file names and formats of the export dialog, the texts of the CSV, text
// and HTML files, and where each text of a printed list goes on which page.
//
// CSV and text files are in the program's code page (1252), with no byte-order mark, as every
// export a spreadsheet opens; a character the code page lacks becomes '?'. An HTML page is UTF-8
// and says so in its head. The snapshot holds the texts as the list shows them (UTF-8). CSV
// fields are quoted and an embedded double quote is doubled (RFC 4180); text files separate
// fields by one tab; in both, every field is made safe for a spreadsheet (SpreadsheetField in
// common/SpreadsheetText.h: no formula runs, no field breaks a row). HTML pages escape every text
// and guard their headings and table texts by the same rule, since a spreadsheet opens them too.
//
// Threads: any one thread at a time; no state.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "controls/ExportHTML.h"

// A list as it shows: captions, widths and the cells of every row, columns in display order.
struct CListSnapshot {
    std::vector<std::string> captions;
    std::vector<int> widths;
    std::vector<std::vector<std::string>> rows;
};

class CListExport {
public:
    CListExport() = delete;

    enum Format { FormatCSV = 1, FormatTXT = 2, FormatHTML = 3 };

    static constexpr int kMaxColumns = 256;
    // The HTML table numbers its columns in 8 bits.
    static constexpr int kMaxHTMLColumns = 255;

    // Every character that a file name cannot hold becomes a blank; the length stays.
    static void CheckFilename(std::string& name);
    // A character that a file name cannot hold on the systems the files travel to.
    static bool IsForbiddenInFilename(char32_t c);
    // The save dialog's filter: "CSV files (*.csv)|*.csv|Text file (*.txt)|*.txt|HTML files
    // (*.html)|*.html||" with the translated labels.
    static std::string GetFilterText();
    // The format of the filter the user chose (1-based): 1 CSV, 2 text, any other HTML.
    static Format GetFormat(int filterIndex);
    // `path` with the format's extension appended unless it is already in it (anywhere,
    // lower case only).
    static std::string AddExtension(const std::string& path, Format format);
    // What the profile remembers after an export in `format`, and the filter it preselects.
    static int GetStoredChoice(Format format);
    static int GetFilterFromStored(int stored);

    static std::string ToCSV(const CListSnapshot& list);
    static std::string ToTXT(const CListSnapshot& list);
    static std::string ToHTML(const CListSnapshot& list, const std::string& title,
                              const std::string& heading1, const std::string& heading2,
                              const CExportSettings& maker);

    // Writes `bytes` to `path`, replacing what was there. False when the file cannot be opened or
    // written.
    static bool WriteFile(const std::string& path, const std::string& bytes);
};

// The printed list on pages of 1/83-inch units.
class CListPrintLayout {
public:
    enum FontKind { FontTitle, FontBold, FontNormal };

    struct CText {
        FontKind font;
        int x;
        int y;
        // The cell's size: a text wider than it ends in an ellipsis; 0 = the text as it is.
        int width;
        int height;
        std::string text;
        // The text ends at x (the page number at the right margin).
        bool rightAligned = false;
    };
    struct CPage {
        std::vector<CText> texts;
        // The rule under the title, on the first page only.
        bool rule = false;
    };

    // Paper codes of the printer, as the page-size table knows them.
    enum Paper { PaperLetter, PaperLegal, PaperExecutive, PaperA3, PaperA4, PaperA5, PaperOther };
    // The paper in units, width first (exchanged for landscape).
    static void GetPageUnits(Paper paper, bool landscape, int& width, int& height);

    // `notice` is the footer of every page, beside the page number ("Page 2/3"). The columns
    // share the width between the margins: each as wide as its caption and widest text
    // (`measure`, in page units; none: the list's proportions only) where the sheet allows it,
    // the rest in the list's proportions. On a sheet too narrow, captions wider than their
    // column's texts take a second line (broken between words) first, then the columns with the
    // widest texts give way; a caption loses letters (ending in "…") only when that is not
    // enough. Every page starts with the captions, on two lines when any caption needs them.
    static std::vector<CPage> Layout(
        const CListSnapshot& list, const std::string& title, const std::string& notice, int pageWidth,
        int pageHeight, const std::function<int(FontKind, const std::string&)>& measure = nullptr);
};
