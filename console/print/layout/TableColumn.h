// CTableColumn: one column of a print table as the template stores it and as it is shown. The
// stored half (key, widths, formats, fonts, colours and each caption as the record holds it) is
// what a save writes; the shown half (captions and alignments taken from a bound view) is only
// drawn. SKept keeps the two apart, so showing a view's caption never changes what is stored.
// Threads: the user-interface thread.
#pragma once

#include <string>

#include "console/print/text/LogFont.h"
#include "controls/QRVColor.h"
#include "platform/Types.h"

class CPrintDatablock;

// One column of a table: the view column it shows (by key, or by index for records before
// version 14), its header text, width, alignments, formats, fonts and colours.
class CTableColumn {
public:
    static constexpr int kDefaultWidth = 100;
    static constexpr int kFormatCentredVertically = 4;
    static constexpr int kFormatBottom = 8;
    // The smallest column record: three empty strings or an index, eleven ints, two fonts of an
    // empty face. A count of records is checked against it before the records are made.
    static constexpr DWORD kFontRecordMinimum = 6 * 1 + 4 * 5 + 1;
    static constexpr DWORD kRecordMinimum = 3 + 10 * 4 + 2 * kFontRecordMinimum;

    // A view column's alignment byte (0 left, 1 right, 2 centred) as the table's code.
    static int AlignmentOf(BYTE viewAlignment);

    CTableColumn();
    // A copy is the whole column, its key, texts, index, alignments and what the record held: the
    // one whole copy, so that a new field is copied without a word.
    CTableColumn(const CTableColumn& other) = default;
    // Assigning would say neither of the two: a column either is made a copy of another or only
    // takes its look (TakeLook).
    CTableColumn& operator=(const CTableColumn& other) = delete;
    // Takes the look of `other`: the four colours, the header format, both fonts and the width;
    // keeps its own key, texts, index and alignments.
    void TakeLook(const CTableColumn& other);

    // The column record (always the newest form): each caption as it was read unless it was
    // edited.
    void Write(CPrintDatablock& block) const;
    // A column record of the given version; a stored header text is shown as its translation.
    void Read(CPrintDatablock& block, DWORD version);

    // A field as the record holds it (a caption mostly as a language key) and as the column last
    // showed it without an edit. A field still showing so is written back as it was read:
    // binding a table to a view changes nothing stored, and a key stays a key, printed in the
    // language of whoever prints the report.
    template <class T>
    struct SKept {
        T stored{};
        T shown{};
        // Read from a record or chosen by the operator.
        bool known = false;
        // What the record gets for a field that now shows `current`.
        const T& Written(const T& current) const { return current == shown ? stored : current; }
        void Take(const T& record, const T& showing) {
            stored = record;
            shown = showing;
            known = true;
        }
        // Binding shows `value` in `field`; what is stored stays, unless nothing was or the
        // operator had changed the field: then `standsFor` is stored for what is now shown.
        void Show(T& field, const T& value, const T& standsFor) {
            if (!known || field != shown)
                Take(standsFor, value);
            else
                shown = value;
            field = value;
        }
    };
    // The bound view column's caption and alignment are shown (binding: no edit).
    void ShowView(const std::string& caption, int alignment);
    // The header text alone (the captions reloaded in another language).
    void ShowHeaderCaption(const std::string& caption);
    // The operator chose the view column `viewKey`: its key is stored for both captions, its
    // caption shown, its alignment taken for the header and the cells.
    void ChooseView(const std::string& viewKey, const std::string& caption, int alignment);
    // Forgets what a record held: every field is stored as it is.
    void ForgetRecord();

    std::string key;
    int viewColumnIndex = -1;
    std::string viewTitle;
    std::string headerText;
    int width = kDefaultWidth;
    int headerAlignment = 0;
    int headerFormat = kFormatCentredVertically;
    int cellAlignment = 0;
    int cellFormat = kFormatCentredVertically;
    SLogFont headerFont;
    SLogFont cellFont;
    COLORREF headerTextColour = RGB(0, 0, 0);
    COLORREF cellTextColour = RGB(0, 0, 0);
    COLORREF headerBackColour = RGB(175, 175, 175);
    COLORREF cellBackColour = RGB(255, 255, 255);
    SKept<std::string> storedViewTitle;
    SKept<std::string> storedHeaderText;
    SKept<int> storedHeaderAlignment;
    SKept<int> storedCellAlignment;
};
