// CTextPage: the modal property dialog of a text object. It edits the object in place: the
// alignment, the additional data, the font, the gradient and the two border sizes show on the
// page while the dialog is open; the typed text reaches the object when the text box loses the
// focus, at an additional-data choice and at OK; OK sizes the object to its text (line breaks
// count, long lines are not wrapped) and takes the transparent box. Cancel gives back only the
// text, the additional-data kind, the fit-font, keep-proportions and plain-drawing flags and the
// width; the other changes stay.
//
// The border edits are there but hidden, as the template has them; each takes the leading
// number of its text, at most 99. The vertical-alignment list is shown and not read: the object
// keeps its stored vertical alignment.
//
// Additional data (item data is the object's kind): "None" (-1), the date as
// "<lgLabel_Date> (dd-mm-yy)" (0), the date as "<lgLabel_Date> (<Month> d, yyyy)" (2), the time
// as "hh:mm:ss" (1). Any other kind opens with "None" and stays unless another item is chosen.
//
// Ownership: the client, the window and the text object are lent and outlive the dialog.
// Threads: the user-interface thread.
#pragma once

#include <QtCore/QDateTime>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls/QRVDialog.h"

class CGradientProps;
class CMainWnd;
class CQRVButton;
class CRMComm;
class CText;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

class CTextPage : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 809;
    static constexpr int kMaximumBorder = 99;
    static constexpr int kBorderSpinMaximum = 15;
    using Clock = std::function<QDateTime()>;
    // Runs the gradient dialog (tests answer it themselves).
    using GradientRunner = std::function<void(CGradientProps&)>;

    explicit CTextPage(QWidget* parent = nullptr);
    ~CTextPage() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CMainWnd* window, CText* text);
    BOOL OnInitDialog() override;
    void OnKillfocusTextEditBox();
    void OnCheckTransparent();
    void OnChangeTextBorderEdit();
    void OnChangeBoxBorderEdit();
    void OnSelchangeAddDataCombo();
    void OnGradback();
    void OnButtonFont();
    void OnSelchangeHorzAlignCombo();
    void OnOK();
    void OnCancel();

    void SetClock(Clock clock) { m_clock = std::move(clock); }
    void SetGradientRunner(GradientRunner runner) { m_gradientRunner = std::move(runner); }

    // The border a text gives: its leading decimal number, 0 without one, at most 99.
    static int BorderValue(const std::string& text);
    // The additional-data items (text, kind) at the time, with the translated word for date.
    static std::vector<std::pair<std::string, int>> AdditionalDataItems(const QDateTime& now,
                                                                        const std::string& dateWord);
    // The item shown for a kind.
    static int ItemOfKind(int kind);

    QPlainTextEdit* TextEdit() const { return m_textEdit; }
    QCheckBox* TransparentBox() const { return m_transparent; }
    QComboBox* AddDataCombo() const { return m_addData; }
    QComboBox* HorizontalCombo() const { return m_horizontal; }
    QLineEdit* TextBorderEdit() const { return m_textBorderEdit; }
    QLineEdit* BoxBorderEdit() const { return m_boxBorderEdit; }
    CQRVButton* GradientButton() const { return m_gradient; }
    CQRVButton* FontButton() const { return m_font; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void ChangeBorder(QLineEdit* edit, int& field);
    void ResizeToText(int extra);

    CRMComm* m_client = nullptr;
    CMainWnd* m_window = nullptr;
    CText* m_text = nullptr;
    QComboBox* m_horizontal;
    QComboBox* m_vertical;
    CQRVButton* m_font;
    CQRVButton* m_ok;
    CQRVButton* m_cancel;
    QLabel* m_textBorderLabel;
    QLabel* m_textLabel;
    QLabel* m_boxBorderLabel;
    QLabel* m_addDataLabel;
    QPlainTextEdit* m_textEdit;
    CQRVButton* m_gradient;
    QComboBox* m_addData;
    QCheckBox* m_transparent;
    QSpinBox* m_boxBorderSpin;
    QLineEdit* m_boxBorderEdit;
    QSpinBox* m_textBorderSpin;
    QLineEdit* m_textBorderEdit;
    std::string m_keptText;
    int m_keptFitFont = 0;
    int m_keptKeepProportions = 0;
    int m_keptPlainDrawing = 0;
    int m_keptWidth = 0;
    int m_keptAddDataKind = -1;
    Clock m_clock;
    GradientRunner m_gradientRunner;
};
