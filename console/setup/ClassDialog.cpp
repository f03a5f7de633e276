/*
 * Lets the operator add a class or change one, by editing competitor records through the client. A
 * launch request is copied into the dialog's public fields, OnInitDialog fills the controls from
 * them, and OnOK hands the typed name and the chosen row to CreateClass or ModifyClass. Those two
 * only queue record copies; the single Synchronize in OnOK follows them. List rows and picture
 * indexes are the same number throughout, and -1 means no picture chosen.
 */
#include "console/setup/ClassDialog.h"

#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <memory>
#include <vector>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/setup/SetupLaunch.h"
#include "console/setup/SetupWidgets.h"
#include "controls/QRVFont.h"
#include "controls/QRVImageList.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/StorableTexts.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseCompetitor.h"
#include "kernel/QRVException.h"

using namespace setupui;

namespace {

// Sizes in the units that Units() converts, not pixels. The right edges of the group box (7 + 206)
// and of Cancel (157 + 56) both fall on 213, which leaves a margin of 7 in the width of 220, so a
// change of width means moving the controls too.
constexpr int kWidthUnits = 220;
constexpr int kHeightUnits = 176;
constexpr int kPictureColumnWidth = 80;

// Adapter between the launcher's request and the dialog. It keeps no state: each DoModal builds
// its own dialog on the stack, so nothing typed earlier carries over.
class CLaunchedClassDialog : public CLaunchedDialog {
public:
    // The fields must be filled before exec(), because OnInitDialog reads them to choose the
    // header, the name and the pictures. The reply stays untouched; the outcome is the returned
    // button id and whatever OnOK queued in the client.
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CClassDialog dialog;
        // Only the value 1 selects a new class; every other number opens the dialog for changing
        // the class named in the request.
        const INT64 isNew = request.values.GetValue(setuplaunch::detail::kNewClass);
        dialog.m_nNewClass = isNew == 1 ? 1 : 0;
        dialog.m_strOldClass = request.values.GetString(setuplaunch::detail::kClassName);
        // A request without an owner means the competitor database. The value arrives as 64 bits
        // and is narrowed to the DWORD that object ids use.
        dialog.m_dwObjectID = request.values.IsEnabled(setuplaunch::detail::kOwnerID)
                                  ? static_cast<DWORD>(request.values.GetValue(setuplaunch::detail::kOwnerID))
                                  : CClassDialog::kDatabaseID;
        dialog.m_pClassImages = request.pictures;
        dialog.Initialize(request.services.client, request.services.look);
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

}  // namespace

// Builds the controls as children of the dialog, so Qt deletes them with it and the member
// pointers are not owners. The signals are connected last, when every control the handlers touch
// exists.
CClassDialog::CClassDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Class_Settings"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, kWidthUnits, kHeightUnits).size());

        const SHeaderBand band = PlaceHeaderBand(this, kWidthUnits, kIdHeader, Units(10, 10, 140, 10),
                                                 kIdHeaderPicture, Units(150, 0, 68, 30));
        m_header = band.header;
        m_picture = band.picture;

        Place(new QGroupBox(QStringLiteral("lgLabel_General"), this), 0, Units(7, 36, 206, 112));
        MakeLabel(this, 0, "lgLabel_Name:", Units(14, 50, 50, 8));
        m_name = Place(new QLineEdit(this), kIdName, Units(68, 48, 138, 13));
        MakeLabel(this, 0, "lgLabel_Image:", Units(14, 68, 50, 8));
        m_pictures = Place(new QListWidget(this), kIdPictures, Units(68, 66, 138, 76));
        m_pictures->setSelectionMode(QAbstractItemView::SingleSelection);
        m_pictures->setViewMode(QListView::ListMode);
        m_pictures->setFlow(QListView::TopToBottom);
        m_pictures->setMinimumWidth(kPictureColumnWidth);
        m_pictures->setIconSize(QSize(16, 16));

        m_ok = MakeButton(this, 1, "lgButton_OK", Units(96, 156, 56, 14));
        m_ok->setDefault(true);
        m_cancel = MakeButton(this, 2, "lgButton_Cancel", Units(157, 156, 56, 14));

        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
        connect(m_name, &QLineEdit::textChanged, this, [this] { OnChangeNewClassEdit(); });
        WatchStorableTexts(*this);
    }
    QRV_CATCH("CClassDialog::CClassDialog()")
}

CClassDialog::~CClassDialog() = default;

// The client may be null: the dialog then opens without a preselected picture, and OK closes it
// without queuing anything.
void CClassDialog::Initialize(CRMComm* client, CQRVInterface* look) {
    QRV_TRY {
        m_client = client;
        CQRVDialog::Initialize(look);
    }
    QRV_CATCH("CClassDialog::Initialize()")
}

