/*
 * Maps type codes and editor tools to the kinds of layout object, and runs the steps that only
 * some kinds need. A new object goes from LayoutTypeOfTool through CreateLayoutObject to
 * InitializeNewObject; one that is read takes its type code straight to CreateLayoutObject and
 * ends with PlaceReadObject. A new kind needs a case in the first two, and a branch in the others
 * only if it has work there.
 */
#include "console/print/layout/LayoutObjects.h"

#include "console/print/layout/DrawObject.h"
#include "console/print/layout/Lapchart.h"
#include "console/print/layout/Line.h"
#include "console/print/layout/Picture.h"
#include "console/print/layout/StartingGrid.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/Text.h"

// The object comes back without data or run, and the caller owns it. An unknown code gives a null
// pointer, which the caller has to test before use.
std::unique_ptr<CDrawObject> CreateLayoutObject(int type, CRMComm* context, CDrawObjectServices* window,
                                                int section, const std::string& pictureFolder) {
    switch (type) {
        case CDrawObject::kTypeTable: {
            auto table = std::make_unique<CTable>(context, window, type, section);
            table->SetPictureFolder(pictureFolder);
            return table;
        }
        case CDrawObject::kTypeText:
            return std::make_unique<CText>(context, window, type, section);
        case CDrawObject::kTypeLine:
            return std::make_unique<CLine>(context, window, type, section);
        case CDrawObject::kTypePicture: {
            auto picture = std::make_unique<CPicture>(context, window, type, section);
            picture->SetPictureFolder(pictureFolder);
            return picture;
        }
        case CDrawObject::kTypeLapchart:
            return std::make_unique<CLapchart>(context, window, type, section);
        case CDrawObject::kTypeStartingGrid:
            return std::make_unique<CStartingGrid>(context, window, type, section);
        default:
            return nullptr;
    }
}

// Tool numbers and type codes are separate series: tool 3 gives text, whose code is 0. Zero is
// therefore a valid answer, and only -1 means that the tool makes nothing.
int LayoutTypeOfTool(int tool) {
    switch (tool) {
        case 2:
            return CDrawObject::kTypeLine;
        case 3:
            return CDrawObject::kTypeText;
        case 4:
            return CDrawObject::kTypeTable;
        case 5:
            return CDrawObject::kTypePicture;
        case 9:
            return CDrawObject::kTypeStartingGrid;
        case 10:
            return CDrawObject::kTypeLapchart;
        default:
            return -1;
    }
}

// The kind is found by dynamic_cast, so other objects pass through unchanged. A lap chart ignores
// the first value and takes the third as its run; 4294967295 becomes -1 and leaves a new chart
// unbound.
void InitializeNewObject(CDrawObject& object, DWORD firstDefault, DWORD thirdDefault) {
    // A new table shows what the page's connection defaults name.
    if (auto* table = dynamic_cast<CTable*>(&object))
        table->Initialize(CTableEditKey(), static_cast<int>(firstDefault), static_cast<int>(thirdDefault));
    else if (auto* chart = dynamic_cast<CLapchart*>(&object))
        chart->Initialize(static_cast<int>(firstDefault), static_cast<int>(thirdDefault));
}

void FinishReadObject(CDrawObject& /*object*/) {
    // No kind but the table has anything to fill after reading.
}

// Only a table has work here.
void PlaceReadObject(CDrawObject& object) {
    if (auto* table = dynamic_cast<CTable*>(&object))
        table->PlaceStoredCopies();
}
