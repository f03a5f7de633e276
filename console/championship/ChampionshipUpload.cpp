/*
 * Runs an upload as a small state machine: Start logs in, and every completion enters through
 * OnDownloadComplete, which uses the state to pick the login or the post handler. The front of the
 * queue is the championship being posted, and it leaves the queue only when a reply has confirmed
 * it. Requests that cannot start are fed into the same handlers as failures, before the starting
 * call returns, so the state has to be set before a request is made. Every failure handled here
 * ends in Idle, from which Start can run again with a new queue.
 */
#include "console/championship/ChampionshipUpload.h"

#include "client/RMComm.h"
#include "common/XmlDocument.h"
#include "console/championship/model/Championship.h"
#include "console/upload/model/VexolaWebClient.h"
#include "kernel/QRVException.h"

CChampionshipUpload::CChampionshipUpload(CVexolaWebClient& web, CChampionshipUploadView& view,
                                         CRMComm* client, const CVexolaAccount::Key& key)
    : m_web(web), m_view(view), m_client(client), m_key(key) {}

// Expects no upload to be running: the queue is replaced without a look at the state, and the
// disabled OK button is what holds a second start back. OK is disabled before the login because a
// login that cannot start enables it again within this call.
void CChampionshipUpload::Start(std::vector<SEntry> queue, const std::string& user,
                                const std::string& password, bool openPage) {
    QRV_TRY {
        m_queue = std::move(queue);
        if (m_queue.empty()) {
            // An empty queue ends here, before the account is stored or a login is tried.
            m_state = EState::Closed;
            m_view.Close(true);
            return;
        }
        m_openPage = openPage;
        m_state = EState::LoggingIn;
        m_view.EnableOK(false);
        if (m_client != nullptr && m_client->GetDefaultRun() != nullptr) {
            // The account is written before the service has answered, so a refused login leaves
            // the entered one stored too. The result of the write decides only whether the status
            // text appears; the login goes ahead either way.
            CVexolaAccount account;
            account.user = user;
            account.password = password;
            if (account.Write(*m_client, m_key))
                m_view.ShowStatusLine("lgLabel_Verifying_Username_Password");
        }
        // A login that cannot start brings no completion: it counts as refused.
        if (!m_web.Login(user.c_str(), password.c_str()))
            OnDownloadComplete(false);
    }
    QRV_CATCH("CChampionshipUpload::Start()")
}

void CChampionshipUpload::OnDownloadComplete(bool success) {
    QRV_TRY {
        try {
            // A completion that arrives in Idle or Closed matches neither branch and is ignored.
            if (m_state == EState::LoggingIn)
                OnLoginReply(success);
            else if (m_state == EState::Uploading)
                OnPostReply(success);
        } catch (...) {
            // A championship that cannot be exported leaves the upload where OK can start again.
            BackToIdle();
            throw;
        }
    }
    QRV_CATCH("CChampionshipUpload::OnDownloadComplete()")
}

void CChampionshipUpload::OnLoginReply(bool success) {
    QRV_TRY {
        // The reply was read afresh for this request; a failed one counts as refused whatever
        // an earlier reply said.
        if (success && m_web.IsLoggedIn() != 0) {
            m_view.ShowStatusLine("");
            // Set before the post: if that cannot start, DoNextUpload has already gone back to
            // Idle when it returns, and a later assignment would overwrite this.
            m_state = EState::Uploading;
            DoNextUpload();
            return;
        }
        const bool noOrganisation = success && m_web.GetFailure() == VexolaReply::kNotAnOrganisation;
        m_view.ShowStatusLine(noOrganisation ? "lgLabel_No_Organization" : "lgLabel_Invalid_Password");
        BackToIdle();
    }
    QRV_CATCH("CChampionshipUpload::OnLoginReply()")
}

