// CTableEditing: a print table edited in place. It owns what editing needs beside the table: the
// last mouse point, the drag under way (a column border, the title, header or row line) and the
// colour and font choosers, and it carries out the in-place controls: the buttons and combos over
// the current column (insert, delete, move, view column, colours, fonts, column properties) and
// the drags. Where the controls sit and what a drag changes is decided in TableEditRules.h.
//
// It is one of the writers of the table's record (TableRecord.h lists them all): every change it
// makes is an edit of the template, written through the table's CTableWriter (TableWriter.h),
// which only the table can hand it (a private base), and the column properties it opens write the
// record it hands them; the controls and the box it reaches through the table's CDrawObject.
// Ownership: the table owns its editing part, which refers back to it. Threads: the
// user-interface thread.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>

#include <functional>

#include "console/print/text/LogFont.h"
#include "controls/QRVColor.h"
#include "platform/Types.h"

class CDrawObject;
class CTableColumn;
class CTableWriter;
class QPainter;

class CTableEditing {
public:
    // Asks the operator for a colour or a font starting at the given one; false when cancelled.
    using ColourChooser = std::function<bool(COLORREF&)>;
    using FontChooser = std::function<bool(SLogFont&)>;

    // Pictures of the in-place controls, normal and pushed.
    static constexpr DWORD kInsertPicture = 1077;
    static constexpr DWORD kInsertPushedPicture = 1076;
    static constexpr DWORD kMoveLeftPicture = 1079;
    static constexpr DWORD kMoveLeftPushedPicture = 1078;
    static constexpr DWORD kMoveRightPicture = 1081;
    static constexpr DWORD kMoveRightPushedPicture = 1080;
    static constexpr DWORD kPropertiesPicture = 1083;
    static constexpr DWORD kPropertiesPushedPicture = 1082;
    static constexpr DWORD kColoursPicture = 1084;
    static constexpr DWORD kColoursPushedPicture = 1085;
    static constexpr DWORD kFontsPicture = 1087;
    static constexpr DWORD kFontsPushedPicture = 1086;
    static constexpr DWORD kChooserPicture = 1075;
    static constexpr DWORD kChooserPushedPicture = 1074;
    // The kinds of the colour combo's entries, in list order, and of the font combo's.
    enum EColourKind { kHeaderText, kHeaderBack, kCellText, kCellBack, kGrid, kTextBorder, kTitle };
    enum EFontKind { kHeaderFonts, kCellFonts, kTitleFont };

    CTableEditing(CDrawObject& object, CTableWriter& table) : m_object(object), m_table(table) {}
    CTableEditing(const CTableEditing&) = delete;
    CTableEditing& operator=(const CTableEditing&) = delete;

    void SetColourChooser(ColourChooser chooser) { m_colourChooser = std::move(chooser); }
    void SetFontChooser(FontChooser chooser) { m_fontChooser = std::move(chooser); }
    // The table's controls and what they do (see CTable's editing section).
    void MakeControls();
    void OnControlAction(int id);
    void OnComboAction(int id, int comboIndex);
    BOOL NeedsUpdate() const;
    QPoint CalcControlPos(int id);
    QRect CalcComboPos(int id);
    void SetDataColor(int kind, COLORREF colour);
    void FillColumnCombo();
    int ResizeBaseTableAttributes(const QPoint& point, QPainter* dc, BOOL dragging);
    BOOL IsAllowedToBeEdited() const;
    int GetDraggedColumn() const { return m_draggedColumn; }

private:
    // The chooser takes the look of a column's header.
    void ChooserTakesHeaderLook(const CTableColumn& column);
    // The column under the last mouse point becomes the current one.
    void TakeColumnUnderMouse(int index);
    void MoveCurrentColumn(bool left);
    void DeleteCurrentColumn();
    void InsertColumn();
    void ChooseViewColumn(int index);
    // The column properties dialog for that column (nothing for an index naming none).
    void ChangeHeader(int column);
    void ChooseColour(int kind);
    void ChooseFonts(int kind);

    CDrawObject& m_object;
    CTableWriter& m_table;
    QPoint m_mousePoint;
    QPoint m_resizeOrigin;
    int m_draggedColumn = -1;
    bool m_titleDrag = false;
    bool m_headerDrag = false;
    bool m_rowDrag = false;
    ColourChooser m_colourChooser;
    FontChooser m_fontChooser;
};
