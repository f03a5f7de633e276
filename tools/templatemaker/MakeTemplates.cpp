// MakeTemplates OUTPUT_FOLDER: writes the shipped report templates, each report of
// ReportDescriptions.cpp once for A4 ("A4") and once for Letter ("Letter"), with the header and
// footer templates they name, through the template document's own writer. Run it after changing a
// description and commit the result into resources/Documents (the test of this folder compares).
#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>

#include "console/print/editor/MainWnd.h"
#include "console/print/layout/Lapchart.h"
#include "console/print/layout/Line.h"
#include "console/print/layout/Paper.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/StartingGrid.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/Text.h"
#include "console/print/layout/Workspace.h"
#include "kernel/Format.h"
#include "tools/templatemaker/ReportDescriptions.h"

// The template maker writes the record of the tables it builds, as the editor's writers do.
class CTemplateMaker {
public:
    static CTableRecord& Edit(CTable& table) { return table.EditRecord(CTableEditKey()); }
    static CTableEditKey Key() { return {}; }
};

namespace templatemaker {

namespace {

namespace fs = std::filesystem;

// The paper the template is made for, as the document reads it from its printer.
class CPaperOf : public CPrinterAccess {
public:
    CPaperOf(std::int16_t code, std::int16_t orientation) : m_code(code), m_orientation(orientation) {}
    bool GetDefaultPrinter(SPrinterSettings& settings, SPrinterMetrics& metrics) override {
        settings = SPrinterSettings{"Template maker", m_code, m_orientation, 1, ""};
        metrics = SPrinterMetrics{};
        return true;
    }
    std::optional<SPrinterSettings> RunPrintDialog(const SPrinterSettings*, QWidget*) override {
        return std::nullopt;
    }

private:
    std::int16_t m_code;
    std::int16_t m_orientation;
};

// Sizes in layout units (82 to the inch).
constexpr int kMargin = 34;
constexpr int kHeaderRows = 4;
constexpr int kHeaderRowHeight = 14;
constexpr int kFooterRows = 5;
constexpr int kFooterRowHeight = 11;
constexpr int kTitleHeight = 28;
constexpr int kColumnHeaderHeight = 20;
constexpr int kRowHeight = 15;
// Landscape pages are short: tighter rows keep a field of two dozen on one page.
constexpr int kLandscapeRowHeight = 13;
constexpr COLORREF kBandColour = RGB(225, 225, 225);
constexpr COLORREF kGridColour = RGB(150, 150, 150);

SLogFont Arial(int size, bool bold = false) {
    SLogFont font;
    font.height = -size;
    font.weight = bold ? SLogFont::kWeightBold : SLogFont::kWeightNormal;
    font.outPrecision = SLogFont::kOutStrokePrecision;
    font.clipPrecision = SLogFont::kClipStrokePrecision;
    font.quality = SLogFont::kProofQuality;
    font.pitchAndFamily = SLogFont::kVariablePitchSwiss;
    font.faceName = "Arial";
    return font;
}

// The printable box of the page on the canvas.
struct SFrame {
    int left;
    int top;
    int right;
    int bottom;
    int Width() const { return right - left; }
};

SFrame FrameOf(const CPaper& paper) {
    const QPoint offset = paper.GetOffSet();
    const QSize size = paper.GetScreenSize();
    return SFrame{offset.x() + kMargin, offset.y() + kMargin, offset.x() + size.width() - kMargin,
                  offset.y() + size.height() - kMargin};
}

std::unique_ptr<CTable> MakeTable(CMainWnd& window, int section, const std::string& view,
                                  const std::vector<SColumn>& columns, const QRect& box, int rowHeight,
                                  int headerHeight, int fontSize) {
    auto table = std::make_unique<CTable>(nullptr, &window, CDrawObject::kTypeTable, section);
    table->SetBox(box);
    const int weights = std::accumulate(columns.begin(), columns.end(), 0,
                                        [](int sum, const SColumn& c) { return sum + c.weight; });
    std::vector<int> widths;
    std::vector<std::string> keys;
    std::vector<std::string> headers;
    int used = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // The last column takes what rounding left, so the columns fill the box exactly.
        const int width =
            i + 1 == columns.size() ? box.width() - used : box.width() * columns[i].weight / weights;
        used += width;
        widths.push_back(width);
        keys.push_back(columns[i].key);
        headers.push_back(columns[i].header.empty() ? columns[i].key : columns[i].header);
    }
    table->SelectedColumns(CTemplateMaker::Key(), widths, keys, headers);
    CTableRecord& record = CTemplateMaker::Edit(*table);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        CTableColumn& column = *record.EditColumn(static_cast<int>(i));
        column.cellAlignment = column.headerAlignment = static_cast<int>(columns[i].align);
        column.headerFont = Arial(fontSize, true);
        column.cellFont = Arial(fontSize);
        column.headerBackColour = headerHeight > 0 ? kBandColour : RGB(255, 255, 255);
    }
    record.SetViewName(view);
    table->SetTitleText(CTemplateMaker::Key(), "");
    record.SetTitleHeight(0);
    record.SetHeaderHeight(headerHeight);
    record.SetRowHeight(rowHeight);
    record.SetGridColour(kGridColour);
    // A band of headers over plain rows: ruled rows would run on below the last competitor to the
    // foot of every page.
    record.SetLineWidths(0, 0, 0, headerHeight > 0 ? 1 : 0, 0);
    // The rows that fit below the title, the headers and their rule, as the editor counts them
    // when the box is sized.
    record.SetRowsPerPage(table->RowsFitting());
    return table;
}

