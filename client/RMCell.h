// CRMCell and its nine typed classes: one cell of a client view row (CRMViewRow), holding the
// value the server's view sent for one column, the cell flags that came with it and the display
// text that lists, prints, scoreboard records and feed pages show. The class follows the column's
// type code (datamodel/ViewWire.h: 0 DWORD ... 8 transponders); CRMCell::Create makes the cell of a
// code.
//
// Reading: MessageToCell reads the cell's wire form (the one coding of ViewCell::Read, shared with
// the server; the number, time and text cells read their bytes in place, the others through a
// decoded cell) and SetCell applies a decoded cell, so a view can decode a whole message before it
// changes a single row. Texts:
//   DWORD        "-" for 0xFFFFFFFF, else the value as a signed 32-bit number (0x80000000 shows
//                "-2147483648")
//   integer      the value
//   double       "-" for exactly 0.0, else three decimals
//   text         the text up to its first zero byte
//   time         TimeToString, compact, 3 decimals ("-.---" for no time); made again only when
//                the value changed
//   difference   GapToString with a plus sign, compact, 3 decimals ("-" for no gap); only when
//                the value changed
//   date         the value as local time in the locale's date form ("%x")
//   date-time    the same in the locale's date-and-time form ("%c")
//   transponders the distinct numbers in list order joined by ", ", each as its transponder
//                translation when the data root has one, else TransponderToString; made again
//                only when the list changed (a translation that arrives later does not change it)
// The texts of numbers, like those of times, are made again only when the value changed (a
// modified row brings every cell again). Numbers are always written the same way, whatever the
// locale. Dates use one locale object made
// once from the user's time settings (LC_ALL, LC_TIME, LANG); the process-wide locale is never
// set.
//
// A new (cloned) cell has flags 0, an empty text and a zero value, except the time and difference
// cells, which hold "no time" (QRVTIME_NONE) with its text.
//
// Ownership: a row owns its cells (a view's in the view's pool, CRMRowPool); a transponder cell
// borrows the data root (may be null: numbers only), which outlives the view.
// Threads: the thread of the view that holds the cell; the date locale is shared read-only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "client/RMRowPool.h"
#include "platform/Types.h"

class CKXBuffer;
class CRMData;
struct CViewCell;

class CRMCell {
public:
    virtual ~CRMCell();
    CRMCell(const CRMCell&) = delete;
    CRMCell& operator=(const CRMCell&) = delete;

    static void* operator new(std::size_t size) { return CRMRowPool::Allocate(size); }
    static void operator delete(void* cell, std::size_t size) noexcept { CRMRowPool::Free(cell, size); }

    // The cell of a column type; null for a code outside 0-8. Transponder cells borrow `data`.
    static std::unique_ptr<CRMCell> Create(BYTE type, CRMData* data);

    // The value by kind; classes without such a value answer 0, 0.0 or an empty list.
    virtual DWORD GetDWord() const { return 0; }
    virtual INT64 GetTime() const { return 0; }
    virtual int GetInteger() const { return 0; }
    virtual double GetDouble() const { return 0.0; }
    const std::string& GetText() const { return m_text; }
    virtual const std::vector<DWORD>& GetTransponders() const;

    // A new blank cell of the same class (values are not copied).
    virtual std::unique_ptr<CRMCell> Clone() const = 0;
    // Reads the cell's wire form at the message's position and applies it.
    void MessageToCell(CKXBuffer& message);
    // Applies a decoded cell of this cell's type (anything else throws): value, flags, text.
    void SetCell(const CViewCell& cell);

    virtual BYTE GetType() const = 0;
    BYTE GetFlags() const { return m_flags; }

    // The locale of date texts: `name` as newlocale reads it ("" the user's settings). False, and
    // the locale kept, when there is no such locale. For programs that choose a locale of their
    // own and for tests; cells made before use the new one from their next text on.
    static bool SetDateLocale(const std::string& name);

protected:
    CRMCell() = default;
    // The class's part of SetCell: the value and the text.
    virtual void SetValue(const CViewCell& cell) = 0;
    // The class's part of MessageToCell: value and flags read whole, then applied (a message cut
    // short throws and changes nothing). The classes of most cells read their few bytes straight
    // from the message; the others through a decoded cell.
    virtual void ReadCell(CKXBuffer& message);
    void SetText(std::string text) { m_text = std::move(text); }
    void SetFlags(BYTE flags) { m_flags = flags; }

private:
    BYTE m_flags = 0;
    std::string m_text;
};

