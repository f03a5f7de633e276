/*
 * Runs one exchange with the service at a time. A public call fills a form and hands it to
 * Request, which empties the parser and starts the transfer with this object as the observer. The
 * downloader's notices then come back through the observer methods, and OnDownloadComplete fills
 * the parser before it tells the owner. The getters read that same parser, so between the start of
 * a request and its completion they give empty texts and zeros.
 */
#include "console/upload/model/VexolaWebClient.h"

#include <cstdio>

#include "kernel/QRVException.h"

// Starts from the struct's defaults and replaces the two addresses only with non-empty settings,
// so the address has a last character to test. The authority is taken even when empty, since empty
// stands for none.
CVexolaService CVexolaService::FromSettings(const std::function<std::string(const std::string& key)>& read) {
    QRV_TRY {
        CVexolaService service;
        if (std::string value = read(kAddressKey); !value.empty())
            service.address = value;
        if (service.address.back() != '/')
            service.address += '/';
        if (std::string value = read(kRegisterKey); !value.empty())
            service.registerAddress = value;
        service.trustedAuthority = read(kAuthorityKey);
        return service;
    }
    QRV_CATCH("CVexolaService::FromSettings()")
}

// The parameter is moved into m_service, so the body must read the member: the parameter no longer
// holds the settings.
CVexolaWebClient::CVexolaWebClient(CDownloadObserver* owner, CVexolaService service)
    : m_owner(owner), m_service(std::move(service)), m_downloader(std::make_unique<CUrlDownloader>()) {
    m_downloader->SetTrustedAuthority(m_service.trustedAuthority);
}

CVexolaWebClient::~CVexolaWebClient() {
    // The transfer ends before the parser it would fill.
    m_downloader.reset();
}

std::string CVexolaWebClient::MakeUrl(const std::string& path) const {
    if (path.find("http://") != std::string::npos || path.find("https://") != std::string::npos)
        return path;
    // Plain joining relies on the trailing "/" of the address and on paths that start without one,
    // such as "tracksevents.jsp".
    return m_service.address + path;
}

// The parser is emptied before the transfer starts, so a transfer that fails to start leaves no
// values of the previous reply to be read.
HRESULT CVexolaWebClient::Request(const std::string& path, CHttpFormData* form, int /*post*/) {
    QRV_TRY {
        m_parser.Clear();
        const std::string url = MakeUrl(path);
        return m_downloader->Download(this, url.c_str(), form, 1);
    }
    QRV_CATCH("CVexolaWebClient::Request()")
}

// The template and code page 1252 give "upload/login.jsp?acp=1252", 25 characters, which fits the
// buffer of 64. A true result tells nothing about the password: IsLoggedIn answers that once the
// reply has been read.
bool CVexolaWebClient::Login(const char* name, const char* password) {
    QRV_TRY {
        CHttpFormData form;
        form.AddField(VexolaRequest::kLoginName, name);
        form.AddField(VexolaRequest::kLoginPass, password);
        char path[64];
        std::snprintf(path, sizeof path, VexolaRequest::kLogin, VexolaRequest::kCodePage);
        const HRESULT result = Request(path, &form, 1);
        form.Clear();
        return result >= 0;
    }
    QRV_CATCH("CVexolaWebClient::Login()")
}

HRESULT CVexolaWebClient::GetEvents() {
    QRV_TRY {
        CHttpFormData form;
        form.AddField("GetEvents", "Please");
        return Request(VexolaRequest::kTracksEvents, &form, 1);
    }
    QRV_CATCH("CVexolaWebClient::GetEvents()")
}

// Posts to the same page as GetEvents; the name of the first field tells the page which of the two
// lists is wanted.
HRESULT CVexolaWebClient::GetEntries(int eventId) {
    QRV_TRY {
        CHttpFormData form;
        form.AddField("GetEntries", "Please");
        form.AddField("EventID", eventId);
        return Request(VexolaRequest::kTracksEvents, &form, 1);
    }
    QRV_CATCH("CVexolaWebClient::GetEntries()")
}

// Empty when the reply has no such item, and also while no reply has been read.
std::string CVexolaWebClient::GetFailure() {
    return ReadString(VexolaReply::kGeneral, VexolaReply::kFailure);
}

std::string CVexolaWebClient::ReadString(const std::string& section, const std::string& key) {
    return m_parser.ReadString(section, key, std::string());
}

// Zero stands for a missing item as well as for a "0" in the reply, so the answer means something
// only after a successful completion.
std::uint32_t CVexolaWebClient::IsConnected() {
    std::uint32_t value = 0;
    m_parser.Read(VexolaReply::kGeneral, VexolaReply::kConnected, &value, 0);
    return value;
}

std::uint32_t CVexolaWebClient::IsLoggedIn() {
    std::uint32_t value = 0;
    m_parser.Read(VexolaReply::kGeneral, VexolaReply::kLoggedIn, &value, 0);
    return value;
}

void CVexolaWebClient::StatusChange(int status) {
    switch (status) {
        case DownloadStatus::kFindingResource:
        case DownloadStatus::kConnecting:
        case DownloadStatus::kBeginDownloadData:
        case DownloadStatus::kSendingRequest:
        case DownloadStatus::kSucceeded:
            if (m_owner != nullptr)
                m_owner->StatusChange(status);
            break;
        default:
            break;
    }
}

void CVexolaWebClient::UpdateProgress(unsigned progress, unsigned progressMax) {
    if (m_owner != nullptr)
        m_owner->UpdateProgress(progress, progressMax);
}

void CVexolaWebClient::OnDownloadComplete(bool success) {
    if (success) {
        // This runs from the event loop, where an exception has nowhere to go: a reply that
        // cannot be read is a failed exchange.
        try {
            // The parser is filled before the owner hears, so the owner can use the getters inside
            // its own OnDownloadComplete.
            m_parser.Load(m_downloader->GetReply());
        } catch (...) {
            // Load may have stored some sections before it threw; they go, so that half a reply is
            // not taken for a whole one.
            m_parser.Clear();
            success = false;
        }
    }
    // A client without an owner still parses its reply; the result is then read through the
    // getters.
    if (m_owner != nullptr)
        m_owner->OnDownloadComplete(success);
}

void CVexolaWebClient::OnDownloadBegin() {
    if (m_owner != nullptr)
        m_owner->OnDownloadBegin();
}