std::unique_ptr<CLine> MakeLine(CMainWnd& window, int section, const QRect& box, int thickness) {
    auto line = std::make_unique<CLine>(nullptr, &window, CDrawObject::kTypeLine, section);
    line->SetBox(box);
    line->SetThickness(thickness);
    return line;
}

// Header: the event, group and track, run and start, run type and distance, over a rule.
void AddHeader(CMainWnd& window, const SFrame& frame) {
    CWorkspace& document = *window.GetWorkspace();
    const int height = kHeaderRows * kHeaderRowHeight;
    document.AddDrawObject(MakeTable(window, CDrawObject::kSectionHeader, "lgView_PrintHeader",
                                     {{"lgHeader_Value1", 40, EAlign::kLeft},
                                      {"lgHeader_Value2", 35, EAlign::kLeft},
                                      {"lgHeader_Value3", 25, EAlign::kRight}},
                                     QRect(frame.left, frame.top, frame.Width(), height), kHeaderRowHeight, 0,
                                     10));
    document.AddDrawObject(MakeLine(window, CDrawObject::kSectionHeader,
                                    QRect(frame.left, frame.top + height + 2, frame.Width(), 4), 2));
}

// Footer: a rule over the print time, the event's fields and the product; the page number sits
// at the page's lower right corner below it.
void AddFooter(CMainWnd& window, const SFrame& frame) {
    CWorkspace& document = *window.GetWorkspace();
    const int height = kFooterRows * kFooterRowHeight;
    const int top = frame.bottom - height;
    document.AddDrawObject(
        MakeLine(window, CDrawObject::kSectionFooter, QRect(frame.left, top - 6, frame.Width(), 4), 1));
    document.AddDrawObject(MakeTable(window, CDrawObject::kSectionFooter, "lgView_PrintFooter",
                                     {{"lgFooter_Value1", 34, EAlign::kLeft},
                                      {"lgFooter_Value2", 33, EAlign::kLeft},
                                      {"lgFooter_Value3", 33, EAlign::kRight}},
                                     QRect(frame.left, top, frame.Width(), height), kFooterRowHeight, 0, 8));
}

void AddTitle(CMainWnd& window, const SFrame& frame, int top, const std::string& title) {
    auto text =
        std::make_unique<CText>(nullptr, &window, CDrawObject::kTypeText, CDrawObject::kSectionDocument);
    text->SetBox(QRect(frame.left, top, frame.Width(), kTitleHeight));
    text->m_text = title;
    text->m_font = Arial(16, true);
    text->m_horizontalAlign = 1;
    text->m_backColour = kBandColour;
    text->m_naturalWidth = frame.Width();
    text->m_textHeight = kTitleHeight;
    window.GetWorkspace()->AddDrawObject(std::move(text));
}

