/*
 * Builds the question window in code and turns however it is closed into one stored answer code.
 * SetText only stores the strings; OnInitDialog puts them on the widgets, so the text must be set
 * before the dialog is initialised for showing. The four answer buttons go straight to Answer,
 * while the Cancel button, Escape and the close box arrive there through reject. AskUpdate wraps
 * the whole sequence for one question, and Inform shows a plain message box instead.
 */
#include "console/lists/QuestionDialog.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

// The numeric id becomes the object name, and the key is shown as the label unchanged. With
// auto-default off, a button that gains focus does not take over as the default, so the one set by
// setDefault keeps that role.
QPushButton* MakeButton(QWidget* parent, int id, const char* key) {
    auto* button = new QPushButton(QString::fromLatin1(key), parent);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// Every widget and layout ends up under the dialog, so Qt deletes them with it. The fixed-size
// constraint ties the window to its size hint: the operator cannot resize it, and a longer wrapped
// question makes it taller.
CQuestionDialog::CQuestionDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("Question"));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
        m_icon = new CQRVStatic(this);
        m_icon->setObjectName(QString::number(kIdIcon));
        m_icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        m_question = new CQRVStatic(this);
        m_question->setObjectName(QString::number(kIdQuestion));
        m_question->setWordWrap(true);
        m_question->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_question->setMinimumWidth(320);
        m_yes = MakeButton(this, kIdYes, "lgButton_Yes");
        m_yesToAll = MakeButton(this, kIdYesToAll, "lgButton_YesToAll");
        m_no = MakeButton(this, kIdNo, "lgButton_No");
        m_noToAll = MakeButton(this, kIdNoToAll, "lgButton_NoToAll");
        m_cancel = MakeButton(this, kIdCancel, "lgButton_Cancel");
        m_yes->setDefault(true);

        auto* text = new QHBoxLayout;
        text->addWidget(m_icon, 0, Qt::AlignTop);
        text->addSpacing(8);
        text->addWidget(m_question, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        for (QPushButton* button : {m_yes, m_yesToAll, m_no, m_noToAll, m_cancel}) {
            // A common minimum keeps short labels from giving buttons of different widths; a
            // longer label may still widen its button.
            button->setMinimumWidth(86);
            buttons->addWidget(button);
        }
        buttons->addStretch(1);
        auto* all = new QVBoxLayout(this);
        all->setContentsMargins(12, 12, 12, 10);
        all->setSpacing(14);
        all->addLayout(text, 1);
        all->addLayout(buttons);
        all->setSizeConstraint(QLayout::SetFixedSize);

        connect(m_yes, &QPushButton::clicked, this, [this] { Answer(QuestionAnswer::kYes); });
        connect(m_yesToAll, &QPushButton::clicked, this, [this] { Answer(QuestionAnswer::kYesToAll); });
        connect(m_no, &QPushButton::clicked, this, [this] { Answer(QuestionAnswer::kNo); });
        connect(m_noToAll, &QPushButton::clicked, this, [this] { Answer(QuestionAnswer::kNoToAll); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    }
    QRV_CATCH("CQuestionDialog::CQuestionDialog()")
}

CQuestionDialog::~CQuestionDialog() = default;

void CQuestionDialog::Initialize(CQRVInterface* look, CRMComm* client) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
    }
    QRV_CATCH("CQuestionDialog::Initialize()")
}

// A call after OnInitDialog leaves the visible text and title as they were.
void CQuestionDialog::SetText(const std::string& question, const std::string& caption) {
    m_questionText = question;
    m_caption = caption;
}

// The strings are applied here, replacing the placeholder title from the constructor. The icon is
// drawn at the style's own message box size, so it follows the platform's look.
BOOL CQuestionDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_question->setText(ToQString(m_questionText));
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        m_icon->setPixmap(
            style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(size, size));
        setWindowTitle(ToQString(m_caption));
        m_yes->setFocus();
        return true;
    }
    QRV_CATCH("CQuestionDialog::OnInitDialog()")
}

// Null for an id that belongs to no button, which includes the icon and question ids. The dialog
// keeps ownership of the button returned.
QPushButton* CQuestionDialog::GetButton(int id) const {
    switch (id) {
        case kIdYes:
            return m_yes;
        case kIdYesToAll:
            return m_yesToAll;
        case kIdNo:
            return m_no;
        case kIdNoToAll:
            return m_noToAll;
        case kIdCancel:
            return m_cancel;
        default:
            return nullptr;
    }
}

// The base class version is called by its qualified name on purpose: a plain reject() would reach
// the override below, which calls Answer again without end and replaces the answer with Cancel.
// After a click on Yes, exec() therefore returns Rejected while GetAnswer() gives kYes.
void CQuestionDialog::Answer(int answer) {
    m_answer = answer;
    // Every answer ends the dialog the same way; callers read the answer, not the result.
    QDialog::reject();
}

// Qt calls this virtual for Escape and for closing the window, so neither can leave the dialog
// without an answer being stored.
void CQuestionDialog::reject() {
    Answer(QuestionAnswer::kCancel);
}

// Blocks until the operator answers. A new dialog for each question starts at kCancel, so no
// earlier answer can carry over. Note that SetText takes the question first, the reverse of the
// order here.
int CDialogCopyQuestions::AskUpdate(const std::string& caption, const std::string& question) {
    QRV_TRY {
        CQuestionDialog dialog(nullptr);
        dialog.Initialize(m_look, m_client);
        dialog.SetText(question, caption);
        dialog.exec();
        return dialog.GetAnswer();
    }
    QRV_CATCH("CDialogCopyQuestions::AskUpdate()")
}

// Blocks until the box is closed. With no active window the parent is null and the box stands on
// its own.
void CDialogCopyQuestions::Inform(const std::string& caption, const std::string& text) {
    QRV_TRY {
        QMessageBox box(QMessageBox::Information, ToQString(caption), ToQString(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    }
    QRV_CATCH("CDialogCopyQuestions::Inform()")
}
