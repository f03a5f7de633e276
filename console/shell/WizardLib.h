// CWizardLib: the console's one place that opens the wizards (merges, points, import, export,
// decoder connection, upload) and a few service dialogs (points schemes, online account, live
// upload). The console child window owns one, initialises it once its clients and look exist and
// hands it to the pages and dialogs that open wizards.
//
// Each launcher makes its frame through the dialog factory (CDialogFactory, by the frame's class
// name), hands it the clients, the look and the values the frame needs, runs it modally and, for
// some, acts on the reply. A frame nobody registered opens nothing. The launcher itself changes
// data only in MergeDelete.
//
// Ownership: the owner window, the clients, the look, the factory and the prompter are lent and
// must outlive the launcher; the live-upload window is made on first use and owned.
// Threads: the user-interface thread; every launcher but ShowLiveUpload blocks until its frame
// closes.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "console/launch/ConsoleServices.h"

class CDatafeedComm;
class CDialogFactory;
enum class ELaunchedDialog;
class CDMComm;
class CLaunchedDialog;
class CLauncherPrompter;
class CParameters;
class CQRVInterface;
class CRMComm;
class CRMListCtrl;
struct CLaunchRequest;
class QWidget;

class CWizardLib {
public:
    // Null factory or prompter: the program's.
    explicit CWizardLib(QWidget* owner, CDialogFactory* factory = nullptr,
                        CLauncherPrompter* prompter = nullptr);
    virtual ~CWizardLib();
    CWizardLib(const CWizardLib&) = delete;
    CWizardLib& operator=(const CWizardLib&) = delete;

    // The console's services; the requests carry them, with this launcher and its prompter.
    void Initialize(const SConsoleServices& services);
    // The picture strip handed to the wizard frames (the console sets 10086).
    void SetPictureStrip(int bitmapId) { m_pictureStrip = bitmapId; }
    int GetPictureStrip() const { return m_pictureStrip; }

    // A new merge of the event (simple mode when non-zero), again for as long as the finish page
    // asks for another one. Returns 1.
    int MergeNew(int eventID, int simple);
    // Edits the merge; a new simple merge of its event follows when the finish page asks for one
    // and the merge still exists.
    void MergeEdit(int mergeID);
    // Asks, then marks the merge deleted and synchronises.
    void MergeDelete(int mergeID);
    void PointsSchemesEdit();
    void PointsWizard(int id);
    void ImportCompetitorWizard(int destinationID);
    void ExportCompetitorWizard(int sourceID, CRMListCtrl* list);
    void ExportResult(int id, CRMListCtrl* list);
    // The points export wizard of a run or merge.
    void ExportPoints(int id);
    // The points XML of a run or merge, built by the points export without writing a file; empty
    // when the wizard was cancelled before building it.
    std::string GetPointsXML(int id);
    void DecoderConnect();
    // The network settings of a decoder the decoder client holds; nothing for another id.
    void DecoderSettings(int decoderID);
    void ShowUpload(int eventID);
    void ShowUploadSettings();
    // Shows the live-upload window, made on the first call and kept; whether it was visible.
    bool ShowLiveUpload();
    // The live upload window's launcher once a command made it; null before.
    CLaunchedDialog* GetLiveUpload() const { return m_liveUpload.get(); }

    CRMComm* GetClient() const { return m_services.client; }

private:
    CLaunchRequest MakeRequest(bool withPictureStrip);
    // Makes the named frame and runs it; -1 (the operator told) when nobody registered it.
    int Run(ELaunchedDialog which, const CLaunchRequest& request, CParameters& reply);
    // Run with a plain request carrying `values`.
    using LaunchValues = std::initializer_list<std::pair<const char*, int>>;
    int Open(ELaunchedDialog which, bool withPictureStrip, LaunchValues values);

    QWidget* m_owner;
    CDialogFactory* m_factory;
    CLauncherPrompter* m_prompter;
    SConsoleServices m_services;
    std::unique_ptr<CLaunchedDialog> m_liveUpload;
    int m_pictureStrip = -1;
};
