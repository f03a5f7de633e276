#include "controls/ListExport.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>
#include <cerrno>

#include "common/ProgramContext.h"
#include "common/SpreadsheetText.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

// A caption broken between two words (after a blank, which goes, or after "/" or "-", which
// stay), where its wider line is narrowest; `second` is empty for a caption of one word.
struct CaptionLines {
    std::string first;
    std::string second;
    double firstWidth = 0;
    double secondWidth = 0;
};

CaptionLines SplitCaption(const std::string& caption,
                          const std::function<double(const std::string&)>& measure) {
    CaptionLines best;
    double bestWidth = 0;
    for (std::size_t at = 1; at + 1 < caption.size(); ++at) {
        const char c = caption[at];
        std::string first;
        std::string second;
        if (c == ' ') {
            first = caption.substr(0, at);
            second = caption.substr(at + 1);
        } else if (c == '/' || c == '-') {
            first = caption.substr(0, at + 1);
            second = caption.substr(at + 1);
        } else {
            continue;
        }
        while (!first.empty() && first.back() == ' ')
            first.pop_back();
        while (!second.empty() && second.front() == ' ')
            second.erase(0, 1);
        if (first.empty() || second.empty())
            continue;
        const double firstWidth = measure(first);
        const double secondWidth = measure(second);
        if (best.second.empty() || std::max(firstWidth, secondWidth) < bestWidth) {
            best = {first, second, firstWidth, secondWidth};
            bestWidth = std::max(firstWidth, secondWidth);
        }
    }
    return best;
}

std::string JoinLine(const std::vector<std::string>& fields, bool quoted) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += quoted ? "," : "\t";
        const std::string field = SpreadsheetField(fields[i]);
        if (!quoted) {
            line += field;
            continue;
        }
        line += '"';
        for (char c : field) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    return line + "\r\n";
}

// The snapshot's texts are what the list shows (UTF-8); the file gets them in the program's code
// page, as every other file a spreadsheet opens (the competitor export) has them.
std::vector<std::string> InCodePage(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const std::string& text : texts)
        out.push_back(FromQString(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
    return out;
}

std::string Join(const CListSnapshot& list, bool quoted) {
    std::string out = JoinLine(InCodePage(list.captions), quoted);
    for (const auto& row : list.rows)
        out += JoinLine(InCodePage(row), quoted);
    return out;
}

std::string TranslatedUtf8(const char* key) {
    return ToQString(CProgramContext::Translate(key)).toStdString();
}

}  // namespace

bool CListExport::IsForbiddenInFilename(char32_t c) {
    switch (c) {
        case '"':
        case '*':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '[':
        case ']':
        case '\\':
        case '{':
        case '}':
        case '|':
            return true;
        default:
            return false;
    }
}

void CListExport::CheckFilename(std::string& name) {
    for (char& c : name) {
        if (IsForbiddenInFilename(static_cast<unsigned char>(c)))
            c = ' ';
    }
}

std::string CListExport::GetFilterText() {
    QRV_TRY {
        return fmt::format("{} (*.csv)|*.csv|{} (*.txt)|*.txt|{} (*.html)|*.html||",
                           TranslatedUtf8("lgLabel_CSV_Files"), TranslatedUtf8("lgLabel_TXT_Files"),
                           TranslatedUtf8("lgLabel_HTML_Files"));
    }
    QRV_CATCH("CListExport::GetFilterText()")
}

CListExport::Format CListExport::GetFormat(int filterIndex) {
    if (filterIndex == 1)
        return FormatCSV;
    if (filterIndex == 2)
        return FormatTXT;
    return FormatHTML;
}

std::string CListExport::AddExtension(const std::string& path, Format format) {
    const char* extension = format == FormatCSV ? ".csv" : format == FormatTXT ? ".txt" : ".html";
    if (path.find(extension) != std::string::npos)
        return path;
    return path + extension;
}

int CListExport::GetStoredChoice(Format format) {
    // The dialog reads 0 as its first filter.
    return format == FormatCSV ? 0 : format == FormatTXT ? 2 : 3;
}

int CListExport::GetFilterFromStored(int stored) {
    return stored >= 1 && stored <= 3 ? stored : 1;
}

std::string CListExport::ToCSV(const CListSnapshot& list) {
    QRV_TRY {
        return Join(list, true);
    }
    QRV_CATCH("CListExport::ToCSV()")
}

