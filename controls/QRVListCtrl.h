// CQRVListCtrl: the base of every list of the consoles, a report view over an item model (rows
// are items, columns the model's columns; the list keeps no copy of them). Every list selects
// whole rows and lets the user move its columns (CQRVHeaderCtrl); it shows a text while it has no
// items, a sort triangle on the sort column's caption, keeps columns at least 10 pixels wide and
// rows tall enough for the accents over capitals (CQRVListCellDelegate, its cell drawer),
// saves and restores its column layout in the profile (CListLayout), turns a keyboard
// context-menu point into a screen point, drags its items to the library's lists and trees, and
// exports what it shows to CSV, text or HTML files or prints it (CListExport, CListPrintLayout).
// Where the list has room right of its last column, a column whose caption or shown cells are cut
// is widened into it (CListLayout::WidenIntoRoom), a moment after the list shows or its size or
// rows change, so that no text ends in "..." beside empty room.
// Titles, headings and names given to it are the program's 8-bit texts (controls/TextCodec.h);
// a snapshot holds what the model shows as UTF-8, the form of the exported files.
//
// Drag and drop (CQRVDragTarget): a derived list enables its drag source or drop target in its
// constructor and overrides the hooks; OnDrop is called while GetDropItem still names the item
// dropped on (-1 for none), and the override ends by calling the base form.
//
// Ownership: the model is the owner's (QAbstractItemView::setModel); the list owns its header.
// Threads: the user-interface thread only.
#pragma once

#include <QtGui/QFont>
#include <QtGui/QPixmap>
#include <QtWidgets/QTreeView>

#include <functional>
#include <string>
#include <vector>

#include "controls/ListExport.h"
#include "controls/QRVColor.h"
#include "controls/QRVDragDrop.h"
#include "controls/QRVRowDrag.h"

class CQRVHeaderCtrl;
class CQRVInterface;
class QAbstractItemView;
class QPrinter;
class QTimer;

class CQRVListCtrl : public CQRVRowDragView<QTreeView> {
    Q_OBJECT

public:
    explicit CQRVListCtrl(QWidget* parent = nullptr);
    ~CQRVListCtrl() override;

    CQRVHeaderCtrl* GetHeaderCtrl() const { return m_header; }
    int GetItemCount() const;

    void SetEmptyText(const std::string& text);
    const QString& GetEmptyText() const { return m_emptyText; }
    // The triangle of `direction` (0 down, 1 up) on the right of column `column`'s caption; -1 = none.
    void SetSortColumn(int column, int direction);
    int GetSortColumn(int* direction = nullptr) const;
    // The two sort triangles, 14 × 14, given to the header.
    void CreateImageList();
    const std::vector<QPixmap>& GetSortPictures() const { return m_sortPictures; }
    // Kept for the owners that call them; the list's look does not change.
    void SetOwnerDraw(BOOL ownerDraw);
    void SetHeaderColor(COLORREF colour);
    int GetMinColumnWidth() const { return m_minColumnWidth; }

    // A point of (-1, -1) (a context menu asked for from the keyboard) becomes a screen point near
    // the first selected item, or near the top-left corner; any other point stays.
    void CheckPoint(QPoint& point) const;

    void LoadHeaderSetup(const std::string& name);
    void SaveHeaderSetup(const std::string& name);

    // Widens the cut columns into the free room now (see above); the list does it by itself.
    void FitColumnsToRoom();
    // How long after a change the list looks at its columns.
    static constexpr int kFitDelayMs = 150;
    void setModel(QAbstractItemModel* model) override;

    static DWORD OnMenuChar(QChar character, DWORD flags, QWidget* menu);

    // The drag picture: the dragged text at the height of a row.
    void OnCreateDragImage() override;

    // The list as it shows: captions, widths and texts in display order; only the selected rows
    // when `selectedOnly`.
    CListSnapshot GetSnapshot(bool selectedOnly = false) const;

    // Asks for a file and a format, remembers the format per title, and writes the file.
    BOOL ExportToFile(const std::string& title, const std::string& name);
    // What ExportToFile does once the user chose `path` with filter `filterIndex` (1-based).
    BOOL ExportChosen(const std::string& title, const std::string& path, int filterIndex);
    static void CheckFilename(std::string& name) { CListExport::CheckFilename(name); }
    BOOL ExportToCSV(const std::string& path) const;
    BOOL ExportToTXT(const std::string& path) const;
    BOOL ExportToHTML(const std::string& path, const std::string& title, const std::string& heading1,
                      const std::string& heading2) const;
    // Asks for a printer (a PDF file where there is none) and prints the list.
    BOOL Print(const std::string& title, const CQRVInterface& look);
    // Prints onto `printer` as it is set up.
    void PrintTo(QPrinter& printer, const std::string& title, const CQRVInterface& look,
                 bool selectedOnly) const;

    // The footer notice of printed lists, as UTF-8; a setting of the profile (section "Export", key
    // "PrintNotice").
    static std::string GetPrintNotice();

    // ---- what this list shares with its flat form (CQRVFlatListCtrl), for any view and header ----
    static CListSnapshot SnapshotOf(const QAbstractItemView& view, const CQRVHeaderCtrl& header,
                                    bool selectedOnly);
    static void CheckPointOf(const QAbstractItemView& view, QPoint& point);
    static void LoadHeaderSetupOf(CQRVHeaderCtrl& header, const std::string& name, int minColumnWidth);
    static void SaveHeaderSetupOf(const CQRVHeaderCtrl& header, const std::string& name);
    // The file dialog of ExportToFile over `parent`; `chosen` gets the path and the filter.
    static BOOL ExportToFileFor(QWidget* parent, const std::string& title, const std::string& name,
                                const std::function<BOOL(const std::string&, int)>& chosen);
    // What ExportChosen does with the rows `snapshot` gives.
    static BOOL ExportChosenFor(const std::string& title, const std::string& path, int filterIndex,
                                const std::function<CListSnapshot()>& snapshot);
    static BOOL ExportToHTMLFor(const CListSnapshot& list, const std::string& path, const std::string& title,
                                const std::string& heading1, const std::string& heading2);
    // The print dialog of Print over `parent` for the list titled `title` (a file it proposes is
    // CPrintFileProposal's); `print` prints onto the printer as set up.
    static BOOL PrintFor(QWidget* parent, const std::string& title,
                         const std::function<void(QPrinter&, bool)>& print);
    static void PrintSnapshot(QPrinter& printer, const CListSnapshot& list, const std::string& title,
                              const CQRVInterface& look);
    // The empty text, below the top of `viewport`.
    static void PaintEmptyText(QWidget* viewport, const QString& text, COLORREF background, COLORREF colour,
                               const QFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

    void OnPaint();
    // A column FitColumnsToRoom widened from `from` to `to` pixels: for a list whose widths are
    // stored elsewhere, which must take the width the operator gave, not the one shown.
    virtual void OnColumnWidened(int /*column*/, int /*from*/, int /*to*/) {}

    COLORREF m_backgroundColour = 0xFFFFFF;
    COLORREF m_textColour = 0x000000;
    int m_sortColumn = -1;
    int m_sortDirection = 0;
    QString m_emptyText;
    BOOL m_flickerFree = false;
    int m_minColumnWidth = 10;
    QFont m_font;
    std::vector<QPixmap> m_sortPictures;

private:
    CQRVHeaderCtrl* m_header;
    QTimer* m_fitTimer = nullptr;
};
