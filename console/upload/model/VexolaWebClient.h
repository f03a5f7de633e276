// CVexolaWebClient: the console's client of the online results service for one exchange at a
// time. It posts a form to a page of the service through its own CUrlDownloader, reads a
// successful reply into its CVexolaDataParser and answers questions about it; the transfer's
// notices go on to the owner's observer (status values 1, 2, 4, 11 and 100 only).
//
// Every request starts with an empty parser, so what the owner reads after a completion is that
// reply's alone; a failed transfer reads nothing.
//
// The service (CVexolaService): its base address (scheme, host, trailing "/"), the registration
// page, and an extra trusted authority for its certificates, settings of section
// "OnlineService" with https defaults.
//
// Ownership: the owner's observer is lent and outlives the client. Threads: the thread whose
// event loop runs the transfers.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/upload/model/HttpTransfer.h"
#include "console/upload/model/VexolaDataParser.h"

// The service's pages, relative to its base address unless they name their own.
namespace VexolaRequest {
inline constexpr const char* kLogin = "upload/login.jsp?acp=%d";
inline constexpr const char* kLoginName = "loginName";
inline constexpr const char* kLoginPass = "loginPass";
inline constexpr const char* kTracksEvents = "tracksevents.jsp";
inline constexpr const char* kUpload = "servlet/upload?UploadID=%s";
inline constexpr const char* kUploadData = "uploadData";
inline constexpr const char* kUploadProgress = "upload/uploadProgress2.jsp";
inline constexpr const char* kLiveUploadAddress = "liveresult/getuploadurl.jsp";
inline constexpr const char* kLiveLogin = "http://%s:%d/liveresult/livelogin.jsp";
inline constexpr const char* kLivePage = "servlet/liveupload";
inline constexpr const char* kChampionshipUpload = "servlet/championshipUpload";
// The code page texts are sent in.
inline constexpr int kCodePage = 1252;
}  // namespace VexolaRequest

// The reply's sections and keys the client reads itself.
namespace VexolaReply {
inline constexpr const char* kGeneral = "General";
inline constexpr const char* kLoggedIn = "LoggedIn";
inline constexpr const char* kConnected = "Connected";
inline constexpr const char* kFailure = "Failure";
inline constexpr const char* kNotAnOrganisation = "NOTANORGANIZATION";
}  // namespace VexolaReply

struct CVexolaService {
    static constexpr const char* kSection = "OnlineService";
    static constexpr const char* kAddressKey = "ServiceAddress";
    static constexpr const char* kRegisterKey = "RegisterAddress";
    static constexpr const char* kAuthorityKey = "TrustedAuthority";
    static constexpr const char* kDefaultAddress = "https://www.vexola.example/";
    static constexpr const char* kDefaultRegister = "https://www.vexola.example/register";

    std::string address = kDefaultAddress;
    std::string registerAddress = kDefaultRegister;
    // PEM file of an authority trusted beside the system's; empty for none.
    std::string trustedAuthority;

    // The settings as `read` gives them for a key of section "OnlineService" (empty: the
    // default). An address without its trailing "/" gets one.
    static CVexolaService FromSettings(const std::function<std::string(const std::string& key)>& read);
};

class CVexolaWebClient : public CDownloadObserver {
public:
    explicit CVexolaWebClient(CDownloadObserver* owner, CVexolaService service = CVexolaService());
    ~CVexolaWebClient() override;
    CVexolaWebClient(const CVexolaWebClient&) = delete;
    CVexolaWebClient& operator=(const CVexolaWebClient&) = delete;

    void StatusChange(int status) override;
    void UpdateProgress(unsigned progress, unsigned progressMax) override;
    void OnDownloadComplete(bool success) override;
    void OnDownloadBegin() override;

    // Posts the form to the base address followed by `path`, or to `path` itself when it names
    // its own http or https address. The form is always posted; `post` is kept for callers.
    virtual HRESULT Request(const std::string& path, CHttpFormData* form, int post);
    virtual HRESULT GetEntries(int eventId);
    virtual HRESULT GetEvents();
    virtual std::string GetFailure();
    virtual std::string ReadString(const std::string& section, const std::string& key);
    virtual std::uint32_t IsConnected();
    virtual std::uint32_t IsLoggedIn();
    // Whether the login request went out; the answer follows with OnDownloadComplete.
    bool Login(const char* name, const char* password);

    // The address a request of `path` goes to.
    std::string MakeUrl(const std::string& path) const;
    const CVexolaService& GetService() const { return m_service; }
    const CVexolaDataParser& GetParser() const { return m_parser; }
    CUrlDownloader& GetDownloader() { return *m_downloader; }

private:
    CVexolaDataParser m_parser;
    CDownloadObserver* m_owner;
    CVexolaService m_service;
    std::unique_ptr<CUrlDownloader> m_downloader;
};