// Fills the controls from the opener's fields. A null picture list counts as zero pictures. The
// client's picture index is selected only if it lies within the list; otherwise no row is
// selected, and OnOK will pass -1. The closing call to OnChangeNewClassEdit sets the OK button for
// a new class too, where no setText has fired the signal.
BOOL CClassDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        if (CQRVInterface* look = GetInterface())
            m_header->setFont(look->GetBoldFont().GetFont());
        m_picture->SetPNG(kHeaderPicture);
        m_picture->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (m_nNewClass != 0) {
            m_header->SetWindowText(CProgramContext::Translate("lgLabel_Add_a_New_Class"));
        } else {
            m_header->SetWindowText(CProgramContext::Translate("lgLabel_Modify_Class"));
            m_name->setText(ToQString(m_strOldClass));
        }

        const int count = m_pClassImages != nullptr ? m_pClassImages->GetImageCount() : 0;
        const std::string image = CProgramContext::Translate("lgLabel_Image");
        for (int i = 0; i < count; ++i) {
            // Labels count from 1 while rows count from 0: picture 0 is shown with the number 1.
            auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(m_pClassImages->GetImage(i))),
                                             ToQString(image + " " + std::to_string(i + 1)));
            m_pictures->insertItem(i, item);
        }
        const int selected =
            m_client != nullptr
                ? m_client->CompetitorGetClassImage(m_nNewClass != 0 ? std::string() : m_strOldClass)
                : -1;
        if (selected >= 0 && selected < count)
            m_pictures->setCurrentRow(selected);
        OnChangeNewClassEdit();
        return 1;
    }
    QRV_CATCH("CClassDialog::OnInitDialog()")
}

void CClassDialog::OnChangeNewClassEdit() {
    QRV_TRY {
        m_ok->setEnabled(!m_name->text().isEmpty());
    }
    QRV_CATCH("CClassDialog::OnChangeNewClassEdit()")
}

// Fills a new record obtained from the client. With name "GT" and picture 2 the registration
// becomes "GTClassCompetitorD" and the stored number 3; with picture -1 the stored number is 0.
void CClassDialog::CreateClass(const std::string& name, int picture) {
    QRV_TRY {
        if (m_client == nullptr || m_dwObjectID != kDatabaseID)
            return;
        CModifyCompetitor* record = m_client->CompetitorGetNew(kDatabaseID);
        if (record == nullptr)
            return;
        record->SetClass(name);
        record->SetLastName(kClassCompetitor);
        record->SetCarRegistration(name + kClassCompetitor + "D");
        // The class picture travels in the grid-source-laps field of a class record.
        record->SetGridSourceLaps(picture + 1);
    }
    QRV_CATCH("CClassDialog::CreateClass()")
}

// Works in two passes: collect the ids of exact matches, then edit a copy of each. If old and new
// name are equal, the pass still runs, which is how a picture is changed without a rename. With
// picture -1 the class records keep the picture they have.
void CClassDialog::ModifyClass(const std::string& oldName, const std::string& newName, int picture) {
    QRV_TRY {
        if (m_client == nullptr)
            return;
        // The walk first, the copies after it: taking a copy must not move the walk's cursor.
        std::vector<DWORD> members;
        for (CBaseCompetitor* competitor = m_client->CompetitorGetHead(m_dwObjectID); competitor != nullptr;
             competitor = m_client->CompetitorGetNext(m_dwObjectID))
            if (competitor->GetClass() == oldName)
                members.push_back(competitor->GetID());
        bool recordFound = false;
        for (DWORD id : members) {
            CModifyCompetitor* copy = m_client->CompetitorGetModify(m_dwObjectID, id);
            // A competitor for which the client gives no copy is skipped, and the others are still
            // changed.
            if (copy == nullptr)
                continue;
            // The last name tells a class record from a real driver, whose grid-source-laps value
            // must not be overwritten with a picture number. If several class records match, each
            // gets the picture.
            if (copy->GetLastName() == kClassCompetitor && picture != -1) {
                copy->SetGridSourceLaps(picture + 1);
                recordFound = true;
            }
            copy->SetClass(newName);
        }
        if (picture != -1 && !recordFound)
            CreateClass(newName, picture);
    }
    QRV_CATCH("CClassDialog::ModifyClass()")
}

// The checks come before any edit, so a refused text or an empty name leaves the dialog open with
// nothing queued. The empty test repeats the button's rule because this method is public and can
// be called without the button.
void CClassDialog::OnOK() {
    QRV_TRY {
        if (!ConfirmStorableTexts(*this, nullptr))
            return;
        if (m_name->text().isEmpty())
            return;
        const std::string name = FromQString(m_name->text());
        const QList<QListWidgetItem*> selected = m_pictures->selectedItems();
        const int picture = selected.isEmpty() ? -1 : m_pictures->row(selected.front());
        if (m_nNewClass != 0)
            CreateClass(name, picture);
        else
            ModifyClass(m_strOldClass, name, picture);
        if (m_client != nullptr)
            m_client->Synchronize();
        done(Accepted);
    }
    QRV_CATCH("CClassDialog::OnOK()")
}

void CClassDialog::OnCancel() {
    QRV_TRY {
        done(Rejected);
    }
    QRV_CATCH("CClassDialog::OnCancel()")
}

// OnCancel ends through done(), not through QDialog::reject(); calling reject() there would come
// back here and recurse without end.
void CClassDialog::reject() {
    OnCancel();
}

// Registers a function rather than an object, so the factory gets a new launcher adapter whenever
// it calls it.
void RegisterClassDialog(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(setuplaunch::kClass, [] { return std::make_unique<CLaunchedClassDialog>(); });
    }
    QRV_CATCH("RegisterClassDialog()")
}
