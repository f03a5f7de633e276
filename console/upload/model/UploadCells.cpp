/*
 * Streams view cells into the package one at a time: the column's type selects which getter reads
 * the cell, and the value goes into the block with operator<<. StripHeaderPrefix gives the names
 * used when a table declares its columns; CellToDatablock then has to be called in the same column
 * order, because the cells are written without any name.
 */
#include "console/upload/model/UploadCells.h"

#include <stdexcept>

#include "client/RMComm.h"
#include "client/RMView.h"
#include "console/upload/model/Uploadblock.h"
#include "datamodel/BaseTxTranslation.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

// On a name shorter than the prefix, compare looks only at the characters present and reports a
// difference, so substr is never reached with an offset past the end.
std::string StripHeaderPrefix(const std::string& name) {
    QRV_TRY {
        static const std::string kPrefix = "lgHeader_";
        return name.compare(0, kPrefix.size(), kPrefix) == 0 ? name.substr(kPrefix.size()) : name;
    }
    QRV_CATCH("StripHeaderPrefix()")
}

void CellToDatablock(const CColumn* column, const CRMCell* cell, CUploadblock& block, CRMComm* client) {
    QRV_TRY {
        if (column == nullptr || cell == nullptr)
            throw std::invalid_argument("a view row has no cell for a column of its table");
        switch (column->GetCellType()) {
            case 0:
            case 6:
            case 7:
                block << cell->GetDWord();
                break;
            case 1:
                block << cell->GetInteger();
                break;
            case 2:
                block << cell->GetDouble();
                break;
            case 3:
                block << cell->GetText();
                break;
            case 4:
            case 5:
                block << static_cast<QRVTIME>(cell->GetTime());
                break;
            case CUploadblock::kTypeTransponders: {
                const std::vector<DWORD>& transponders = cell->GetTransponders();
                // The row count is passed before any row is written, and the loop must then write
                // two cells per number: a list of 3 opens a 2 by 3 table and writes 6 cells.
                const DWORD table = block.OpenTable(2, static_cast<DWORD>(transponders.size()));
                block.AddColumn(3, "Transponder");
                block.AddColumn(3, "ShortNumber");
                for (DWORD transponder : transponders) {
                    block << TransponderToString(transponder);
                    const CBaseTxTranslation* translation =
                        client != nullptr ? client->TxTranslationFind(transponder) : nullptr;
                    // An unknown number still gets an empty text, as leaving the cell out would
                    // move the next number into this column.
                    block << (translation != nullptr ? translation->GetShortNumber() : std::string());
                }
                block.CloseTable(table);
                break;
            }
            default:
                throw std::invalid_argument("column \"" + column->GetName() + "\" has the type " +
                                            std::to_string(column->GetCellType()) +
                                            ", which the package has no cell for");
        }
    }
    QRV_CATCH("CellToDatablock()")
}
