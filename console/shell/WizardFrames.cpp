#include "console/shell/WizardFrames.h"

#include "common/ProgramContext.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

const std::vector<CWizardFrameInfo>& Frames() {
    static const std::vector<CWizardFrameInfo> frames = {
        {"CMergeDialog",
         22020,
         "lgTitle_Merge_Wizard",
         {{"CMergeGeneralPage", 22002, false},
          {"CMergeSelectItemPage", 22003, true},
          {"CMergeRequirementPage", 22009, true},
          {"CMergeFinishPage", 22020, true}}},
        {"CImportCompetitorDialog",
         22041,
         "lgTitle_Import_Competitor_Wizard",
         {{"CImportCompetitorGeneralPage", 22029, true},
          {"CImportCompetitorFilePage", 22043, true},
          {"CImportCompetitorGroupRunPage", 22044, true},
          {"CImportCompetitorFormatPage", 22042, true},
          {"CImportCompetitorCreatePage", 22031, true},
          {"CImportCompetitorFinishPage", 22030, true}}},
        {"CExportCompetitorDialog",
         22051,
         "lgTitle_Export_Competitor_Wizard",
         {{"CExportCompetitorGeneralPage", 22051, true},
          {"CExportCompetitorCreatePage", 22050, true},
          {"CExportCompetitorFinishPage", 22049, true}}},
        {"CExportDialog",
         22051,
         "lgTitle_Export_Result_Wizard",
         {{"CExportGeneralPage", 22062, true}, {"CExportFinishPage", 22061, true}}},
        {"CExportPointsDialog",
         22021,
         "lgTitle_ExportPoints_Wizard",
         {{"CExportPointsGeneralPage", 22070, true}, {"CExportPointsFinishPage", 22071, true}}},
        {"CUploadDialog",
         20057,
         "lgTitle_Upload_Wizard",
         {{"CUploadLoginPage", 20006, false},
          {"CUploadRunPage", 20010, true},
          {"CUploadPreparePage", 20009, false},
          {"CUploadOfflinePage", 20003, false},
          {"CUploadSavePage", 20011, false},
          {"CUploadNowPage", 20008, false},
          {"CUploadFinishedPage", 20056, false}}},
        {"CPointsDialog",
         22021,
         "lgTitle_Points_Wizard",
         {{"CPointsSchemePage", 22016, false}, {"CPointsFinishPage", 22024, false}}},
        {"CConnectDecoderDialog",
         22053,
         "lgTitle_Connect_Decoder_Wizard",
         {{"CConnectDecoderConnectionPage", 22056, true}, {"CConnectDecoderCreatePage", 22053, true}}},
    };
    return frames;
}

const CWizardFrameInfo& SimpleMergeFrame() {
    static const CWizardFrameInfo frame = {
        "CMergeDialog", 22020, "lgTitle_Merge_Wizard", {{"CMergeEasyPage", 22069, true}}};
    return frame;
}

}  // namespace

const CWizardFrameInfo* FindWizardFrame(const std::string& frameClass, bool simple) {
    if (simple)
        return frameClass == SimpleMergeFrame().frameClass ? &SimpleMergeFrame() : nullptr;
    for (const CWizardFrameInfo& frame : Frames())
        if (frameClass == frame.frameClass)
            return &frame;
    return nullptr;
}

CTableWizardDialog::CTableWizardDialog(const CWizardFrameInfo& frame, PageMaker maker)
    : m_frame(frame), m_maker(std::move(maker)) {}

CTableWizardDialog::~CTableWizardDialog() = default;

void CTableWizardDialog::InitializePages() {
    QRV_TRY {
        GetPictureControl()->SetPNG(m_frame.picture);
        setWindowTitle(ToQString(CProgramContext::Translate(m_frame.captionKey)));
        for (const CWizardPageInfo& info : m_frame.pages) {
            CWizardPageCallback* page = m_maker ? m_maker(info, this) : nullptr;
            if (page == nullptr) {
                ReportProblem(std::string("CTableWizardDialog::InitializePages(): no page ") +
                              info.pageClass);
                continue;
            }
            if (info.pictureStrip)
                page->SetPictureStrip(GetPictureStrip());
            AddPage(page);
        }
    }
    QRV_CATCH("CTableWizardDialog::InitializePages()")
}
