#include "controls/ListExport.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>

#include "common/ProgramContext.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

std::string JoinLine(const std::vector<std::string>& fields, bool quoted) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += quoted ? "," : "\t";
        if (!quoted) {
            line += fields[i];
            continue;
        }
        line += '"';
        for (char c : fields[i]) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    return line + "\r\n";
}

std::string Join(const CListSnapshot& list, bool quoted) {
    std::string out = JoinLine(list.captions, quoted);
    for (const auto& row : list.rows)
        out += JoinLine(row, quoted);
    return out;
}

std::string TranslatedUtf8(const char* key) {
    return ToQString(CProgramContext::Translate(key)).toStdString();
}

}  // namespace

void CListExport::CheckFilename(std::string& name) {
    for (char& c : name) {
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
                c = ' ';
                break;
            default:
                break;
        }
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
        out += html.SetFont(maker.boldFace, 0, 4) + EscapeHTML(heading1) + html.LineBreak() + html.EndFont() +
               "\r\n" + html.SetFont(maker.boldFace, 0, 5) + EscapeHTML(heading2) + html.EndFont() +
               html.HorizontalRule() + "\r\n";
        const int columns = std::min<int>(static_cast<int>(list.captions.size()), kMaxHTMLColumns);
        const int rows = static_cast<int>(list.rows.size());
        html.CreateTable(true, static_cast<BYTE>(columns), rows, 90, true, 1);
        html.TableSetCellFont(maker.face, 2, 0);
        html.TableSetCellAlignment(0);
        for (int p = 0; p < columns; ++p)
            html.TableFillHeader(static_cast<BYTE>(p), list.captions[static_cast<std::size_t>(p)]);
        for (int r = 0; r < rows; ++r) {
            const auto& row = list.rows[static_cast<std::size_t>(r)];
            for (int p = 0; p < columns && p < static_cast<int>(row.size()); ++p)
                html.TableFillCell(static_cast<BYTE>(p), r, row[static_cast<std::size_t>(p)]);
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

std::vector<CListPrintLayout::CPage> CListPrintLayout::Layout(const CListSnapshot& list,
                                                              const std::string& title,
                                                              const std::string& notice, int pageWidth,
                                                              int pageHeight) {
    QRV_TRY {
        constexpr int kRowHeight = 12;
        std::vector<CPage> pages(1);
        pages.back().rule = true;
        pages.back().texts.push_back({FontTitle, 10, 30, 0, 0, title});

        const std::size_t columns = std::min<std::size_t>(list.captions.size(), CListExport::kMaxColumns);
        long long total = 0;
        for (std::size_t c = 0; c < columns && c < list.widths.size(); ++c)
            total += list.widths[c];
        // A list narrower than the left margin (or without columns) would divide by nothing or
        // turn the page over: it prints unscaled instead.
        const double scale =
            total - 10 > 0 ? static_cast<double>(pageWidth) / static_cast<double>(total - 10) : 1.0;
        auto width = [&](std::size_t c) { return c < list.widths.size() ? list.widths[c] : 0; };

        long long left = 10;
        for (std::size_t c = 0; c < columns; ++c) {
            pages.back().texts.push_back(
                {FontBold, static_cast<int>(static_cast<double>(left) * scale), 55, 0, 0, list.captions[c]});
            left += width(c);
        }

        auto footer = [&](CPage& page) {
            page.texts.push_back({FontNormal, 10, pageHeight - 70, 0, 0, notice});
        };
        int y = 70;
        for (const auto& row : list.rows) {
            int x = static_cast<int>(10 * scale);
            for (std::size_t c = 0; c < columns; ++c) {
                const int cell = static_cast<int>(width(c) * scale);
                const std::string text = c < row.size() ? row[c] : std::string();
                pages.back().texts.push_back({FontNormal, x, y, std::max(cell - 5, 0), kRowHeight, text});
                x += cell;
            }
            y += kRowHeight;
            if (y > pageHeight - 100) {
                footer(pages.back());
                pages.emplace_back();
                y = 30;
            }
        }
        footer(pages.back());
        return pages;
    }
    QRV_CATCH("CListPrintLayout::Layout()")
}