void CChampionshipUpload::OnPostReply(bool success) {
    QRV_TRY {
        if (!success) {
            // The failed championship and those behind it stay in the queue until the next Start
            // replaces it.
            BackToIdle();
            return;
        }
        // A reply about another championship is not this post's answer: the upload waits on.
        if (m_web.ReadString(ChampionshipUploadReply::kSection, ChampionshipUploadReply::kChampionship) !=
            m_uploadingId)
            return;
        m_view.ShowRowStatus(m_queue.front().row, "lgLabel_Done");
        m_queue.erase(m_queue.begin());
        if (!m_queue.empty()) {
            // The state stays Uploading between posts. With A and B queued, the reply naming A
            // removes A and posts B; the reply naming B empties the queue and goes on to the page.
            DoNextUpload();
            return;
        }
        if (m_openPage) {
            // The path comes from the reply to the last post, so after several championships the
            // last one's page opens. An empty address skips the page, and the upload still closes
            // normally.
            const std::string address = PageAddress(
                m_web.GetService().address,
                m_web.ReadString(ChampionshipUploadReply::kSection, ChampionshipUploadReply::kUrl));
            if (!address.empty())
                m_view.OpenPage(address);
        }
        m_state = EState::Closed;
        m_view.Close(false);
        m_view.EnableOK(true);
    }
    QRV_CATCH("CChampionshipUpload::OnPostReply()")
}

// Needs a queue that is not empty. The id is noted before the request because the reply is
// compared with it, and the form is a member so that it outlives this call while the request runs.
// The championship is read when its turn comes, not when Start was called.
void CChampionshipUpload::DoNextUpload() {
    QRV_TRY {
        m_formData.Clear();
        const SEntry& entry = m_queue.front();
        m_view.ShowRowStatus(entry.row, "lgLabel_Uploading_Data");
        m_uploadingId = entry.championship->GetId();
        BuildForm(*entry.championship, m_formData);
        // A post that cannot start brings no completion: it counts as failed.
        if (m_web.Request(VexolaRequest::kChampionshipUpload, &m_formData, 1) < 0)
            OnPostReply(false);
    }
    QRV_CATCH("CChampionshipUpload::DoNextUpload()")
}

// Leaves the queue and the last posted id as they are, so GetQueued can still be above zero in
// Idle.
void CChampionshipUpload::BackToIdle() {
    m_state = EState::Idle;
    m_view.EnableOK(true);
}

void CChampionshipUpload::BuildForm(const CChampionship& championship, CHttpFormData& form) {
    QRV_TRY {
        form.AddField("id", championship.GetId());
        form.AddField("name", championship.GetName());
        form.AddField("season", championship.GetSeason());
        form.AddField("xml", championship.ExportToXML());
        form.AddField("html", championship.ToHTML(false, false));
        CXmlDocument backup;
        championship.Save(backup);
        form.AddField("backupxml", backup.DocumentGet());
    }
    QRV_CATCH("CChampionshipUpload::BuildForm()")
}

// For "https" the separator is found at 5 and the host begins at 8; without a later slash, substr
// takes the whole address. An origin no longer than scheme + 3 has no host and gives an empty
// result. The paths "results/7" and "/results/7" give the same address, as a slash is added only
// where it is absent. Reading the path as unsigned char lets UTF-8 bytes above 0x7F pass; as
// signed values they would be negative and refused as control characters.
std::string CChampionshipUpload::PageAddress(const std::string& serviceAddress, const std::string& path) {
    QRV_TRY {
        const std::size_t scheme = serviceAddress.find("://");
        if (scheme == std::string::npos || path.empty())
            return {};
        const std::string schemeName = serviceAddress.substr(0, scheme);
        if (schemeName != "http" && schemeName != "https")
            return {};
        const std::size_t hostEnd = serviceAddress.find('/', scheme + 3);
        const std::string origin = serviceAddress.substr(0, hostEnd);
        if (origin.size() == scheme + 3)
            return {};
        // A path alone: no scheme or other host, nothing the browser would read as a new line or
        // a different address.
        if (path.find("//") != std::string::npos || path.find(':') != std::string::npos ||
            path.find('\\') != std::string::npos)
            return {};
        for (const unsigned char c : path)
            if (c < 0x20 || c == 0x7F || c == ' ')
                return {};
        return origin + (path.front() == '/' ? "" : "/") + path;
    }
    QRV_CATCH("CChampionshipUpload::PageAddress()")
}
