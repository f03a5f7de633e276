// What the upload wizard's pages decide, without a window: the text spinner, the login and the
// judging of its reply, the ticks of the run tree, the loading progress, the posting of the package
// with its progress polls and cancel, the offline page file, and the finished page's outcome. The
// pages (console/upload/UploadWizardPages.h) show it and drive it from their timers; the clock and
// the web clients are handed in, so that tests run every path without waiting or a network.
//
// Order of one upload: login (online or not), run selection, loading, then either the offline page
// written and copied to the operator's folder, or the package posted and followed to its end, and
// the finished page.
//
// Secrets: the account's password goes into the package's member table (the service reads it
// there) and so into the offline page; that page and its copy are written 0600, the one in the
// program's "Upload" folder goes once the copy reads back the same, and the operator is told that
// the file holds the account.
//
// Ownership: the job, the clients and the tree model are lent and outlive the models.
// Threads: the user-interface thread, where the transfers and the client notify.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/upload/model/HttpTransfer.h"
#include "console/upload/model/VexolaAccount.h"
#include "controls/QRVColor.h"
#include "platform/Types.h"

class CRMComm;
class CRMTreeModel;
class CUpload;
class CVexolaWebClient;
class QModelIndex;

// Milliseconds of a steady clock.
using UploadClock = std::function<std::int64_t()>;
UploadClock SteadyUploadClock();

// The 14 frames of 8 characters ("[>     ]" ... "[|     ]"), the dots as code page 1252's 0xB7.
class CTextSpinner {
public:
    static constexpr int kFrames = 14;
    static constexpr int kPeriodMs = 200;
    static std::string Frame(int index);

    void Reset() { m_index = 0; }
    int GetIndex() const { return m_index; }
    // The frame of the current index; the index moves on, back to 0 after 13.
    std::string Next();

private:
    int m_index = 0;
};

// The login page: stores the typed account, hands it to the job, posts the login and judges the
// reply. The web client reports to this object.
class CUploadLogin : public CDownloadObserver {
public:
    enum class EOutcome { PasswordOK, PageNotFound, UserNameError, PasswordError };

    CUploadLogin(CRMComm* client, CUpload* job, const CVexolaAccount::Key& key);
    void SetWebClient(CVexolaWebClient* web) { m_web = web; }

    // The reply's verdict, in the order of the judging table.
    static EOutcome Judge(bool success, CVexolaWebClient& reply);

    // The stored account, for the edits; none without a default run.
    std::optional<CVexolaAccount> StoredAccount() const;
    void Show();
    bool IsNextEnabled(const std::string& name, const std::string& password) const;
    // Next: false when nothing was done (no default run).
    bool Check(const std::string& name, const std::string& password);

    bool IsWaiting() const { return m_waiting; }
    bool ShouldLeave() const { return m_leave; }
    bool AreEditsEnabled() const { return !m_waiting && !m_leave; }
    bool IsSpinning() const { return m_spinning; }
    // The key of the status line; empty for none.
    const char* GetStatusKey() const { return m_statusKey; }
    // After every change of the state above.
    std::function<void()> onChanged;

    void StatusChange(int) override {}
    void UpdateProgress(unsigned, unsigned) override {}
    void OnDownloadComplete(bool success) override;
    void OnDownloadBegin() override {}

private:
    void Changed();
    void Apply(EOutcome outcome);

    CRMComm* m_client;
    CUpload* m_job;
    CVexolaAccount::Key m_key;
    CVexolaWebClient* m_web = nullptr;
    bool m_waiting = false;
    bool m_leave = false;
    bool m_spinning = false;
    const char* m_statusKey = "";
};

// The run page's ticks: the job's selection on the event tree's check boxes, and back.
class CUploadRunChoices {
public:
    CUploadRunChoices(CRMTreeModel& tree, CUpload& job) : m_tree(tree), m_job(job) {}

    // Fills the tree (`fill` shows the event's branch) and ticks the job's selection, unless the
    // tree already shows the job's event.
    void ShowEvent(const std::function<void(DWORD eventId)>& fill);
    // The operator ticked or unticked an item: a run or merge goes to the job (the item keeps
    // the operator's tick whatever the job answers); an event's tick goes to everything below.
    void OnToggled(DWORD id, bool ticked);
    // Every run and merge below `parent` asked of the job; ticked only when the job took it.
    void SetSelection(const QModelIndex& parent, bool ticked);
    void SelectAll(bool ticked);
    // Whether the job has something to load.
    bool CanLeave() const;
    // While the choices change ticks themselves; the page ignores those changes.
    bool IsApplying() const { return m_applying; }
    DWORD GetShownEvent() const { return m_shownEvent; }

    // A merge blue, a run uploaded before grey; 0xFFFFFFFF for the tree's own colour.
    static COLORREF ItemColour(CRMComm* client, DWORD id);

private:
    CRMTreeModel& m_tree;
    CUpload& m_job;
    DWORD m_shownEvent = QRV_NO_ID;
    bool m_applying = false;
};

