#include "console/print/layout/TableColumn.h"

#include "common/ProgramContext.h"
#include "console/print/layout/PrintDatablock.h"
#include "kernel/QRVException.h"

namespace {

// The template versions from which a column record carries a field.
constexpr DWORD kHeaderTextFrom = 7;
constexpr DWORD kColumnKeyFrom = 14;

}  // namespace

CTableColumn::CTableColumn()
    : headerFont(SLogFont::Arial(-7, SLogFont::kWeightBold)),
      cellFont(SLogFont::Arial(-7, SLogFont::kWeightNormal)) {}

void CTableColumn::TakeLook(const CTableColumn& other) {
    if (&other == this)
        return;
    headerTextColour = other.headerTextColour;
    cellTextColour = other.cellTextColour;
    headerBackColour = other.headerBackColour;
    cellBackColour = other.cellBackColour;
    headerFormat = other.headerFormat;
    headerFont = other.headerFont;
    cellFont = other.cellFont;
    width = other.width;
}

void CTableColumn::Write(CPrintDatablock& block) const {
    QRV_TRY {
        block << storedViewTitle.Written(viewTitle) << storedHeaderText.Written(headerText)
              << storedHeaderAlignment.Written(headerAlignment) << headerFormat << key << width
              << headerTextColour << cellTextColour << headerBackColour << cellBackColour
              << storedCellAlignment.Written(cellAlignment) << cellFormat << 0 << headerFont << cellFont;
    }
    QRV_CATCH("CTableColumn::Write()")
}

void CTableColumn::Read(CPrintDatablock& block, DWORD version) {
    QRV_TRY {
        block >> viewTitle;
        storedViewTitle.Take(viewTitle, viewTitle);
        if (version >= kHeaderTextFrom) {
            block >> headerText;
            const std::string stored = headerText;
            headerText = CProgramContext::Translate(stored.c_str());
            storedHeaderText.Take(stored, headerText);
        }
        block >> headerAlignment >> headerFormat;
        if (version >= kColumnKeyFrom)
            block >> key;
        else
            block >> viewColumnIndex;
        int reserved = 0;
        block >> width;
        CPrintDatablock::CheckMeasure({width}, "column width");
        block >> headerTextColour >> cellTextColour >> headerBackColour >> cellBackColour >> cellAlignment >>
            cellFormat >> reserved >> headerFont >> cellFont;
        storedHeaderAlignment.Take(headerAlignment, headerAlignment);
        storedCellAlignment.Take(cellAlignment, cellAlignment);
    }
    QRV_CATCH("CTableColumn::Read()")
}

int CTableColumn::AlignmentOf(BYTE viewAlignment) {
    switch (viewAlignment) {
        case 1:
            return 2;
        case 2:
            return 1;
        default:
            return 0;
    }
}

void CTableColumn::ShowView(const std::string& caption, int alignment) {
    storedViewTitle.Show(viewTitle, caption, key);
    storedHeaderText.Show(headerText, caption, key);
    storedHeaderAlignment.Show(headerAlignment, alignment, alignment);
    storedCellAlignment.Show(cellAlignment, alignment, alignment);
}

void CTableColumn::ShowHeaderCaption(const std::string& caption) {
    storedHeaderText.Show(headerText, caption, key);
}

void CTableColumn::ChooseView(const std::string& viewKey, const std::string& caption, int alignment) {
    viewTitle = headerText = caption;
    headerAlignment = cellAlignment = alignment;
    storedViewTitle.Take(viewKey, caption);
    storedHeaderText.Take(viewKey, caption);
    storedHeaderAlignment.Take(alignment, alignment);
    storedCellAlignment.Take(alignment, alignment);
}

void CTableColumn::ForgetRecord() {
    storedViewTitle = storedHeaderText = {};
    storedHeaderAlignment = storedCellAlignment = {};
}