class CRMDWordCell : public CRMCell {
public:
    DWORD GetDWord() const override { return m_value; }
    int GetInteger() const override { return static_cast<int>(m_value); }
    std::unique_ptr<CRMCell> Clone() const override;
    BYTE GetType() const override;

protected:
    void SetValue(const CViewCell& cell) override;
    void ReadCell(CKXBuffer& message) override;

private:
    void Apply(DWORD value);
    DWORD m_value = 0;
};

class CRMIntegerCell : public CRMCell {
public:
    DWORD GetDWord() const override { return static_cast<DWORD>(m_value); }
    int GetInteger() const override { return m_value; }
    std::unique_ptr<CRMCell> Clone() const override;
    BYTE GetType() const override;

protected:
    void SetValue(const CViewCell& cell) override;
    void ReadCell(CKXBuffer& message) override;

private:
    void Apply(int value);
    int m_value = 0;
};

class CRMDoubleCell : public CRMCell {
public:
    double GetDouble() const override { return m_value; }
    std::unique_ptr<CRMCell> Clone() const override;
    BYTE GetType() const override;

protected:
    void SetValue(const CViewCell& cell) override;
    void ReadCell(CKXBuffer& message) override;

private:
    void Apply(double value);
    double m_value = 0.0;
};

class CRMStringCell : public CRMCell {
public:
    std::unique_ptr<CRMCell> Clone() const override;
    BYTE GetType() const override;

protected:
    void SetValue(const CViewCell& cell) override;
    void ReadCell(CKXBuffer& message) override;
};

class CRMQRVTimeCell : public CRMCell {
public:
    CRMQRVTimeCell();
    INT64 GetTime() const override { return m_value; }
    std::unique_ptr<CRMCell> Clone() const override;
    BYTE GetType() const override;

protected:
    void SetValue(const CViewCell& cell) override;
    void ReadCell(CKXBuffer& message) override;

private:
    void Apply(INT64 value);
    QRVTIME m_value = QRVTIME_NONE;
};

class CRMQRVDiffCell : public CRMCell {
public:
    CRMQRVDiffCell();
    INT64 GetTime() const override { return m_value; }
    std::unique_ptr<CRMCell> Clone() const override;
    BYTE GetType() const override;

protected:
    void SetValue(const CViewCell& cell) override;
    void ReadCell(CKXBuffer& message) override;

private:
    void Apply(INT64 value);
    INT64 m_value = QRVTIME_NONE;
};

class CRMDateCell : public CRMCell {
public:
    DWORD GetDWord() const override { return m_value; }
    std::unique_ptr<CRMCell> Clone() const override;
    BYTE GetType() const override;

protected:
    void SetValue(const CViewCell& cell) override;
    // The strftime form of the text.
    virtual const char* GetFormat() const { return "%x"; }

private:
    DWORD m_value = 0;
};

class CRMDateTimeCell : public CRMDateCell {
public:
    std::unique_ptr<CRMCell> Clone() const override;
    BYTE GetType() const override;

protected:
    const char* GetFormat() const override { return "%c"; }
};

class CRMTransponderCell : public CRMCell {
public:
    explicit CRMTransponderCell(CRMData* data) : m_data(data) {}
    // The first number of the list; 0 for an empty list.
    DWORD GetDWord() const override { return m_transponders.empty() ? 0 : m_transponders.front(); }
    const std::vector<DWORD>& GetTransponders() const override { return m_transponders; }
    std::unique_ptr<CRMCell> Clone() const override;
    BYTE GetType() const override;
    CRMData* GetData() const { return m_data; }

protected:
    void SetValue(const CViewCell& cell) override;
    // The numbers compared in place with the ones held: no list is made for a list that stayed.
    void ReadCell(CKXBuffer& message) override;

private:
    void Apply(std::vector<DWORD> transponders);
    CRMData* m_data;
    std::vector<DWORD> m_transponders;
};
