// What the championship upload decides, without a window: the login with the account stored
// first, one form per championship posted to the service only after the previous reply named the
// id just posted, the status of every row, and the championship's page at the end. The dialog
// (UploadChampionshipDialog.h) shows it through CChampionshipUploadView and hands every
// completion of its web client to OnDownloadComplete; tests hand in a web client of their own.
//
// The account: user name and password go through CVexolaAccount (the password stored protected)
// into the default run before the login; without a default run nothing is stored. The password
// is used for the login post alone and never logged.
//
// The page: only the path of the reply's "url" is taken, put after the scheme, host and port of
// the configured service; a reply that names a scheme, another host or control characters opens
// nothing.
//
// Ownership: the web client, the view, the client and the championships are lent and outlive the
// upload. Threads: the user-interface thread, where the web client reports.
#pragma once

#include <string>
#include <vector>

#include "console/upload/model/HttpTransfer.h"
#include "console/upload/model/VexolaAccount.h"

class CChampionship;
class CRMComm;
class CVexolaWebClient;

class CChampionshipUploadView {
public:
    // `key` is a language key; empty clears the text.
    virtual void ShowRowStatus(int row, const char* key) = 0;
    virtual void ShowStatusLine(const char* key) = 0;
    virtual void EnableOK(bool enable) = 0;
    // A checked web address on the service's host.
    virtual void OpenPage(const std::string& address) = 0;
    // Closes the dialog: accepted when nothing was to upload, as by Cancel after an upload.
    virtual void Close(bool accepted) = 0;

protected:
    virtual ~CChampionshipUploadView() = default;
};

namespace ChampionshipUploadReply {
inline constexpr const char* kSection = "general";
inline constexpr const char* kChampionship = "championship";
inline constexpr const char* kUrl = "url";
}  // namespace ChampionshipUploadReply

class CChampionshipUpload {
public:
    enum class EState { Idle, LoggingIn, Uploading, Closed };

    struct SEntry {
        CChampionship* championship;
        int row;
    };

    CChampionshipUpload(CVexolaWebClient& web, CChampionshipUploadView& view, CRMComm* client,
                        const CVexolaAccount::Key& key);

    // OK: the checked rows in list order. None: the view closes. Otherwise the account is
    // stored and the login starts; `openPage` says whether the page opens after the last post.
    void Start(std::vector<SEntry> queue, const std::string& user, const std::string& password,
               bool openPage);
    // The web client's completion of the running request.
    void OnDownloadComplete(bool success);

    EState GetState() const { return m_state; }
    const std::string& GetUploadingId() const { return m_uploadingId; }
    std::size_t GetQueued() const { return m_queue.size(); }

    // The six fields of one championship's form, in the order the service reads them.
    static void BuildForm(const CChampionship& championship, CHttpFormData& form);
    // The scheme, host and port of `serviceAddress` followed by `path`; empty when the path is
    // empty or not a plain path of that host.
    static std::string PageAddress(const std::string& serviceAddress, const std::string& path);

private:
    void DoNextUpload();
    void OnLoginReply(bool success);
    void OnPostReply(bool success);
    void BackToIdle();

    CVexolaWebClient& m_web;
    CChampionshipUploadView& m_view;
    CRMComm* m_client;
    CVexolaAccount::Key m_key;
    EState m_state = EState::Idle;
    bool m_openPage = false;
    std::vector<SEntry> m_queue;
    CHttpFormData m_formData;
    std::string m_uploadingId;
};
