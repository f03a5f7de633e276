// CGradientProps: the modal dialog in which the operator chooses a text object's background: one
// plain colour, or a gradient between two colours in horizontal bands (the colour changes from
// top to bottom) or vertical bands (from left to right), with a live preview. Every choice is
// written into the text object at once; Cancel (button, Escape or the close box) puts back the
// four values the object had when the dialog opened.
//
// Styles of the chooser: 0 "lgCombo_Horizontal", 1 "lgCombo_Vertical", 2 "lgCombo_None"; choosing
// none keeps the horizontal flag as it was.
//
// Ownership: the text object, the client and the look are lent and outlive the dialog. Threads:
// the user-interface thread.
#pragma once

#include <functional>

#include "controls/QRVColor.h"
#include "controls/QRVDialog.h"

class CQRVButton;
class CRMComm;
class CText;
class QComboBox;
class QPushButton;
class QPainter;
class QWidget;

class CGradientProps : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 962;
    enum EStyle { kStyleHorizontal = 0, kStyleVertical = 1, kStyleNone = 2 };
    // The preview's top-left corner in the dialog (pixels).
    static constexpr int kPreviewLeft = 115;
    static constexpr int kPreviewTop = 75;
    // Asks the operator for a colour starting at the given one; false when cancelled.
    using ColourChooser = std::function<bool(COLORREF&)>;

    explicit CGradientProps(QWidget* parent = nullptr);
    ~CGradientProps() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CText* text);
    BOOL OnInitDialog() override;
    void OnBeginColor();
    void OnEndColor();
    void OnSelchangeGradTypeCombo();
    // Draws the preview on the dialog.
    void OnPaint();
    void OnOK();
    void OnCancel();
    void SetColourChooser(ColourChooser chooser) { m_chooser = std::move(chooser); }

    // The chooser's entry for the flags, and the flags an entry gives.
    static int StyleEntry(int gradient, int horizontal);
    static void ApplyStyle(int entry, int& gradient, int& horizontal);
    // The colour of band k of a preview `length` pixels long: each channel begin + k × step,
    // step = (end − begin) / length, truncated toward zero and kept to its low 8 bits.
    static COLORREF BandColour(COLORREF begin, COLORREF end, int length, int k);
    // Draws the preview into the rectangle: the begin colour alone, or the bands, then a raised
    // frame.
    static void PaintPreview(QPainter& dc, const QRect& area, int gradient, int horizontal, COLORREF begin,
                             COLORREF end);

    QComboBox* StyleCombo() const { return m_style; }
    QPushButton* BeginButton() const { return m_begin; }
    QPushButton* EndButton() const { return m_end; }
    // The preview's rectangle in the dialog (pixels).
    QRect PreviewRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void reject() override;

private:
    CRMComm* m_client = nullptr;
    CText* m_text = nullptr;
    int m_keptGradient = 0;
    int m_keptHorizontal = 1;
    COLORREF m_keptBegin = 0;
    COLORREF m_keptEnd = 0;
    QComboBox* m_style;
    QWidget* m_previewSize;
    QPushButton* m_begin;
    QPushButton* m_end;
    CQRVButton* m_ok;
    CQRVButton* m_cancel;
    ColourChooser m_chooser;
};
