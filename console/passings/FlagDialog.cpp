#include "console/passings/FlagDialog.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "client/RMComm.h"
#include "client/RMLapViewRow.h"
#include "console/passings/PassingCells.h"
#include "console/passings/PassingPictures.h"
#include "controls/DialogForm.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTimeCtrl.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

using dialogform::Units;

constexpr int kWidth = 200;
constexpr int kHeight = 104;
constexpr int kBandHeight = 30;

}  // namespace

DWORD CFlagTime::HeaderPicture(int colour, int kind) {
    if (kind == CPassingCells::kFinish)
        return CPassingPictures::kHeaderFinish;
    if (kind == CPassingCells::kStop)
        return CPassingPictures::kHeaderStop;
    switch (colour) {
        case CPassingCells::kWarmUp:
            return CPassingPictures::kHeaderWarmUp;
        case CPassingCells::kYellow:
            return CPassingPictures::kHeaderYellow;
        case CPassingCells::kYellowNoCount:
            return CPassingPictures::kHeaderYellowNoCount;
        case CPassingCells::kRed:
            return CPassingPictures::kHeaderRed;
        default:
            return CPassingPictures::kHeaderGreen;
    }
}

bool CFlagTime::Commit(CRMComm& client, DWORD runId, const CRMLapViewRow& row, QRVTIME time) {
    QRV_TRY {
        if (time == row.GetPassingTime())
            return false;
        CRMModifyLapViewRow* copy = client.LapViewRowGetModify(runId, row);
        if (copy == nullptr)
            return false;
        copy->SetPassingTime(time);
        client.Synchronize();
        return true;
    }
    QRV_CATCH("CFlagTime::Commit()")
}

CFlagDialog::CFlagDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setObjectName(QStringLiteral("FlagDialog"));
        setWindowTitle(QStringLiteral("lgTitle_Adjust_Flag_Time"));
        setModal(true);
        resize(Units(0, 0, kWidth, kHeight).size());

        dialogform::PlaceHeaderBand(this, Units(0, 0, kWidth, kBandHeight));
        auto* rule = new QFrame(this);
        rule->setGeometry(Units(0, kBandHeight, kWidth, 1));
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Sunken);
        m_picture = new CQRVStatic(this);
        m_picture->setObjectName(QStringLiteral("10754"));
        m_picture->setGeometry(Units(kWidth - 34, 2, 30, 26));
        m_picture->setAlignment(Qt::AlignCenter);
        m_picture->setAutoFillBackground(false);
        m_header = new CQRVStatic(QStringLiteral("lgLabel_Change_Flag_Time"), this);
        m_header->setObjectName(QStringLiteral("10623"));
        m_header->setGeometry(Units(8, 10, 140, 10));
        m_header->setAutoFillBackground(false);
        m_header->setAttribute(Qt::WA_TranslucentBackground);

        auto* group = new QGroupBox(QStringLiteral("lgLabel_General"), this);
        group->setGeometry(Units(7, 36, kWidth - 14, 40));
        auto* label = new QLabel(QStringLiteral("lgLabel_Time:"), this);
        label->setGeometry(Units(16, 53, 40, 8));
        m_time = new CQRVTimeCtrl(this);
        m_time->setObjectName(QString::number(kTimeControlId));
        m_time->setGeometry(Units(60, 50, 80, 14));
        m_time->SetFormat(true, true, true, 3);

        auto* ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
        ok->setObjectName(QStringLiteral("IDOK"));
        ok->setGeometry(Units(kWidth - 114, kHeight - 21, 50, 14));
        ok->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("lgButton_Cancel"), this);
        cancel->setObjectName(QStringLiteral("IDCANCEL"));
        cancel->setGeometry(Units(kWidth - 57, kHeight - 21, 50, 14));
        cancel->setAutoDefault(false);
        connect(ok, &QPushButton::clicked, this, &CFlagDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &CFlagDialog::reject);
    }
    QRV_CATCH("CFlagDialog::CFlagDialog()")
}

CFlagDialog::~CFlagDialog() = default;

void CFlagDialog::Initialize(CRMComm* client, CQRVInterface* look) {
    QRV_TRY {
        m_client = client;
        CQRVDialog::Initialize(look);
        if (look != nullptr)
            m_header->setFont(look->GetBoldFont().GetFont());
    }
    QRV_CATCH("CFlagDialog::Initialize()")
}

void CFlagDialog::SetPassing(DWORD runId, const CRMLapViewRow* row) {
    m_runId = runId;
    m_row = row;
}

BOOL CFlagDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        if (m_row != nullptr) {
            // The date part stays; only the time of day is shown and edited.
            m_time->SetTime(m_row->GetPassingTime());
            m_pictureId = CFlagTime::HeaderPicture(m_row->GetFlagColour(), m_row->GetFlagKind());
            m_picture->setPixmap(CPassingPictures::HeaderPicture(m_pictureId));
        }
        m_time->setFocus();
        return 1;
    }
    QRV_CATCH("CFlagDialog::OnInitDialog()")
}

void CFlagDialog::accept() {
    QRVRunOutermost(
        "CFlagDialog::accept()",
        [this] {
            if (m_client != nullptr && m_row != nullptr)
                m_sent = CFlagTime::Commit(*m_client, m_runId, *m_row, m_time->GetTime());
        },
        ReportTo("Tarvex: error"));
    CQRVDialog::accept();
}
