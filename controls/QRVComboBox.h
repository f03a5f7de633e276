// CQRVComboBox: the combo box of the console's dialogs whose items come in two parts: a lead text
// in the look's bold font followed by a detail in its normal font. An item's text holds both as
// "lead\r\ndetail"; a text without a line feed is all detail.
//
// Split rule: the detail is everything after the first line feed; the lead is everything before
// the character in front of that line feed (the carriage return, or whatever character stands
// there).
//
// Items draw on the look's item background (white before a look is set) in the window text
// colour, selected items on the highlight colour in the highlighted text colour; the closed box
// draws its current item the same way, selected while the box has the focus.
//
// Ownership: the look is not owned and must outlive the box; set it (Initialize) before the first
// item is drawn. Threads: the user-interface thread only.
#pragma once

#include <QtWidgets/QComboBox>

class CQRVInterface;

class CQRVComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit CQRVComboBox(QWidget* parent = nullptr);
    ~CQRVComboBox() override;

    void Initialize(CQRVInterface* look);
    CQRVInterface* GetInterface() const { return m_look; }

    // The two parts of an item's text, by the split rule.
    static void SplitItem(const QString& text, QString* lead, QString* detail);
    // Draws one item into `rect`: background, the bold lead, the detail right after it, and a
    // focus rectangle when `focus`. The look may be null (white background, the painter's font).
    static void DrawItem(QPainter& dc, const QRect& rect, const QString& text, bool selected, bool focus,
                         const CQRVInterface* look, const QPalette& palette);
    // The size an item needs (its two parts side by side, one line).
    static QSize MeasureItem(const QString& text, const CQRVInterface* look, const QFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CQRVInterface* m_look = nullptr;
};
