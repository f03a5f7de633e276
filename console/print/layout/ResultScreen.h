// CResultScreen: one page of a print template. It owns the layout objects placed on it, keeps
// their front-to-back order, makes new objects for the editor's tools, draws itself (the shared
// objects of the document under its own, then its page number), writes and reads its page
// record, and moves its objects after a paper change.
//
// Coordinates are layout units; the paper's top-left corner is the canvas point (100, 20) and the
// paper is W × H units (CPaper). The header band is the paper's top 75 units, the footer band
// starts 70 units above the paper's bottom edge (75 high on landscape paper, else 70).
//
// Z-order: the head of a list is the front-most object. Objects made or read are added at the
// head; drawing runs from the tail to the head, shared objects first; GetHead/GetNext visit the
// page's own objects from the front, then the shared ones.
//
// Page record (CPrintDatablock, 4-byte little-endian values): screen id, name (string), colour,
// display time, object count n, screen value D, enabled (read from version 1), screen values B,
// C and A (read from version 2), then n object records written from the tail to the head
// (continuation copies left out), each starting with its type code (-1 reads as text). A type
// code that names no kind ends the reading: records carry no length, so nothing after it can be
// found; Serialize then answers FALSE. A short block throws a CQRVException*.
//
// Ownership: the page owns its objects and its selection-frame painter; the shared-object list,
// the client, the window, the look and the paper are lent and outlive the page.
// Threads: the user-interface thread.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "console/print/text/LogFont.h"
#include "controls/QRVColor.h"
#include "platform/Types.h"

class CDrawObject;
class CDrawObjectServices;
class CFancyBorder;
class CPaper;
class CPrintDatablock;
class CQRVInterface;
class CRMComm;
class QPainter;

using CDrawObjectList = std::list<std::unique_ptr<CDrawObject>>;

class CResultScreen {
public:
    static constexpr int kHeaderBandHeight = 75;
    static constexpr int kFooterBandRise = 70;
    static constexpr COLORREF kDefaultColour = RGB(0, 128, 255);
    // The page number's box, at the bottom right of the page's content (PageNumberBox).
    static constexpr int kPageNumberWidth = 100;
    static constexpr int kPageNumberHeight = 20;
    // The most objects a template holds, its shared objects and every page's together: far more
    // than a sheet has room for, and few enough that reading and printing them stays quick.
    static constexpr int kMaxObjects = 2000;
    // Refuses a count of objects past kMaxObjects (`already` were read before), naming it.
    static void CheckObjectCount(long long already, int count);

    // An empty page with both bands from the paper (none: A4 portrait).
    CResultScreen(CRMComm* context, CDrawObjectServices* window, CQRVInterface* look, const CPaper* paper);
    ~CResultScreen();
    CResultScreen(const CResultScreen&) = delete;
    CResultScreen& operator=(const CResultScreen&) = delete;

    // The bands, the shared objects, the own objects and the page number; the area is not used
    // (every object draws, the painter clips).
    void Draw(QPainter* dc, const QRect& area, int unused);
    // "lgLabel_Page" with the page number and the document's page count, right-aligned in
    // PageNumberBox (converted to printer pixels when printing).
    void DrawPageNumber(QPainter* dc, const QRect& page);
    // Where the page number goes on the paper `page`: inside the margins the template keeps
    // around its objects (shared and own), so that it is never printed at the sheet's edge, where
    // a PDF puts the paper's corner. Its right edge is the right edge of the objects; it stands
    // in the middle of the margin below them when that margin holds it, else at the paper's
    // bottom. A page without objects puts it in the paper's bottom-right corner.
    QRect PageNumberBox(const QRect& page) const;
    // Deletes every own object and resets the stored screen values, enabled and colour.
    void ClearScreen();
    // A new object for an editor tool at the point (see LayoutObjects.h); none for a tool that
    // makes none, or a kind not built.
    CDrawObject* NewItem(int tool, const QPoint& point);
    void AddItem(std::unique_ptr<CDrawObject> object);
    // Takes the object out of the own objects or else the shared ones and hands it back; none
    // when it is in neither.
    std::unique_ptr<CDrawObject> RemoveItem(CDrawObject* object);
    void BringToFront(CDrawObject* object);
    void SendToBack(CDrawObject* object);
    CDrawObject* GetHead();
    CDrawObject* GetNext();
    // Writes (save) or reads the page record; FALSE when reading stopped at an unknown type code,
    // which GetUnknownType then gives (the objects before it are the page's).
    BOOL Serialize(CPrintDatablock& block, DWORD version, BOOL save);
    int GetUnknownType() const { return m_unknownType; }
    void CorrectPositions(float horizontal, float vertical);
    // The font to every own object; the page number takes its face and character set.
    void SetFont(const SLogFont& font);
    // The cursor for the page's resize handle (a Qt::CursorShape).
    int GetResizeCursor() const;

