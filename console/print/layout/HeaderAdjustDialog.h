// CHeaderAdjustDialog: the column properties dialog of a table column. Every change (display
// text, header and data alignment, fonts, the four colours) is written into the live column at
// once; OK and Cancel only close it. A new data font is also the header font, and the table's
// data rows take the tallest data font while keeping the table's height.
//
// CInfoDialog: the hint shown when a table's column editor opens (a right click opens its menu);
// its box, kept in the profile under "Modules\PrintPrev\Dialog" / "ShowInfoNextTime", stops it.
//
// Ownership: the look, column and table record are lent and outlive the modal run. Threads: the
// user-interface thread.
#pragma once

#include <functional>

#include "console/print/text/LogFont.h"
#include "controls/QRVDialog.h"

class CQRVButton;
class CQRVGroupCtrl;
class CTableRecord;
class CTableColumn;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CHeaderAdjustDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 979;
    using ColourChooser = std::function<bool(COLORREF&)>;
    using FontChooser = std::function<bool(SLogFont&)>;

    explicit CHeaderAdjustDialog(QWidget* parent = nullptr);
    ~CHeaderAdjustDialog() override;

    void SetColumn(CTableColumn* column, CTableRecord* table);
    BOOL OnInitDialog() override;

    void OnChangeEditHdrname();
    void OnSelchangeHeaderAlignCombo();
    void OnSelchangeDataAlign();
    void OnHeaderfont();
    void OnDatafont();
    void OnHeadertextcolor();
    void OnHeaderbgcolor();
    void OnDatatextcolor();
    void OnDatabackgroundcolor();
    // None of red, green and blue is 0.
    static bool IsWhite(COLORREF colour);

    // The standard dialogs, replaceable so that the steps can run without them.
    void SetColourChooser(ColourChooser chooser) { m_colourChooser = std::move(chooser); }
    void SetFontChooser(FontChooser chooser) { m_fontChooser = std::move(chooser); }

    QLineEdit* DisplayEdit() const { return m_display; }
    QComboBox* HeaderAlignment() const { return m_headerAlign; }
    QComboBox* DataAlignment() const { return m_dataAlign; }
    CQRVButton* DataFontButton() const { return m_dataFont; }
    CQRVButton* HeaderBackButton() const { return m_headerBack; }

private:
    void Paint(CQRVButton* first, CQRVButton* second, COLORREF text, COLORREF face, bool faces);

    QLabel* m_nameLabel;
    QLineEdit* m_name;
    QLabel* m_displayLabel;
    QLineEdit* m_display;
    QLabel* m_headerAlignLabel;
    QComboBox* m_headerAlign;
    QLabel* m_dataAlignLabel;
    QComboBox* m_dataAlign;
    CQRVGroupCtrl* m_fonts;
    CQRVGroupCtrl* m_headerColours;
    CQRVGroupCtrl* m_dataColours;
    CQRVButton* m_headerFont;
    CQRVButton* m_dataFont;
    CQRVButton* m_headerText;
    CQRVButton* m_headerBack;
    CQRVButton* m_dataText;
    CQRVButton* m_dataBack;
    QLabel* m_note;
    CQRVButton* m_ok;
    CQRVButton* m_cancel;
    CTableColumn* m_column = nullptr;
    CTableRecord* m_table = nullptr;
    ColourChooser m_colourChooser;
    FontChooser m_fontChooser;
};

class CInfoDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 1060;
    static constexpr const char* kSection = "Modules\\PrintPrev\\Dialog";
    static constexpr const char* kKey = "ShowInfoNextTime";

    explicit CInfoDialog(QWidget* parent = nullptr);
    ~CInfoDialog() override;

    BOOL OnInitDialog() override;
    void OnOK();
    bool GetShowNextTime() const { return m_showNextTime; }
    QCheckBox* ShowNextTime() const { return m_check; }

private:
    QLabel* m_hint;
    QCheckBox* m_check;
    CQRVButton* m_ok;
    bool m_showNextTime = true;
};