// The upload-now page: posts the package as "uploadData" and polls the service's progress until
// it reports the upload finished with the event's address, or the cancel ends it.
class CUploadNow {
public:
    static constexpr int kStartDelayMs = 500;
    static constexpr int kFirstPollMs = 500;
    // Polls never follow closer than this, whatever "Refresh" says (none or 0 would poll in a
    // tight loop).
    static constexpr int kMinimumPollMs = 500;
    static constexpr int kCancelWaitMs = 10000;
    // A poll that cannot start is tried this often in all before the upload fails.
    static constexpr int kPollAttempts = 3;

    using RandomSource = std::function<std::uint32_t()>;

    CUploadNow(CUpload& job, UploadClock clock, RandomSource random = SecureRandom());
    // The clients the page owns; each reports to its relay.
    void SetClients(CVexolaWebClient* upload, CVexolaWebClient* progress);
    CDownloadObserver* UploadObserver() { return &m_uploadRelay; }
    CDownloadObserver* ProgressObserver() { return &m_progressRelay; }

    // "%X%X" of a 15-bit and a 32-bit random number.
    static std::string MakeUploadID(const RandomSource& random);
    static RandomSource SecureRandom();
    // The host of a service address ("https://host:port/path" gives "host").
    static std::string HostOf(const std::string& address);

    // The page is shown: "Connecting to <host>", the upload starts 500 ms later.
    void Show(const std::string& serviceAddress);
    // Runs what is due now; the page calls it from a short timer.
    void Tick();
    // Cancel: a cancel poll at once, the upload then counts as failed; the page stays until the
    // service finishes or 10 s have passed. Always false.
    bool Cancel();

    bool IsFinished() const { return m_finished; }
    bool IsCancelRequested() const { return m_cancelRequested; }
    int GetProgress() const { return m_progress; }
    const std::string& GetStatus() const { return m_status; }
    const std::string& GetUploadID() const { return m_uploadId; }
    const CHttpFormData& GetProgressForm() const { return m_progressForm; }
    // The next moment a timer is due; -1 for none.
    std::int64_t GetNextDue() const;
    std::function<void()> onChanged;

private:
    struct Relay : CDownloadObserver {
        Relay(CUploadNow& owner, bool progress) : m_owner(owner), m_isProgress(progress) {}
        void StatusChange(int) override {}
        void UpdateProgress(unsigned, unsigned) override {}
        void OnDownloadComplete(bool success) override { m_owner.OnComplete(m_isProgress, success); }
        void OnDownloadBegin() override {}
        CUploadNow& m_owner;
        bool m_isProgress;
    };

    void StartUpload();
    void Poll();
    void OnComplete(bool fromProgress, bool success);
    void Fail();
    void Changed();

    CUpload& m_job;
    UploadClock m_clock;
    RandomSource m_random;
    Relay m_uploadRelay{*this, false};
    Relay m_progressRelay{*this, true};
    CVexolaWebClient* m_upload = nullptr;
    CVexolaWebClient* m_progressClient = nullptr;
    CHttpFormData m_uploadForm;
    CHttpFormData m_progressForm;
    std::string m_uploadId;
    std::string m_status;
    int m_progress = 0;
    bool m_finished = false;
    bool m_cancelRequested = false;
    bool m_pollRunning = false;
    bool m_cancelWaiting = false;
    int m_failedPolls = 0;
    std::int64_t m_startAt = -1;
    std::int64_t m_pollAt = -1;
    std::int64_t m_cancelEndsAt = -1;
};

// The offline page file and its save.
namespace UploadOffline {
inline constexpr const char* kPageName = "VexolaAutoUpload.html";
inline constexpr unsigned kFileMode = 0600;

// The self-submitting page around the package text.
std::string PageText(const std::string& serviceName, const std::string& serviceAddress,
                     std::string_view package);

struct SSaved {
    bool ok = false;
    // What failed, for the operator; empty on success.
    std::string error;
};
// Writes the page into the job's upload folder, copies it into `folder`, reads the copy back and
// removes the first one. On success the job's upload file names the first one (gone) and its
// offline location the copy.
SSaved Save(CUpload& job, const std::filesystem::path& folder, const std::string& serviceName,
            const std::string& serviceAddress);
}  // namespace UploadOffline

// The finished page's outcome.
struct SUploadFinished {
    enum class EKind { Uploaded, Failed, Saved };
    EKind kind = EKind::Failed;
    const char* titleKey = "";
    const char* extraKey = "";
    // Translated.
    std::string message;
    // The event's address (shown as the link), only after an upload.
    std::string link;
    // Whether the link may be opened (http or https).
    bool linkOpens = false;
    bool picture = false;

    static SUploadFinished Decide(const CUpload& job,
                                  const std::function<bool(const std::string&)>& isWebAddress);
    // After an upload: the runs are marked; after an upload or a save the error report goes.
    static void Complete(CUpload& job, const SUploadFinished& outcome,
                         const std::filesystem::path& programFolder);
};
