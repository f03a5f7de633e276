/*
 * Holds two modal dialogs: one edits the captions, alignments, fonts and colours of a table column
 * in place, the other shows a hint that the operator can turn off. The column editor works on a
 * column and table handed over through SetColumn, which has to come before OnInitDialog because
 * the fields are filled there. From then on each control's handler copies its value straight into
 * the column, and a new data font also changes the row height and rows per page of the table. The
 * hint dialog reads its on/off setting from the program profile when constructed and writes it
 * back when it closes through OnOK.
 */
#include "console/print/layout/HeaderAdjustDialog.h"

#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "common/ProgramContext.h"
#include "console/print/layout/StandardChoosers.h"
#include "console/print/layout/TableEditRules.h"
#include "console/print/layout/TableRecord.h"
#include "controls/DialogForm.h"
#include "controls/Profile.h"
#include "controls/QRVButton.h"
#include "controls/QRVColor.h"
#include "controls/QRVGroupCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

using dialogform::Tr;

// The position of an item is the alignment code kept in the column: 0 left, 1 centre, 2 right. The
// handlers store the combo's index unchanged, so reordering or inserting items would change the
// meaning of stored columns.
QComboBox* AlignmentCombo(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
    return combo;
}

}  // namespace

// The group boxes are the parents of the six font and colour buttons, so the class has to declare
// them before those buttons: members are initialised in declaration order, whatever the order of
// this list.
CHeaderAdjustDialog::CHeaderAdjustDialog(QWidget* parent)
    : CQRVDialog(kTemplateId, parent),
      m_nameLabel(new QLabel(QStringLiteral("lgCombo_Change_Name"), this)),
      m_name(new QLineEdit(this)),
      m_displayLabel(new QLabel(QStringLiteral("lgMenu_Display_as"), this)),
      m_display(new QLineEdit(this)),
      m_headerAlignLabel(new QLabel(QStringLiteral("lgCombo_Header_Alignment"), this)),
      m_headerAlign(AlignmentCombo(this)),
      m_dataAlignLabel(new QLabel(QStringLiteral("lgCombo_Data_Alignment"), this)),
      m_dataAlign(AlignmentCombo(this)),
      m_fonts(new CQRVGroupCtrl(this)),
      m_headerColours(new CQRVGroupCtrl(this)),
      m_dataColours(new CQRVGroupCtrl(this)),
      m_headerFont(new CQRVButton(QStringLiteral("lgCombo_Header"), m_fonts)),
      m_dataFont(new CQRVButton(QStringLiteral("lgCombo_Data"), m_fonts)),
      m_headerText(new CQRVButton(QStringLiteral("lgLabel_Text"), m_headerColours)),
      m_headerBack(new CQRVButton(QStringLiteral("lgButton_Background"), m_headerColours)),
      m_dataText(new CQRVButton(QStringLiteral("lgLabel_Text"), m_dataColours)),
      m_dataBack(new CQRVButton(QStringLiteral("lgButton_Background"), m_dataColours)),
      m_note(new QLabel(QStringLiteral("lgLabel_White_Background_Note"), this)),
      m_ok(new CQRVButton(QStringLiteral("lgButton_OK"), this)),
      m_cancel(new CQRVButton(QStringLiteral("lgButton_Cancel"), this)),
      m_colourChooser([](COLORREF& colour) { return ChooseStandardColour(colour); }),
      m_fontChooser([](SLogFont& font) { return ChooseStandardFont(font); }) {
    setWindowTitle(QStringLiteral("lgCombo_Change_ColumnProps"));
    // This field shows the column's view title for reference only; the editable caption beside it
    // is the header text.
    m_name->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout();
    fields->addWidget(m_nameLabel, 0, 0);
    fields->addWidget(m_displayLabel, 0, 1);
    fields->addWidget(m_name, 1, 0);
    fields->addWidget(m_display, 1, 1);
    fields->addWidget(m_headerAlignLabel, 2, 0);
    fields->addWidget(m_dataAlignLabel, 2, 1);
    fields->addWidget(m_headerAlign, 3, 0);
    fields->addWidget(m_dataAlign, 3, 1);
    layout->addLayout(fields);
    auto* groups = new QHBoxLayout();
    // The three groups share one arrangement, so each tuple names a group and its two buttons. The
    // tuples copy pointers only, and the buttons are already children of the group whose layout
    // they join.
    for (auto [group, first, second] : {std::tuple{m_fonts, m_headerFont, m_dataFont},
                                        std::tuple{m_headerColours, m_headerText, m_headerBack},
                                        std::tuple{m_dataColours, m_dataText, m_dataBack}}) {
        auto* inside = new QVBoxLayout(group);
        inside->setContentsMargins(8, 28, 8, 8);
        first->setMinimumWidth(100);
        second->setMinimumWidth(100);
        inside->addWidget(first);
        inside->addWidget(second);
        groups->addWidget(group);
    }
    layout->addLayout(groups);
    m_note->setAlignment(Qt::AlignRight);
    layout->addWidget(m_note);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    m_ok->setDefault(true);
    // The signals textEdited and activated come from the operator's actions only. Filling the
    // fields in OnInitDialog with setText and setCurrentIndex therefore does not run these
    // handlers and writes nothing back to the column.
    connect(m_display, &QLineEdit::textEdited, this, [this] { OnChangeEditHdrname(); });
    connect(m_headerAlign, &QComboBox::activated, this, [this] { OnSelchangeHeaderAlignCombo(); });
    connect(m_dataAlign, &QComboBox::activated, this, [this] { OnSelchangeDataAlign(); });
    connect(m_headerFont, &QPushButton::clicked, this, [this] { OnHeaderfont(); });
    connect(m_dataFont, &QPushButton::clicked, this, [this] { OnDatafont(); });
    connect(m_headerText, &QPushButton::clicked, this, [this] { OnHeadertextcolor(); });
    connect(m_headerBack, &QPushButton::clicked, this, [this] { OnHeaderbgcolor(); });
    connect(m_dataText, &QPushButton::clicked, this, [this] { OnDatatextcolor(); });
    connect(m_dataBack, &QPushButton::clicked, this, [this] { OnDatabackgroundcolor(); });
    // Every change is written at once: OK and Cancel only close.
    connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
}

