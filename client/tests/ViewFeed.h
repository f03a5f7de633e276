// The server's side of one client view, written message by message: a view's structure and its
// rows messages (all, add, modify, remove) for a CRMComm that a test or a benchmark feeds as its
// result manager. Cells are given as CViewCell values of their column's type.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/RMView.h"
#include "datamodel/ViewWire.h"
#include "kernel/KXBuffer.h"
#include "kernel/Message.h"

namespace viewfeed {

inline CViewCell Number(DWORD value) {
    CViewCell cell;
    cell.type = kColumnDWord;
    cell.number = value;
    return cell;
}
inline CViewCell Text(const std::string& value) {
    CViewCell cell;
    cell.type = kColumnText;
    cell.text = value;
    return cell;
}
inline CViewCell Time(INT64 value, BYTE type = kColumnTime) {
    CViewCell cell;
    cell.type = type;
    cell.time = value;
    return cell;
}
inline CViewCell Int(int value) {
    CViewCell cell = Number(static_cast<DWORD>(value));
    cell.type = kColumnInteger;
    return cell;
}
inline CViewCell Real(double value) {
    CViewCell cell;
    cell.type = kColumnDouble;
    cell.real = value;
    return cell;
}
// A column whose caption is its key, 50 wide, left-aligned.
inline CVGColumn Column(BYTE type, const std::string& key) {
    return CVGColumn(type, key, key, 50, kAlignLeft);
}

struct Row {
    DWORD id;
    std::vector<CViewCell> cells;
    DWORD group = 0;
};

inline void WriteCell(CKXBuffer& buffer, const CViewCell& cell) {
    switch (cell.type) {
        case kColumnDouble:
            ViewCell::WriteDouble(buffer, cell.real, cell.flags);
            break;
        case kColumnText:
            ViewCell::WriteText(buffer, cell.text, cell.flags);
            break;
        case kColumnTime:
        case kColumnDifference:
            ViewCell::WriteTime(buffer, cell.time, cell.flags);
            break;
        case kColumnTransponders:
            ViewCell::WriteTransponders(buffer, cell.transponders, cell.flags);
            break;
        default:
            ViewCell::WriteDWord(buffer, cell.number, cell.flags);
            break;
    }
}

// Sends the server's messages of the views of one client, as its result manager would.
class Feed {
public:
    static constexpr WORD kResultManager = 5;
    static constexpr DWORD kResultManagerProcess = 0x4242;

    explicit Feed(CRMComm& client) : m_client(client) {}

    void Structure(const CRMView* view, const std::vector<CVGColumn>& columns) {
        Send(ViewMessage::kViewAttach,
             [&](CKXBuffer& b) { ViewStructureToMessage(b, view->GetID(), columns); });
    }
    void Rows(WORD code, const CRMView* view, const std::vector<Row>& rows,
              const std::map<DWORD, std::string>& groups = {}) {
        Send(code, [&](CKXBuffer& b) {
            ViewRowsHeadToMessage(b, view->GetID(), groups, static_cast<DWORD>(rows.size()));
            for (const Row& row : rows) {
                ViewRowHeadToMessage(b, row.id, row.group, static_cast<WORD>(row.id));
                for (const CViewCell& cell : row.cells)
                    WriteCell(b, cell);
            }
        });
    }
    void All(const CRMView* view, const std::vector<Row>& rows) { Rows(ViewMessage::kRowsAll, view, rows); }
    void Add(const CRMView* view, const std::vector<Row>& rows) { Rows(ViewMessage::kRowsAdd, view, rows); }
    void Modify(const CRMView* view, const std::vector<Row>& rows) {
        Rows(ViewMessage::kRowsModify, view, rows);
    }
    void Remove(const CRMView* view, const std::vector<Row>& rows) {
        Rows(ViewMessage::kRowsRemove, view, rows);
    }

    template <class Write>
    void Send(WORD code, Write write) {
        auto message = std::make_unique<CMessage>(code, 0, 0, 0);
        write(*message);
        message->Reset();
        message->SetSpecial(kResultManager, kResultManagerProcess, 0, 0, 0, 0);
        m_client.ProcessMessage(*message);
    }

private:
    CRMComm& m_client;
};

}  // namespace viewfeed
