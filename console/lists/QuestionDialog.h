// CQuestionDialog: one question with five answers, Yes (the default), Yes to all, No, No to all
// and Cancel, asked while several competitors are added to a group or run. The dialog only shows
// the question and keeps the answer (QuestionAnswer in CompetitorCopyLoop.h); what it means is the
// caller's business. Escape and the close box answer Cancel.
//
// Use: construct (no parent), Initialize, SetText(question, caption), exec(), GetAnswer(): one
// dialog per question. CDialogCopyQuestions asks the copy loop's questions with it.
//
// Ownership: the look and the client are lent and must outlive the dialog.
// Threads: the user-interface thread only.
#pragma once

#include <string>

#include "console/lists/CompetitorCopyLoop.h"
#include "controls/QRVDialog.h"

class CRMComm;
class CQRVStatic;
class QLabel;
class QPushButton;

class CQuestionDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 11111;
    static constexpr int kIdIcon = 11168;
    static constexpr int kIdQuestion = 11167;
    static constexpr int kIdYes = 6;
    static constexpr int kIdYesToAll = 11169;
    static constexpr int kIdNo = 7;
    static constexpr int kIdNoToAll = 11166;
    static constexpr int kIdCancel = 2;

    explicit CQuestionDialog(QWidget* parent = nullptr);
    ~CQuestionDialog() override;

    // The client is kept for the callers' sake; the dialog does not use it.
    void Initialize(CQRVInterface* look, CRMComm* client);
    void SetText(const std::string& question, const std::string& caption);
    BOOL OnInitDialog() override;

    int GetAnswer() const { return m_answer; }
    QPushButton* GetButton(int id) const;
    CQRVStatic* GetQuestion() const { return m_question; }

public slots:
    // Escape and the close box.
    void reject() override;

private:
    void Answer(int answer);

    CQRVStatic* m_icon = nullptr;
    CQRVStatic* m_question = nullptr;
    QPushButton* m_yes = nullptr;
    QPushButton* m_yesToAll = nullptr;
    QPushButton* m_no = nullptr;
    QPushButton* m_noToAll = nullptr;
    QPushButton* m_cancel = nullptr;
    CRMComm* m_client = nullptr;
    std::string m_questionText;
    std::string m_caption;
    int m_answer = QuestionAnswer::kCancel;
};

// The copy loop's questions as the operator sees them: the question dialog, and information
// message boxes over the active window.
class CDialogCopyQuestions : public CCopyQuestions {
public:
    CDialogCopyQuestions(CQRVInterface* look, CRMComm* client) : m_look(look), m_client(client) {}

    int AskUpdate(const std::string& caption, const std::string& question) override;
    void Inform(const std::string& caption, const std::string& text) override;

private:
    CQRVInterface* m_look;
    CRMComm* m_client;
};