CHeaderAdjustDialog::~CHeaderAdjustDialog() = default;

// Both pointers are borrowed and must stay valid while the dialog is in use. The fields are not
// refreshed here. With a null column the handlers do nothing; with a null table a new data font
// changes the column but no row measures.
void CHeaderAdjustDialog::SetColumn(CTableColumn* column, CTableRecord* table) {
    m_column = column;
    m_table = table;
}

BOOL CHeaderAdjustDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        if (m_column != nullptr) {
            m_name->setText(ToQString(m_column->viewTitle));
            m_display->setText(ToQString(m_column->headerText));
            // An alignment outside 0 to 2 shows as an empty choice instead of a wrong one. A
            // stored 7 gives index -1, and because the handlers ignore negative indexes, the
            // column keeps its 7 until the operator picks an item.
            const auto select = [](QComboBox* combo, int alignment) {
                combo->setCurrentIndex(alignment >= 0 && alignment <= 2 ? alignment : -1);
            };
            select(m_headerAlign, m_column->headerAlignment);
            select(m_dataAlign, m_column->cellAlignment);
        }
        m_headerFont->SetFlat(false);
        m_dataFont->SetFlat(false);
        CQRVInterface* look = GetInterface();
        if (look != nullptr) {
            for (CQRVButton* button : {m_headerFont, m_dataFont, m_headerText, m_headerBack, m_dataText,
                                       m_dataBack, m_ok, m_cancel})
                look->SetButtonStyle(*button, QString(), 0, 0);
        }
        m_fonts->Initialize(look, Tr("lgButton_Fonts"));
        m_headerColours->Initialize(look, Tr("lgCombo_Header_Colors"));
        m_dataColours->Initialize(look, Tr("lgCombo_Data_Colors"));
        return 1;
    }
    QRV_CATCH("CHeaderAdjustDialog::OnInitDialog()")
}

// Runs on each edit of the field, so the column follows the typing, and clearing the field stores
// an empty caption.
void CHeaderAdjustDialog::OnChangeEditHdrname() {
    QRV_TRY {
        if (m_column != nullptr)
            m_column->headerText = FromQString(m_display->text());
    }
    QRV_CATCH("CHeaderAdjustDialog::OnChangeEditHdrname()")
}