    int GetScreenId() const { return m_screenId; }
    void SetScreenId(int id) { m_screenId = id; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    int GetPageNumber() const { return m_pageNumber; }
    void SetPageNumber(int page) { m_pageNumber = page; }
    int GetDisplayTime() const { return m_displayTime; }
    BOOL IsEnabled() const { return m_enabled; }
    COLORREF GetColour() const { return m_colour; }
    const std::string& GetPictureFolder() const { return m_pictureFolder; }
    void SetPictureFolder(const std::string& folder) { m_pictureFolder = folder; }
    void SetConnectionDefaults(DWORD first, DWORD second, DWORD third, int fourth);
    DWORD GetConnectionDefault(int index) const { return m_defaults[index]; }
    void SetSharedObjects(CDrawObjectList* shared) { m_shared = shared; }
    // The document's page count for the page number.
    void SetPageCounter(std::function<int()> counter) { m_pageCounter = std::move(counter); }
    const CDrawObjectList& GetObjects() const { return m_objects; }
    int GetObjectCount() const { return static_cast<int>(m_objects.size()); }
    const QRect& GetHeaderBand() const { return m_headerBand; }
    const QRect& GetFooterBand() const { return m_footerBand; }
    void SetLeftButton(BOOL down) { m_leftButton = down; }
    int GetResizeHandle() const { return m_resizeHandle; }
    void SetResizeHandle(int handle) { m_resizeHandle = handle; }
    BOOL IsCreating() const { return m_creating; }
    void SetCreating(BOOL creating) { m_creating = creating; }
    CFancyBorder* GetBorder() const { return m_border.get(); }

private:
    void ComputeBands();
    std::unique_ptr<CDrawObject> MakeObject(int type, int section);
    CDrawObjectList* ListHolding(const CDrawObject* object, CDrawObjectList::iterator& at);

    CRMComm* m_context;
    CDrawObjectServices* m_window;
    CQRVInterface* m_look;
    const CPaper* m_paper;
    int m_screenId = 0;
    std::string m_name;
    int m_pageNumber = 0;
    int m_displayTime = 0;
    BOOL m_enabled = 1;
    SLogFont m_pageFont;
    COLORREF m_colour = kDefaultColour;
    DWORD m_valueA = 0;
    int m_valueB = 1;
    int m_valueC = 1;
    int m_valueD = 0;
    int m_unknownType = 0;
    DWORD m_defaults[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    int m_fourthDefault = 0;
    BOOL m_leftButton = 0;
    int m_resizeHandle = -1;
    BOOL m_creating = 0;
    CDrawObjectList m_objects;
    CDrawObjectList* m_shared = nullptr;
    // Where GetNext goes on: the list and the position of the object it returned last.
    CDrawObjectList* m_cursorList = nullptr;
    CDrawObjectList::iterator m_cursor;
    std::string m_pictureFolder;
    std::unique_ptr<CFancyBorder> m_border;
    std::function<int()> m_pageCounter;
    QRect m_headerBand;
    QRect m_footerBand;
};
