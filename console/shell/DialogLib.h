// CDialogLib: the console's one place that opens the editing dialogs: tracks and track records,
// events and groups (with the new-event, new-group and copy-group wizards), runs and the default
// run, classes, competitors, result corrections and penalties, announcements, transponder
// translations, list columns and printing. The console child window owns one,
// initialises it once its clients and look exist and hands it to the pages, lists and dialogs
// that open dialogs.
//
// Dialogs are made through the dialog factory (CDialogFactory) by their class names, each for the
// length of one call. Most launchers first check that the object still exists in the client's
// mirror and open nothing when it does not; an unregistered dialog counts as missing too. The
// launcher itself changes data only in TrackDelete, EventDelete and TxTranslationDelete, each with
// one synchronisation.
//
// Two dialogs live as long as the launcher: the competitor editor and the result correction
// dialog. Callers queue requests into them and show them once, so a list can hand over a whole
// selection; the requests stay queued until the dialog is shown.
//
// Ownership: the owner window, the clients, the look, the print preview, the factory and the
// prompter are lent and must outlive the launcher; the two kept dialogs are owned.
// Threads: the user-interface thread; every launcher blocks until its dialog closes.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "console/launch/ConsoleServices.h"

class CDialogFactory;
enum class ELaunchedDialog;
class CDMComm;
class CLaunchedDialog;
class CLauncherPrompter;
class CParameters;
class CPrintPreview;
class CQRVImageList;
class CQRVInterface;
class CRMComm;
class CRMListCtrl;
class CRMView;
class Cevent;
struct CLaunchRequest;
class QWidget;

class CDialogLib {
public:
    // Null factory or prompter: the program's. The kept dialogs are made here.
    explicit CDialogLib(QWidget* owner, CDialogFactory* factory = nullptr,
                        CLauncherPrompter* prompter = nullptr);
    virtual ~CDialogLib();
    CDialogLib(const CDialogLib&) = delete;
    CDialogLib& operator=(const CDialogLib&) = delete;

    // The console's services; the requests carry them, with this launcher and its prompter.
    void Initialize(const SConsoleServices& services);
    // The picture strip handed to the wizards this launcher opens (the console sets 10086).
    void SetPictureStrip(int bitmapId) { m_pictureStrip = bitmapId; }
    int GetPictureStrip() const { return m_pictureStrip; }

    void TrackAdd();
    void TrackEdit(int trackID);
    // Asks; refused while the run being timed uses the track.
    void TrackDelete(int trackID);
    void TrackRecordsEdit(int trackID);

    // A new event (parentEventID -1) through the new-event wizard, which may go on with the group
    // or copy-group wizard; or a new group of that event. The id of the created event, -1 when
    // none (and always for a group). The second argument is not used.
    int EventAdd(int parentEventID, int unused);
    void EventEdit(int eventID);
    // Asks; refused while the run being timed belongs to it. The last event on a track takes the
    // track with it.
    void EventDelete(int eventID);
    // The new-group wizard for the event, again for as long as its finish page asks.
    void GroupAdd(int eventID);
    void GroupCopy(int eventID);

    void RunAdd(int ownerID);
    void RunEdit(int runID);
    // Edits the default run, when the client has one.
    void DefaultRunEdit();
    // True when the class dialog closed with OK.
    bool ClassEdit(const std::string& name, int isNew, int ownerID, CQRVImageList* pictures);

    // The kept competitor editor: each queues one request and shows the editor (the Edit forms
    // only when `show` is non-zero). The editor's result (true for OK), else 0.
    int AddEventCompetitor(int ownerID, const std::string& text);
    int AddRunCompetitor(int runID, const std::string& text);
    int EditMergeCompetitor(int ownerID, int competitorID, int show);
    int EditEventCompetitor(int ownerID, int competitorID, int show);
    int EditRunCompetitor(int ownerID, int competitorID, int show);
    // Shows the editor with every queued request; true when it closed with OK.
    int CarDriverShow();

    void PenaltiesShow(int runID);
    // Queues the competitor into the kept correction dialog and shows it when `show` is non-zero.
    void PenalyEdit(int runID, int competitorID, int show);
    // The correction dialog's modal result (-1 when there is none).
    int PenaltyShow(int runID);

    void AnnouncementsShow(int runID);
    void TxTranslationsShow();
    void TxTranslationAdd();
    void TxTranslationEdit(int transponder);
    // Removes the transponder's translation, when there is one; asks nothing.
    void TxTranslationDelete(int transponder);
    void ColumnsEdit(CRMListCtrl* list, CRMView* view);
    // The print dialog with a template name (empty: the operator chooses) and the print request's
    // parameters; a list that prints its own rows passes itself.
    void Print(const CParameters& parameters, const std::string& templateName, int offerCurrentColumns,
               CRMListCtrl* list = nullptr);

    CRMComm* GetClient() const { return m_services.client; }
    // Whether the factory can make that dialog (offers the operator did not ask for check first).
    bool HasDialog(ELaunchedDialog which) const;

private:
    CLaunchRequest MakeRequest();
    // Makes the named dialog and runs it; -1 (the operator told) when nobody registered it.
    int Run(ELaunchedDialog which, const CLaunchRequest& request, CParameters& reply);
    // Run with a plain request carrying `values`.
    using LaunchValues = std::initializer_list<std::pair<const char*, int>>;
    int Open(ELaunchedDialog which, LaunchValues values);
    int QueueCompetitor(const char* what, int ownerID, int competitorID, const std::string* text, bool show);
    // Whether the run being timed belongs to `event` (or the walk up from it cannot be made).
    bool IsActiveRunBelow(const Cevent* event);

    QWidget* m_owner;
    CDialogFactory* m_factory;
    CLauncherPrompter* m_prompter;
    SConsoleServices m_services;
    std::unique_ptr<CLaunchedDialog> m_carDriver;
    std::unique_ptr<CLaunchedDialog> m_penalty;
    int m_pictureStrip = -1;
};