void CHeaderAdjustDialog::OnSelchangeHeaderAlignCombo() {
    QRV_TRY {
        if (m_column != nullptr && m_headerAlign->currentIndex() >= 0)
            m_column->headerAlignment = m_headerAlign->currentIndex();
    }
    QRV_CATCH("CHeaderAdjustDialog::OnSelchangeHeaderAlignCombo()")
}

void CHeaderAdjustDialog::OnSelchangeDataAlign() {
    QRV_TRY {
        if (m_column != nullptr && m_dataAlign->currentIndex() >= 0)
            m_column->cellAlignment = m_dataAlign->currentIndex();
    }
    QRV_CATCH("CHeaderAdjustDialog::OnSelchangeDataAlign()")
}

// The chooser works on a copy and answers whether a choice was made, so cancelling it leaves the
// column's font as it was. The row height is not recalculated here; only the data font takes part
// in it.
void CHeaderAdjustDialog::OnHeaderfont() {
    QRV_TRY {
        if (m_column == nullptr)
            return;
        SLogFont font = m_column->headerFont;
        if (m_fontChooser && m_fontChooser(font))
            m_column->headerFont = font;
    }
    QRV_CATCH("CHeaderAdjustDialog::OnHeaderfont()")
}

// Gives the chosen font to the cells and to the header of this column, then fits the table's rows
// to the tallest cell font. All columns share one row height, so the other columns have to be
// measured as well.
void CHeaderAdjustDialog::OnDatafont() {
    QRV_TRY {
        if (m_column == nullptr)
            return;
        int tallest = 0;
        if (m_table != nullptr) {
            // This column is left out because its old font is about to be replaced; counting it
            // would keep rows from shrinking. With the others at 12, an old font of 20 and a new
            // one of 14, the row height becomes 14, not 20.
            for (const auto& other : m_table->Columns()) {
                if (other != m_column)
                    tallest = std::max(tallest, tableedit::FontRowHeight(other->cellFont));
            }
        }
        SLogFont font = m_column->cellFont;
        if (!m_fontChooser || !m_fontChooser(font))
            return;
        m_column->cellFont = font;
        m_column->headerFont = font;
        const int rowHeight = std::max(tallest, tableedit::FontRowHeight(font));
        if (m_table != nullptr && rowHeight != 0) {
            // Keeps the height taken by the rows about the same: 40 rows of 15 make 600, so a row
            // height of 16 gives 37 rows, the fraction being dropped. The old row height is read
            // here, so it must be replaced only afterwards. The test for zero above guards the
            // division.
            m_table->SetRowsPerPage(m_table->GetRowsPerPage() * m_table->GetRowHeight() / rowHeight);
            m_table->SetRowHeight(rowHeight);
        }
    }
    QRV_CATCH("CHeaderAdjustDialog::OnDatafont()")
}

bool CHeaderAdjustDialog::IsWhite(COLORREF colour) {
    return GetRValue(colour) != 0 && GetGValue(colour) != 0 && GetBValue(colour) != 0;
}

// Shows a colour on both buttons of a pair, which serve as a sample of the column's look. With
// faces set, the face colour goes into slots 0 and 2 and the text argument is ignored; otherwise
// the text colour goes into slots 1 and 3 and the face is ignored. Callers pass 0 for the unused
// one.
void CHeaderAdjustDialog::Paint(CQRVButton* first, CQRVButton* second, COLORREF text, COLORREF face,
                                bool faces) {
    for (CQRVButton* button : {first, second}) {
        if (faces) {
            button->SetColor(0, face, false);
            button->SetColor(2, face, false);
        } else {
            button->SetColor(1, text, false);
            button->SetColor(3, text, false);
        }
        button->update();
    }
}

// The chooser starts from the column's present colour and changes a local copy, so a cancelled
// choice touches neither the column nor the buttons.
void CHeaderAdjustDialog::OnHeadertextcolor() {
    QRV_TRY {
        if (m_column == nullptr)
            return;
        COLORREF colour = m_column->headerTextColour;
        if (!m_colourChooser || !m_colourChooser(colour))
            return;
        m_column->headerTextColour = colour;
        Paint(m_headerText, m_headerBack, colour, 0, false);
    }
    QRV_CATCH("CHeaderAdjustDialog::OnHeadertextcolor()")
}