void AddBody(CMainWnd& window, const SReport& report, const QRect& body) {
    CWorkspace& document = *window.GetWorkspace();
    switch (report.body) {
        case EBody::kTables: {
            int top = body.top();
            for (std::size_t i = 0; i < report.tables.size(); ++i) {
                const STableBody& table = report.tables[i];
                const bool last = i + 1 == report.tables.size();
                const int rowHeight = report.landscape ? kLandscapeRowHeight : kRowHeight;
                // The header band, its rule and the rows asked for.
                const int height = last             ? body.bottom() - top
                                   : table.rows > 0 ? kColumnHeaderHeight + 1 + table.rows * rowHeight
                                                    : body.height() * table.share / 100 - 10;
                // Blocks side by side with a gap between them; the copies come from the window,
                // as the editor makes them, so that the table's record keeps where they are.
                constexpr int kGap = 14;
                const int blockWidth = (body.width() - (table.blocks - 1) * kGap) / table.blocks;
                std::unique_ptr<CTable> made =
                    MakeTable(window, CDrawObject::kSectionDocument, table.view, table.columns,
                              QRect(body.left(), top, blockWidth, height), rowHeight, kColumnHeaderHeight, 9);
                CTemplateMaker::Edit(*made).SetSortColumn(table.sortColumn);
                CTable* parent = made.get();
                document.AddDrawObject(std::move(made));
                for (int block = 1; block < table.blocks; ++block)
                    window.CreateChild(parent, QPoint(body.left() + block * (blockWidth + kGap), top));
                top += height + 10;
            }
            break;
        }
        case EBody::kLapchart: {
            auto chart = std::make_unique<CLapchart>(nullptr, &window, CDrawObject::kTypeLapchart,
                                                     CDrawObject::kSectionDocument);
            chart->SetBox(body);
            document.AddDrawObject(std::move(chart));
            break;
        }
        case EBody::kGrid:
        case EBody::kGridNumbers: {
            auto grid = std::make_unique<CStartingGrid>(nullptr, &window, CDrawObject::kTypeStartingGrid,
                                                        CDrawObject::kSectionDocument);
            grid->SetBox(body);
            const bool numbers = report.body == EBody::kGridNumbers;
            grid->m_numberOnly = numbers ? 1 : 0;
            grid->m_rowDistance = numbers ? 44 : 70;
            grid->m_stagger = numbers ? 8 : 12;
            grid->UpdatePerPage();
            document.AddDrawObject(std::move(grid));
            break;
        }
    }
}

bool WriteFile(const fs::path& path, const CPrintDatablock& block) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(block.GetData()),
              static_cast<std::streamsize>(block.GetDataLength()));
    return static_cast<bool>(out);
}

std::string SectionFile(int section, bool landscape) {
    if (section == CDrawObject::kSectionHeader)
        return landscape ? kHeaderLandscapeFile : kHeaderFile;
    return landscape ? kFooterLandscapeFile : kFooterFile;
}

struct SPaper {
    const char* folder;
    std::int16_t code;
};

bool WriteSet(const fs::path& output, const SPaper& paper) {
    const fs::path folder = output / paper.folder;
    fs::create_directories(folder);
    const std::string kept = std::string("Documents\\") + paper.folder + "\\";
    // The header and footer as wide as the page: one pair for upright pages, one for landscape.
    for (bool landscape : {false, true}) {
        CPaperOf printer(paper.code, landscape ? CPaper::kLandscape : CPaper::kPortrait);
        CMainWnd window(nullptr, nullptr, nullptr, &printer);
        const SFrame frame = FrameOf(window.GetWorkspace()->GetPaper());
        AddHeader(window, frame);
        AddFooter(window, frame);
        for (int section : {CDrawObject::kSectionHeader, CDrawObject::kSectionFooter}) {
            CPrintDatablock block;
            window.GetWorkspace()->WriteTemplate(block, section);
            if (!WriteFile(folder / SectionFile(section, landscape), block))
                return false;
        }
    }
    for (const SReport& report : Reports()) {
        CPaperOf printer(paper.code, report.landscape ? CPaper::kLandscape : CPaper::kPortrait);
        CMainWnd window(nullptr, nullptr, nullptr, &printer);
        CWorkspace& document = *window.GetWorkspace();
        const SFrame frame = FrameOf(document.GetPaper());
        document.SetHeaderName(kept + SectionFile(CDrawObject::kSectionHeader, report.landscape));
        document.SetFooterName(kept + SectionFile(CDrawObject::kSectionFooter, report.landscape));
        const int titleTop = frame.top + kHeaderRows * kHeaderRowHeight + 12;
        AddTitle(window, frame, titleTop, report.title);
        const int bodyTop = titleTop + kTitleHeight + 10;
        const int bodyBottom = frame.bottom - kFooterRows * kFooterRowHeight - 14;
        AddBody(window, report, QRect(frame.left, bodyTop, frame.Width(), bodyBottom - bodyTop));
        CPrintDatablock block;
        document.WriteTemplate(block, CDrawObject::kSectionDocument);
        if (!WriteFile(folder / report.file, block))
            return false;
    }
    return true;
}

}  // namespace

}  // namespace templatemaker

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeTemplates OUTPUT_FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    // The shipped templates' numbers have a point whatever the locale of the computer that builds them.
    KeepNumbersInCLocale();
    const std::filesystem::path output = argv[1];
    for (const templatemaker::SPaper& paper :
         {templatemaker::SPaper{"A4", CPaper::kA4}, templatemaker::SPaper{"Letter", CPaper::kLetter}}) {
        if (!templatemaker::WriteSet(output, paper)) {
            std::fprintf(stderr, "MakeTemplates: cannot write into %s\n", output.string().c_str());
            return 1;
        }
    }
    return 0;
}