std::string CListExport::ToTXT(const CListSnapshot& list) {
    QRV_TRY {
        return Join(list, false);
    }
    QRV_CATCH("CListExport::ToTXT()")
}

std::string CListExport::ToHTML(const CListSnapshot& list, const std::string& title,
                                const std::string& heading1, const std::string& heading2,
                                const CExportSettings& maker) {
    QRV_TRY {
        CExportHTML html(maker);
        std::string out = html.TitleToHTML(title) + html.BodyToHTML(RGB(202, 207, 210)) + html.BeginCenter() +
                          html.GenerateURL(maker.url) + html.EndURL() + html.Paragraph();
        // A spreadsheet that opens the page makes a cell of every heading and table text, and runs
        // one that reads as a formula: each is guarded as the CSV and text files' fields are.
        out += html.SetFont(maker.boldFace, 0, 4) + EscapeHTML(SpreadsheetField(heading1)) +
               html.LineBreak() + html.EndFont() + "\r\n" + html.SetFont(maker.boldFace, 0, 5) +
               EscapeHTML(SpreadsheetField(heading2)) + html.EndFont() + html.HorizontalRule() + "\r\n";
        const int columns = std::min<int>(static_cast<int>(list.captions.size()), kMaxHTMLColumns);
        const int rows = static_cast<int>(list.rows.size());
        html.CreateTable(true, static_cast<BYTE>(columns), rows, 90, true, 1);
        html.TableSetCellFont(maker.face, 2, 0);
        html.TableSetCellAlignment(0);
        for (int p = 0; p < columns; ++p)
            html.TableFillHeader(static_cast<BYTE>(p),
                                 SpreadsheetField(list.captions[static_cast<std::size_t>(p)]));
        for (int r = 0; r < rows; ++r) {
            const auto& row = list.rows[static_cast<std::size_t>(r)];
            for (int p = 0; p < columns && p < static_cast<int>(row.size()); ++p)
                html.TableFillCell(static_cast<BYTE>(p), r,
                                   SpreadsheetField(row[static_cast<std::size_t>(p)]));
        }
        out += html.SetFont(maker.face, 0, 1) + html.GetTableAsHTML(rows) + html.EndFont();
        html.DeleteTable();
        out += html.HorizontalRule() + html.DoExportStandardFooter();
        out += html.EndCenter() + html.EndBody() + html.EndHTML();
        return out;
    }
    QRV_CATCH("CListExport::ToHTML()")
}

bool CListExport::WriteFile(const std::string& path, const std::string& bytes) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    std::size_t written = 0;
    bool ok = true;
    while (written < bytes.size()) {
        const ssize_t n = ::write(file, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(file) != 0)
        ok = false;
    return ok;
}

void CListPrintLayout::GetPageUnits(Paper paper, bool landscape, int& width, int& height) {
    int mmWidth = 216;
    int mmHeight = 279;
    switch (paper) {
        case PaperLegal:
            mmWidth = 215;
            mmHeight = 355;
            break;
        case PaperExecutive:
            mmWidth = 184;
            mmHeight = 266;
            break;
        case PaperA3:
            mmWidth = 297;
            mmHeight = 420;
            break;
        case PaperA4:
            mmWidth = 210;
            mmHeight = 297;
            break;
        case PaperA5:
            mmWidth = 148;
            mmHeight = 210;
            break;
        default:
            break;
    }
    if (landscape)
        std::swap(mmWidth, mmHeight);
    width = static_cast<int>(mmWidth / 25.4 * 83);
    height = static_cast<int>(mmHeight / 25.4 * 83);
}