// The column keeps the colour exactly as chosen. A switch to black affects only the faces of the
// two sample buttons, so they can differ from what the table holds.
void CHeaderAdjustDialog::OnHeaderbgcolor() {
    QRV_TRY {
        if (m_column == nullptr)
            return;
        COLORREF colour = m_column->headerBackColour;
        if (!m_colourChooser || !m_colourChooser(colour))
            return;
        m_column->headerBackColour = colour;
        // White text on a white face would vanish: the face turns black then.
        const bool bothWhite = IsWhite(m_column->headerTextColour) && IsWhite(colour);
        Paint(m_headerText, m_headerBack, 0, bothWhite ? RGB(0, 0, 0) : colour, true);
    }
    QRV_CATCH("CHeaderAdjustDialog::OnHeaderbgcolor()")
}

// Changes the cells' text colour only. Unlike the data font, which is also given to the header,
// data and header colours are set independently.
void CHeaderAdjustDialog::OnDatatextcolor() {
    QRV_TRY {
        if (m_column == nullptr)
            return;
        COLORREF colour = m_column->cellTextColour;
        if (!m_colourChooser || !m_colourChooser(colour))
            return;
        m_column->cellTextColour = colour;
        Paint(m_dataText, m_dataBack, colour, 0, false);
    }
    QRV_CATCH("CHeaderAdjustDialog::OnDatatextcolor()")
}

// Follows the same steps as the header background, but compares with the cells' text colour and
// paints the data pair.
void CHeaderAdjustDialog::OnDatabackgroundcolor() {
    QRV_TRY {
        if (m_column == nullptr)
            return;
        COLORREF colour = m_column->cellBackColour;
        if (!m_colourChooser || !m_colourChooser(colour))
            return;
        m_column->cellBackColour = colour;
        const bool bothWhite = IsWhite(m_column->cellTextColour) && IsWhite(colour);
        Paint(m_dataText, m_dataBack, 0, bothWhite ? RGB(0, 0, 0) : colour, true);
    }
    QRV_CATCH("CHeaderAdjustDialog::OnDatabackgroundcolor()")
}

CInfoDialog::CInfoDialog(QWidget* parent)
    : CQRVDialog(kTemplateId, parent),
      m_hint(new QLabel(QStringLiteral("lgLabel_Right_Click_to_Edit"), this)),
      m_check(new QCheckBox(QStringLiteral("lgLabel_ShowDialogNextTime"), this)),
      m_ok(new CQRVButton(QStringLiteral("lgButton_OK"), this)) {
    setWindowFlag(Qt::FramelessWindowHint);
    // The default of 1 makes the hint appear when the profile has no entry yet. Without a program
    // profile the member keeps its initial value.
    if (const CProfile* profile = CProfile::GetProgramProfile())
        m_showNextTime = profile->GetProfileInt(kSection, kKey, 1) != 0;
    m_hint->setWordWrap(true);
    m_hint->setMinimumSize(340, 90);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_hint, 1);
    auto* below = new QHBoxLayout();
    below->addWidget(m_check, 1);
    below->addWidget(m_ok);
    layout->addLayout(below);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

CInfoDialog::~CInfoDialog() = default;

// The check box must be set before the dialog can close, because OnOK saves whatever the box
// shows. When the hint is turned off, OnOK is queued with a zero timer, not called directly, so
// that it runs from the event loop after initialisation has finished. The timer is tied to the
// dialog, so the call is dropped if the dialog is destroyed first.
BOOL CInfoDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        CQRVInterface* look = GetInterface();
        if (look != nullptr && look->GetBoldFont().IsCreated())
            m_hint->setFont(look->GetBoldFont().GetFont());
        m_check->setChecked(m_showNextTime);
        if (look != nullptr)
            look->SetButtonStyle(*m_ok, QString(), 0, 0);
        // Turned off: the hint closes before the operator sees it.
        if (!m_showNextTime)
            QTimer::singleShot(0, this, [this] { OnOK(); });
        return 1;
    }
    QRV_CATCH("CInfoDialog::OnInitDialog()")
}

// The setting is saved before accept ends the dialog. On the automatic close the box is still
// unchecked, so 0 is written again and the hint stays off.
void CInfoDialog::OnOK() {
    QRV_TRY {
        m_showNextTime = m_check->isChecked();
        if (CProfile* profile = CProfile::GetProgramProfile())
            profile->WriteProfileInt(kSection, kKey, m_showNextTime ? 1 : 0);
        accept();
    }
    QRV_CATCH("CInfoDialog::OnOK()")
}
