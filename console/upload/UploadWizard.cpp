/*
 * Carries one upload from login to closing message as small state machines that hold no window and
 * own no timer. They meet in the lent CUpload: the login sets m_online, the run ticks fill its
 * lists, and either CUploadNow posts m_uploadBlock or UploadOffline::Save writes it into a page.
 * SUploadFinished::Decide then reads m_online, m_succeeded and the stored addresses to choose the
 * ending. CUploadNow does its timed work in Tick, which compares due moments with the clock, while
 * transfer completions enter through OnComplete and set the next due moment. Listeners learn of
 * changes through onChanged and read the state back.
 */
#include "console/upload/UploadWizard.h"

#include <sys/random.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/resultcontrols/RMTreeModel.h"
#include "console/upload/model/Upload.h"
#include "console/upload/model/VexolaWebClient.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"
#include "platform/Files.h"

namespace {

// The kind of an item sits in the top bits of its id, and the highest set bit decides. 0xC0000001
// is an event although the run bit is set too, 0x60000001 is a run, and 0x20000001 is a merge. The
// masks in the three tests keep the kinds exclusive, so the order in which callers test them does
// not matter.
constexpr DWORD kEventBit = 0x80000000;
constexpr DWORD kRunBit = 0x40000000;
constexpr DWORD kMergeBit = 0x20000000;

bool IsEventId(DWORD id) {
    return (id & kEventBit) != 0;
}
bool IsRunId(DWORD id) {
    return (id & (kEventBit | kRunBit)) == kRunBit;
}
bool IsMergeId(DWORD id) {
    return (id & (kEventBit | kRunBit | kMergeBit)) == kMergeBit;
}

// The decimal number at the start of a reply value; 0 for none.
long long NumberOf(const std::string& text) {
    // Parsing stops at the first character that is no digit, so "45%" gives 45, while an empty
    // value or plain words give 0. A missing "Refresh" therefore counts as 0 and OnComplete falls
    // back to the minimum gap.
    return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

// A steady clock does not jump when the system time is set, so due moments computed from it stay
// valid. Its zero point is arbitrary: compare values with each other, not with a date.
UploadClock SteadyUploadClock() {
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

// ---- CTextSpinner ------------------------------------------------------------------------------

std::string CTextSpinner::Frame(int index) {
    // Six characters go between the brackets in each branch, so the text keeps its width while the
    // arrow travels. Index 2 gives two dots, ">" and three spaces; index 9 gives 12 - 9 = 3 dots,
    // "<" and 9 - 7 = 2 spaces. Index 13 and any index out of range share the last branch, so the
    // size_t conversions never see a negative count.
    const char dot = static_cast<char>(0xB7);
    std::string inside;
    if (index >= 0 && index <= 5)
        inside = std::string(static_cast<size_t>(index), dot) + ">" +
                 std::string(static_cast<size_t>(5 - index), ' ');
    else if (index == 6)
        inside = std::string(5, dot) + "|";
    else if (index >= 7 && index <= 12)
        inside = std::string(static_cast<size_t>(12 - index), dot) + "<" +
                 std::string(static_cast<size_t>(index - 7), ' ');
    else
        inside = "|     ";
    return "[" + inside + "]";
}

std::string CTextSpinner::Next() {
    const std::string frame = Frame(m_index);
    m_index = m_index >= kFrames - 1 ? 0 : m_index + 1;
    return frame;
}

// ---- CUploadLogin ------------------------------------------------------------------------------

CUploadLogin::CUploadLogin(CRMComm* client, CUpload* job, const CVexolaAccount::Key& key)
    : m_client(client), m_job(job), m_key(key) {}

// The order of the tests matters. A failed transfer leaves nothing to judge, and a reply without
// the logged-in value did not come from the login service, so both count as unreachable rather
// than as a wrong password. Only a reply that does carry the value is searched for the reason of
// the refusal; a reason other than kNotAnOrganisation is taken as a password error.
CUploadLogin::EOutcome CUploadLogin::Judge(bool success, CVexolaWebClient& reply) {
    QRV_TRY {
        if (!success)
            return EOutcome::PageNotFound;
        if (reply.IsLoggedIn() != 0)
            return EOutcome::PasswordOK;
        if (reply.ReadString(VexolaReply::kGeneral, VexolaReply::kLoggedIn).empty())
            return EOutcome::PageNotFound;
        if (reply.GetFailure() == VexolaReply::kNotAnOrganisation)
            return EOutcome::UserNameError;
        return EOutcome::PasswordError;
    }
    QRV_CATCH("CUploadLogin::Judge()")
}

std::optional<CVexolaAccount> CUploadLogin::StoredAccount() const {
    QRV_TRY {
        if (m_client == nullptr)
            return std::nullopt;
        return CVexolaAccount::Read(*m_client, m_key);
    }
    QRV_CATCH("CUploadLogin::StoredAccount()")
}

void CUploadLogin::Show() {
    m_leave = false;
    // The key points at string literals wherever it is set, so the bare pointer needs no owner.
    // Text built at run time must not be stored here.
    m_statusKey = "";
    Changed();
}

// A login under way blocks a second Next. Once the outcome allows leaving, m_leave opens it again,
// even where m_waiting is still set, as after PageNotFound.
bool CUploadLogin::IsNextEnabled(const std::string& name, const std::string& password) const {
    return !name.empty() && !password.empty() && (!m_waiting || m_leave);
}

// The account is stored and handed to the job before the service has judged it. False also comes
// back when the account cannot be written. m_waiting must be set before the request goes out,
// because OnDownloadComplete ignores a completion nobody waits for, including the one called
// directly here when the request cannot start. That case still returns true: the check ran and its
// outcome is in the state.
bool CUploadLogin::Check(const std::string& name, const std::string& password) {
    QRV_TRY {
        if (m_client == nullptr || m_client->GetDefaultRun() == nullptr)
            return false;
        CVexolaAccount account;
        account.user = name;
        account.password = password;
        if (!account.Write(*m_client, m_key))
            return false;
        if (m_job != nullptr)
            m_job->SetLogin(name, password);
        m_waiting = true;
        m_statusKey = "lgLabel_Verifying_Username_Password";
        m_spinning = true;
        Changed();
        // A request that cannot start brings no completion: the service counts as unreachable.
        if (m_web == nullptr || !m_web->Login(name.c_str(), password.c_str()))
            OnDownloadComplete(false);
        return true;
    }
    QRV_CATCH("CUploadLogin::Check()")
}

// The spinner stops and the outcome is applied before the listener is told, so it never sees a
// verdict beside a running spinner. Without a web client there is no reply to read, hence
// PageNotFound.
void CUploadLogin::OnDownloadComplete(bool success) {
    QRV_TRY {
        if (!m_waiting)
            return;
        const EOutcome outcome = m_web != nullptr ? Judge(success, *m_web) : EOutcome::PageNotFound;
        m_spinning = false;
        Apply(outcome);
        Changed();
    }
    QRV_CATCH("CUploadLogin::OnDownloadComplete()")
}

// Both PasswordOK and PageNotFound let the page be left, but only PasswordOK sets m_online, which
// Decide later uses to tell an upload from a saved page. The two refusals end the waiting without
// m_leave, so the edits open again and the operator can correct the entry.
void CUploadLogin::Apply(EOutcome outcome) {
    switch (outcome) {
        case EOutcome::PasswordOK:
            m_leave = true;
            m_waiting = false;
            if (m_job != nullptr)
                m_job->m_online = 1;
            break;
        case EOutcome::PageNotFound:
            m_leave = true;
            break;
        case EOutcome::UserNameError:
            m_waiting = false;
            m_statusKey = "lgLabel_No_Organization";
            break;
        case EOutcome::PasswordError:
            m_waiting = false;
            m_statusKey = "lgLabel_Invalid_Password";
            break;
    }
}

void CUploadLogin::Changed() {
    if (onChanged)
        onChanged();
}

// ---- CUploadRunChoices -------------------------------------------------------------------------

void CUploadRunChoices::ShowEvent(const std::function<void(DWORD eventId)>& fill) {
    QRV_TRY {
        if (m_job.m_eventId == m_shownEvent)
            return;
        m_shownEvent = m_job.m_eventId;
        m_applying = true;
        fill(m_shownEvent);
        for (const CRun* run : m_job.m_runsToLoad)
            m_tree.SetCheck(run->GetID(), true);
        for (const CMerge* merge : m_job.m_mergesToLoad)
            m_tree.SetCheck(merge->GetID(), true);
        m_applying = false;
    }
    QRV_CATCH("CUploadRunChoices::ShowEvent()")
}

void CUploadRunChoices::OnToggled(DWORD id, bool ticked) {
    QRV_TRY {
        if (IsRunId(id)) {
            m_job.SelectRunID(id, ticked ? 1 : 0);
        } else if (IsMergeId(id)) {
            m_job.SelectMergeID(id, ticked ? 1 : 0);
        } else if (IsEventId(id)) {
            // The validity test is essential: an invalid index stands for the root, so passing it
            // on would tick or untick the whole tree instead of one event.
            const QModelIndex item = m_tree.GetTreeItem(id);
            if (item.isValid())
                SetSelection(item, ticked);
        }
    }
    QRV_CATCH("CUploadRunChoices::OnToggled()")
}

// Works depth first through all levels below the parent. The call that finds m_applying clear is
// the one that clears it again; nested calls, or a call made while ShowEvent is filling, leave it
// set so that the page goes on ignoring the tick changes made here.
void CUploadRunChoices::SetSelection(const QModelIndex& parent, bool ticked) {
    QRV_TRY {
        const bool outer = !m_applying;
        m_applying = true;
        for (int row = 0; row < m_tree.rowCount(parent); ++row) {
            const QModelIndex child = m_tree.index(row, 0, parent);
            SetSelection(child, ticked);
            // The job is asked before `ticked` is looked at, so an untick reaches it as well. A
            // tick the job refuses leaves the box empty, and an untick clears the box whatever the
            // job answers. Ids of other kinds are only descended into.
            const DWORD id = child.data(CRMTreeModel::kIdRole).toUInt();
            if (IsRunId(id))
                m_tree.SetCheck(id, m_job.SelectRunID(id, ticked ? 1 : 0) != 0 && ticked);
            else if (IsMergeId(id))
                m_tree.SetCheck(id, m_job.SelectMergeID(id, ticked ? 1 : 0) != 0 && ticked);
        }
        if (outer)
            m_applying = false;
    }
    QRV_CATCH("CUploadRunChoices::SetSelection()")
}

void CUploadRunChoices::SelectAll(bool ticked) {
    // The invalid index is the model's root, so the walk covers every event in the tree.
    SetSelection(QModelIndex(), ticked);
}

bool CUploadRunChoices::CanLeave() const {
    return !m_job.m_runsToLoad.empty() || !m_job.m_mergesToLoad.empty();
}

COLORREF CUploadRunChoices::ItemColour(CRMComm* client, DWORD id) {
    if (IsMergeId(id))
        return RGB(0, 0, 255);
    // A run the client does not know, or any run without a client, falls through to the tree's own
    // colour. QRV_NO_ID as the timestamp means not uploaded yet.
    if (IsRunId(id) && client != nullptr)
        if (const CRun* run = client->RunFind(id); run != nullptr && run->GetUploadTimestamp() != QRV_NO_ID)
            return RGB(128, 128, 128);
    // RGB leaves the top byte zero, so this value cannot be mistaken for a real colour.
    return 0xFFFFFFFF;
}

// ---- CUploadNow --------------------------------------------------------------------------------

CUploadNow::CUploadNow(CUpload& job, UploadClock clock, RandomSource random)
    : m_job(job), m_clock(std::move(clock)), m_random(std::move(random)) {}

void CUploadNow::SetClients(CVexolaWebClient* upload, CVexolaWebClient* progress) {
    m_upload = upload;
    m_progressClient = progress;
}

CUploadNow::RandomSource CUploadNow::SecureRandom() {
    return [] {
        std::uint32_t value = 0;
        // An error (-1) and a short read both fail this comparison. Throwing keeps a zero or
        // half-filled value from becoming part of an upload id.
        if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
            throw std::runtime_error("the system gave no random bytes for the upload id");
        return value;
    };
}

// The two numbers are drawn in separate statements to fix their order, which a test with a
// scripted source relies on. 0x12345 is masked to 0x2345, and with 0x6 as the second number the id
// is "23456". There is no zero padding, so an id has 2 to 12 digits and fits the buffer with its
// terminator.
std::string CUploadNow::MakeUploadID(const RandomSource& random) {
    QRV_TRY {
        char text[24];
        const std::uint32_t first = random() & 0x7FFF;
        const std::uint32_t second = random();
        std::snprintf(text, sizeof text, "%X%X", static_cast<unsigned>(first), static_cast<unsigned>(second));
        return text;
    }
    QRV_CATCH("CUploadNow::MakeUploadID()")
}

std::string CUploadNow::HostOf(const std::string& address) {
    std::string rest = address;
    const size_t scheme = rest.find("://");
    if (scheme != std::string::npos)
        rest = rest.substr(scheme + 3);
    // The path goes first, so that an "@" or ":" in it is not taken for part of the host. The user
    // part goes before the port, since it may hold a colon itself: "u:p@host:8443/a@b" shrinks to
    // "u:p@host:8443", then "host:8443", then "host".
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = rest.rfind('@'); at != std::string::npos)
        rest = rest.substr(at + 1);
    // A bracketed IPv6 address contains colons, so it is cut at its closing bracket instead of at
    // the first colon. If that bracket is missing, npos + 1 wraps to 0 and the result is empty.
    if (!rest.empty() && rest.front() == '[')
        return rest.substr(0, rest.find(']') + 1);
    return rest.substr(0, rest.find(':'));
}

void CUploadNow::Show(const std::string& serviceAddress) {
    QRV_TRY {
        m_status = "Connecting to " + HostOf(serviceAddress);
        m_finished = false;
        m_startAt = m_clock() + kStartDelayMs;
        Changed();
    }
    QRV_CATCH("CUploadNow::Show()")
}

// A due moment of -1 means not armed. The poll moment is left out while a poll runs, because Tick
// would not act on it. With the poll due at 1500 and the cancel limit at 11000 the answer is 1500,
// or 11000 while a poll is under way.
std::int64_t CUploadNow::GetNextDue() const {
    std::int64_t next = -1;
    for (std::int64_t due : {m_startAt, m_pollRunning ? -1 : m_pollAt, m_cancelEndsAt})
        if (due >= 0 && (next < 0 || due < next))
            next = due;
    return next;
}

// Each moment is disarmed before its action runs, because the action may arm it anew: Poll sets
// m_pollAt again after a failed start, and clearing it afterwards would lose the retry. m_finished
// is tested again before each later step, since the step before may have called Fail.
void CUploadNow::Tick() {
    QRV_TRY {
        if (m_finished)
            return;
        const std::int64_t now = m_clock();
        if (m_startAt >= 0 && now >= m_startAt) {
            m_startAt = -1;
            StartUpload();
        }
        if (!m_finished && m_pollAt >= 0 && now >= m_pollAt && !m_pollRunning) {
            m_pollAt = -1;
            Poll();
        }
        if (!m_finished && m_cancelEndsAt >= 0 && now >= m_cancelEndsAt) {
            m_cancelEndsAt = -1;
            Fail();
        }
    }
    QRV_CATCH("CUploadNow::Tick()")
}

// The package is read as zero-terminated text, and a missing block is posted as an empty field.
// The first poll is timed from the start of the request, not from its completion, so progress can
// be followed while the package is still being sent. The same id goes into the request path and
// the progress form, which ties the polls to this upload.
void CUploadNow::StartUpload() {
    QRV_TRY {
        m_uploadId = MakeUploadID(m_random);
        const char* data = reinterpret_cast<const char*>(m_job.m_uploadBlock.GetData());
        m_uploadForm.AddField(VexolaRequest::kUploadData,
                              data != nullptr ? std::string(data) : std::string());
        char path[128];
        std::snprintf(path, sizeof path, VexolaRequest::kUpload, m_uploadId.c_str());
        // The package must reach the service: an upload that cannot even start has failed.
        if (m_upload == nullptr || m_upload->Request(path, &m_uploadForm, 1) < 0) {
            Fail();
            return;
        }
        m_progressForm.AddField("UploadID", m_uploadId);
        m_pollAt = m_clock() + kFirstPollMs;
    }
    QRV_CATCH("CUploadNow::StartUpload()")
}

// A poll that starts arms no further moment; OnComplete does that when the answer arrives. Failed
// starts are counted in a row and a successful one resets the count: the first and second are
// retried after 500 ms, the third ends the upload.
void CUploadNow::Poll() {
    QRV_TRY {
        if (m_progressClient != nullptr &&
            m_progressClient->Request(VexolaRequest::kUploadProgress, &m_progressForm, 1) >= 0) {
            m_pollRunning = true;
            m_failedPolls = 0;
            return;
        }
        if (++m_failedPolls >= kPollAttempts) {
            Fail();
            return;
        }
        m_pollAt = m_clock() + kMinimumPollMs;
    }
    QRV_CATCH("CUploadNow::Poll()")
}

// The cancel travels as an extra field of the progress form, so a poll already sent does not carry
// it. In that case m_cancelWaiting makes OnComplete arrange another poll without the usual gap.
// The time limit runs from this call and holds even if no answer comes.
bool CUploadNow::Cancel() {
    QRV_TRY {
        if (m_finished)
            return false;
        m_progressForm.AddField("Cancel", "1");
        m_job.m_succeeded = 0;
        m_cancelEndsAt = m_clock() + kCancelWaitMs;
        m_cancelRequested = true;
        // The cancel goes out at once, or right after the poll that is under way.
        if (m_pollRunning)
            m_cancelWaiting = true;
        else
            Poll();
        Changed();
        return false;
    }
    QRV_CATCH("CUploadNow::Cancel()")
}

// Completions of both transfers end here. m_pollRunning is cleared before the m_finished test, so
// a late answer cannot leave it set. When the package's own transfer completes, the values still
// come from the progress client, whatever it last received. Progress is held to 0 to 100, so "250"
// shows as 100.
void CUploadNow::OnComplete(bool fromProgress, bool success) {
    QRV_TRY {
        if (fromProgress)
            m_pollRunning = false;
        if (m_finished)
            return;
        if (!success) {
            Fail();
            return;
        }
        if (m_progressClient == nullptr)
            return;
        const auto read = [&](const char* key) { return m_progressClient->ReadString("Upload", key); };
        m_progress = static_cast<int>(std::clamp<long long>(NumberOf(read("Progress")), 0, 100));
        const long long refresh = NumberOf(read("Refresh"));
        const bool serviceFinished = NumberOf(read("Finished")) != 0;
        m_status = read("Status");
        const std::string eventUrl = read("EventURL");
        m_job.SetEventURL(eventUrl);
        if (serviceFinished && (!eventUrl.empty() || m_cancelRequested)) {
            // A finish report counts only with an event address, so without one the polling goes
            // on. After a cancel no address is expected and the report alone is enough.
            m_finished = true;
            m_pollAt = -1;
            m_cancelEndsAt = -1;
        } else if (m_cancelWaiting && fromProgress) {
            // Only a poll's answer uses up the waiting cancel. If the package's transfer completes
            // first, the old poll may still be running and the cancel has to wait for it. The poll
            // due now is sent by the next Tick.
            m_cancelWaiting = false;
            m_pollAt = m_clock();
        } else {
            // A "Refresh" of 200 is raised to 500, and one of 2000 is kept.
            m_pollAt = m_clock() + std::max<long long>(refresh, kMinimumPollMs);
        }
        Changed();
    }
    QRV_CATCH("CUploadNow::OnComplete()")
}

// Disarming all three moments makes GetNextDue return -1, and m_finished turns away completions
// that arrive later.
void CUploadNow::Fail() {
    m_job.m_succeeded = 0;
    m_finished = true;
    m_startAt = -1;
    m_pollAt = -1;
    m_cancelEndsAt = -1;
    Changed();
}

void CUploadNow::Changed() {
    if (onChanged)
        onChanged();
}

// ---- UploadOffline -----------------------------------------------------------------------------

std::string UploadOffline::PageText(const std::string& serviceName, const std::string& serviceAddress,
                                    std::string_view package) {
    std::string page;
    page.reserve(package.size() + 1024);
    page += "<HTML>\r\n<HEAD>\r\n<TITLE>Upload Results to " + serviceName + "</TITLE>\r\n</HEAD>\r\n";
    page +=
        "<BODY scroll=no style='background-color:rgb(225,225,225); border: 0px;' onload=\""
        "document.forms.item('uploadForm').submit();\"><BR><IFRAME frameborder=0 src='";
    // The address must end with a slash, because the paths here and in the form's action are
    // appended directly.
    page += serviceAddress;
    page += "upload/uploadProgress.jsp' width=100% height=200></IFRAME>";
    page += "<FORM name=uploadForm action='";
    page += serviceAddress;
    page +=
        "servlet/upload' method=POST>\r\n<INPUT type=submit style='visibility: hidden' value='Start upload'>"
        "<TEXTAREA name=uploadData style='visibility: hidden;'>";
    page += package;
    page += "</TEXTAREA>\r\n</FORM>\r\n</BODY>\r\n</HTML>";
    return page;
}

UploadOffline::SSaved UploadOffline::Save(CUpload& job, const std::filesystem::path& folder,
                                          const std::string& serviceName, const std::string& serviceAddress) {
    // The folder is checked before anything is written, so a bad choice leaves no page behind. The
    // offline location is set only after the copy has been read back, so it never names a copy
    // that failed the comparison. As in StartUpload, the block must be zero-terminated text, and a
    // missing one gives an empty package.
    QRV_TRY {
        SSaved saved;
        const std::filesystem::path first = std::filesystem::path(job.GetUploadFolder()) / kPageName;
        job.SetUploadFile(first.string());
        const char* data = reinterpret_cast<const char*>(job.m_uploadBlock.GetData());
        const std::string page = PageText(serviceName, serviceAddress,
                                          data != nullptr ? std::string_view(data) : std::string_view());
        std::string error;
        if (folder.empty() || !std::filesystem::is_directory(folder)) {
            saved.error = "no folder to save the upload page in: " + folder.string();
            return saved;
        }
        if (!platform::ReplaceFileAtomically(first, page, &error, kFileMode)) {
            saved.error = error;
            return saved;
        }
        const std::filesystem::path copy = folder / kPageName;
        if (!platform::CopyFileDurably(first, copy, &error, kFileMode)) {
            saved.error = error;
            return saved;
        }
        const std::optional<std::string> back = platform::ReadWholeFile(copy);
        if (!back || *back != page) {
            // An unreadable copy and one that differs in any byte end here alike, before the first
            // page is removed.
            saved.error = "the saved upload page does not read back as written: " + copy.string();
            return saved;
        }
        // The copy holds the account; the one in the program folder is not left beside it.
        std::error_code ignored;
        std::filesystem::remove(first, ignored);
        job.SetOfflineLocation(copy.string());
        saved.ok = true;
        return saved;
    }
    QRV_CATCH("UploadOffline::Save()")
}

// ---- SUploadFinished ---------------------------------------------------------------------------

SUploadFinished SUploadFinished::Decide(const CUpload& job,
                                        const std::function<bool(const std::string&)>& isWebAddress) {
    QRV_TRY {
        SUploadFinished outcome;
        if (job.m_online != 0 && job.m_succeeded != 0) {
            // m_succeeded matters only for an online job; an offline one ends as Saved whatever
            // that flag says. An empty isWebAddress is allowed and leaves the link closed.
            outcome.kind = EKind::Uploaded;
            outcome.message = CProgramContext::Translate("lgLabel_Upload_Finished");
            outcome.link = job.GetEventURL();
            outcome.linkOpens = isWebAddress && isWebAddress(outcome.link);
            outcome.picture = true;
        } else if (job.m_online != 0) {
            outcome.kind = EKind::Failed;
            outcome.message = CProgramContext::Translate("lgLabel_Upload_Failed");
        } else {
            outcome.kind = EKind::Saved;
            outcome.message =
                CProgramContext::Translate("lgLabel_Upload_File_Finished", job.GetOfflineLocation());
            outcome.picture = true;
        }
        const bool failed = outcome.kind == EKind::Failed;
        outcome.titleKey = failed ? "lgLabel_Failed" : "lgLabel_Finished";
        outcome.extraKey = failed ? "lgLabel_Failed_Special" : "lgLabel_Finished_Special";
        return outcome;
    }
    QRV_CATCH("SUploadFinished::Decide()")
}

// A failed upload returns early, so its runs stay unmarked and the error report is kept. The
// error_code form of remove does not throw when the report cannot be deleted, and a report that
// does not exist is no error.
void SUploadFinished::Complete(CUpload& job, const SUploadFinished& outcome,
                               const std::filesystem::path& programFolder) {
    QRV_TRY {
        if (outcome.kind == EKind::Failed)
            return;
        if (outcome.kind == EKind::Uploaded)
            job.MarkUploaded();
        std::error_code ignored;
        std::filesystem::remove(programFolder / "ErrorReport.txt", ignored);
    }
    QRV_CATCH("SUploadFinished::Complete()")
}