std::vector<CListPrintLayout::CPage> CListPrintLayout::Layout(
    const CListSnapshot& list, const std::string& title, const std::string& notice, int pageWidth,
    int pageHeight, const std::function<int(FontKind, const std::string&)>& measure) {
    QRV_TRY {
        constexpr int kRowHeight = 12;
        constexpr int kMargin = 10;
        constexpr int kCellGap = 5;
        const std::size_t columns = std::min<std::size_t>(list.captions.size(), CListExport::kMaxColumns);
        long long total = 0;
        for (std::size_t c = 0; c < columns && c < list.widths.size(); ++c)
            total += std::max(0, list.widths[c]);
        auto width = [&](std::size_t c) { return c < list.widths.size() ? std::max(0, list.widths[c]) : 0; };
        // The columns fill the page between its margins: a list wider than the sheet is narrowed,
        // never printed past its edge. Each column gets the room its caption and its widest text
        // need where the sheet holds them; else the room its widest text needs, where the sheet
        // holds every column's, the captions sharing what is left; else the others share what is
        // left in the list's proportions (their longer texts end in an ellipsis).
        const double room = pageWidth - 2 * kMargin;
        std::vector<double> shares(columns, 0.0);
        std::vector<double> wants(columns, 0.0);
        // Per column: what its widest value needs; where it has no value, what keeps its caption
        // from vanishing (its first two letters and the ellipsis), so that an empty column never
        // takes room from another column's values.
        std::vector<double> values(columns, 0.0);
        std::vector<double> least(columns, 0.0);
        // Per column: its caption on one line, and on two where it breaks between words.
        std::vector<double> wholeCaption(columns, 0.0);
        std::vector<CaptionLines> split(columns);
        for (std::size_t c = 0; c < columns; ++c) {
            shares[c] = total > 0 ? room * width(c) / static_cast<double>(total) : 0.0;
            if (measure) {
                double texts = 0;
                for (const auto& row : list.rows)
                    if (c < row.size())
                        texts = std::max(texts, static_cast<double>(measure(FontNormal, row[c])));
                wholeCaption[c] = measure(FontBold, list.captions[c]);
                split[c] = SplitCaption(list.captions[c], [&](const std::string& text) {
                    return static_cast<double>(measure(FontBold, text));
                });
                wants[c] = std::max(wholeCaption[c], texts) + kCellGap + 1.0;
                const std::string& caption = list.captions[c];
                std::size_t cut = 0;
                for (int letters = 0; cut < caption.size() && letters < 2; ++letters)
                    do
                        ++cut;
                    while (cut < caption.size() && (static_cast<unsigned char>(caption[cut]) & 0xC0) == 0x80);
                least[c] =
                    std::min(wants[c], measure(FontBold, caption.substr(0, cut) + "\u2026") + kCellGap + 1.0);
                values[c] = texts > 0 ? texts + kCellGap + 1.0 : least[c];
                // A caption wider than its column's texts may take a second line first.
                if (wholeCaption[c] > texts && !split[c].second.empty())
                    wants[c] =
                        std::max(texts, std::max(split[c].firstWidth, split[c].secondWidth)) + kCellGap + 1.0;
            }
        }
        if (measure) {
            double wanted = 0;
            double proportion = 0;
            double oneLine = 0;
            for (std::size_t c = 0; c < columns; ++c) {
                wanted += wants[c];
                proportion += shares[c];
                oneLine += std::max(wants[c], wholeCaption[c] + kCellGap + 1.0);
            }
            // Where the sheet holds every caption on one line, none takes a second.
            if (oneLine <= room + 1e-6) {
                for (std::size_t c = 0; c < columns; ++c)
                    wants[c] = std::max(wants[c], wholeCaption[c] + kCellGap + 1.0);
                wanted = oneLine;
            }
            double valuesWanted = 0;
            for (std::size_t c = 0; c < columns; ++c)
                valuesWanted += std::min(values[c], wants[c]);
            if (wanted <= room + 1e-6) {
                // Room to spare goes to the columns in the list's proportions.
                for (std::size_t c = 0; c < columns; ++c)
                    shares[c] = wants[c] + (proportion > 0 ? (room - wanted) * shares[c] / proportion : 0.0);
            } else if (valuesWanted <= room + 1e-6) {
                // A value is whole before a caption: every column gets what its widest value needs,
                // and the captions wider than their values take what is left, the least lacking
                // first, so that as many as can print whole; a caption still too wide breaks onto a
                // second line or is shortened.
                double spare = room - valuesWanted;
                std::vector<std::size_t> lacking;
                for (std::size_t c = 0; c < columns; ++c) {
                    shares[c] = std::min(values[c], wants[c]);
                    if (wants[c] > shares[c])
                        lacking.push_back(c);
                }
                std::stable_sort(lacking.begin(), lacking.end(), [&](std::size_t a, std::size_t b) {
                    return wants[a] - shares[a] < wants[b] - shares[b];
                });
                // First every caption its first two letters and the ellipsis, so that none
                // vanishes; then the least lacking whole.
                for (std::size_t c : lacking) {
                    const double given = std::clamp(least[c] - shares[c], 0.0, spare);
                    shares[c] += given;
                    spare -= given;
                }
                for (std::size_t c : lacking) {
                    const double given = std::clamp(wants[c] - shares[c], 0.0, spare);
                    shares[c] += given;
                    spare -= given;
                }
            } else {
                // The columns with the widest texts give way, the widest first, until the others
                // (their captions on two lines where need be) fit whole; those that give way share
                // what is left in the list's proportions. A caption loses letters only when even
                // that is not enough.
                std::vector<bool> squeezed(columns, false);
                for (;;) {
                    double rest = room;
                    double open = 0;
                    for (std::size_t c = 0; c < columns; ++c) {
                        rest -= squeezed[c] ? 0.0 : wants[c];
                        open += squeezed[c] ? shares[c] : 0.0;
                    }
                    std::size_t widest = columns;
                    for (std::size_t c = 0; c < columns; ++c)
                        if (!squeezed[c] && (widest == columns || wants[c] > wants[widest]))
                            widest = c;
                    if (rest >= 0 && open > 0) {
                        for (std::size_t c = 0; c < columns; ++c)
                            if (squeezed[c])
                                shares[c] = rest * shares[c] / open;
                        for (std::size_t c = 0; c < columns; ++c)
                            if (!squeezed[c])
                                shares[c] = wants[c];
                        break;
                    }
                    if (widest == columns)
                        break;  // every column gives way: the list's proportions stay
                    squeezed[widest] = true;
                }
            }
        }

        std::vector<int> lefts;
        std::vector<int> cells;
        double left = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            const int x = kMargin + static_cast<int>(left);
            left += shares[c];
            lefts.push_back(x);
            cells.push_back(std::max(kMargin + static_cast<int>(left) - x - kCellGap, 0));
        }
        // A caption too wide for its cell on one line takes two where both lines fit.
        std::vector<bool> twoLines(columns, false);
        bool anyTwoLines = false;
        if (measure)
            for (std::size_t c = 0; c < columns; ++c) {
                twoLines[c] = wholeCaption[c] > cells[c] && !split[c].second.empty() &&
                              std::max(split[c].firstWidth, split[c].secondWidth) <= cells[c];
                anyTwoLines = anyTwoLines || twoLines[c];
            }

        std::vector<CPage> pages;
        int y = 0;
        auto startPage = [&] {
            pages.emplace_back();
            y = 30;
            if (pages.size() == 1) {
                pages.back().rule = true;
                pages.back().texts.push_back({FontTitle, kMargin, y, 0, 0, title});
                y = 55;
            }
            for (std::size_t c = 0; c < columns; ++c) {
                if (twoLines[c]) {
                    pages.back().texts.push_back(
                        {FontBold, lefts[c], y, cells[c], kRowHeight, split[c].first});
                    pages.back().texts.push_back(
                        {FontBold, lefts[c], y + kRowHeight, cells[c], kRowHeight, split[c].second});
                } else {
                    pages.back().texts.push_back(
                        {FontBold, lefts[c], y, cells[c], kRowHeight, list.captions[c]});
                }
            }
            y += anyTwoLines ? 15 + kRowHeight : 15;
        };
        auto footer = [&](CPage& page) {
            page.texts.push_back({FontNormal, kMargin, pageHeight - 70, 0, 0, notice});
        };
        startPage();
        for (const auto& row : list.rows) {
            for (std::size_t c = 0; c < columns; ++c) {
                const std::string text = c < row.size() ? row[c] : std::string();
                pages.back().texts.push_back({FontNormal, lefts[c], y, cells[c], kRowHeight, text});
            }
            y += kRowHeight;
            if (y > pageHeight - 100) {
                footer(pages.back());
                startPage();
            }
        }
        footer(pages.back());
        const std::string label = TranslatedUtf8("lgLabel_Page");
        for (std::size_t p = 0; p < pages.size(); ++p)
            pages[p].texts.push_back({FontNormal, pageWidth - kMargin, pageHeight - 70, 0, 0,
                                      fmt::format("{} {}/{}", label, p + 1, pages.size()), true});
        return pages;
    }
    QRV_CATCH("CListPrintLayout::Layout()")
}
