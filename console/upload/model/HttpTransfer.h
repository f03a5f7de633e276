// The console's HTTP client for the online results service: one transfer slot (CUrlDownloader),
// the observer it reports to (CDownloadObserver), the form it sends (CHttpFormData) and the
// object that joins a running transfer to both (CDownloadCallback).
//
// A transfer runs on libcurl's multi interface, driven from the Qt event loop of the thread that
// started it: Download returns at once, and every notification arrives later on that thread while
// its event loop runs. Failures come back as result codes, never as exceptions.
//
// A form goes out as a GET of "<url>?<form>" while that address stays below 2084 characters and
// no POST is asked for; otherwise as a POST with the form as body. Redirects are followed (at most
// kMaxRedirects), a POST turning into a GET for good; a redirect from https to http, or to any
// scheme but http and https, ends the transfer as a failure. Certificates are checked: a problem
// ends the transfer (no prompt to go on anyway). An extra trusted authority may be given (a PEM
// file) beside the system's ones. A final status of 400 or more is a failure, a reply beyond the
// size limit too, and so is a transfer that outlasts its time limit.
//
// Nothing of a form or reply is logged: forms carry passwords.
//
// Status codes given to StatusChange: 1 finding the server, 2 connecting, 11 sending the request,
// 3 redirecting, 4 first reply data, 5 more reply data, 6 reply complete, then 100 success or
// 101 failure.
//
// Ownership: the observer is lent and must outlive the transfer or the downloader. Destroying a
// downloader, also from inside one of its notifications, ends its transfer silently.
// Threads: one thread, the one with the event loop that started the transfer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

namespace DownloadStatus {
inline constexpr int kFindingResource = 1;
inline constexpr int kConnecting = 2;
inline constexpr int kRedirecting = 3;
inline constexpr int kBeginDownloadData = 4;
inline constexpr int kDownloadingData = 5;
inline constexpr int kEndDownloadData = 6;
inline constexpr int kSendingRequest = 11;
inline constexpr int kSucceeded = 100;
inline constexpr int kFailed = 101;
}  // namespace DownloadStatus

class CDownloadObserver {
public:
    virtual void StatusChange(int status) = 0;
    virtual void UpdateProgress(unsigned progress, unsigned progressMax) = 0;
    virtual void OnDownloadComplete(bool success) = 0;
    virtual void OnDownloadBegin() = 0;

protected:
    virtual ~CDownloadObserver() = default;
};

class CHttpFormData {
public:
    static constexpr int kMaxFields = 10000;

    CHttpFormData() = default;
    // Wipes the values.
    virtual ~CHttpFormData();

    virtual bool AddField(const char* name, const std::string& value);
    virtual bool AddField(const char* name, int value);
    // False, with nothing changed, for a null name or value or when kMaxFields are held.
    virtual bool AddField(const char* name, const char* value);
    // Wipes and drops every field.
    void Clear();
    int GetCount() const { return static_cast<int>(m_fields.size()); }
    // The fields in the order they were added.
    const std::vector<std::pair<std::string, std::string>>& GetFields() const { return m_fields; }

    // Bytes of the encoded text with its NUL (1 for no fields).
    int GetEncodedLength() const;
    // Writes "name=value&..." with its NUL; values keep letters, digits and "_.-*", every other
    // byte becomes %XX (upper-case hex; a space too). False, leaving an empty text, when the
    // capacity is too small.
    bool Encode(char* buffer, int capacity) const;
    std::string Encode() const;

private:
    std::vector<std::pair<std::string, std::string>> m_fields;
};

// The limits of one transfer: the reply's size and the whole transfer's duration, with its own
// limit for reaching the server.
struct CTransferLimits {
    std::size_t maxReplyBytes = 16u * 1024u * 1024u;
    long timeoutSeconds = 300;
    long connectTimeoutSeconds = 30;
};

class CDownloadCallback;

class CUrlDownloader {
public:
    static constexpr int kMaxGetLength = 2083;
    static constexpr int kMaxRedirects = 10;
    // The agent the service expects of the console's requests.
    static constexpr const char* kUserAgent =
        "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)";

    CUrlDownloader();
    ~CUrlDownloader();
    CUrlDownloader(const CUrlDownloader&) = delete;
    CUrlDownloader& operator=(const CUrlDownloader&) = delete;

    // Starts a transfer (ending one still running, silently); S_OK, or a failure code with
    // nothing started and no completion to follow: E_POINTER without observer or address,
    // E_INVALIDARG for an address that is not http or https, E_FAIL without an event loop.
    HRESULT Download(CDownloadObserver* observer, const char* url, CHttpFormData* form, int forcePost);
    // Ends the running transfer silently; the reply stays. Returns 0.
    int Release();
    // Appends reply bytes (growing the buffer as the reply grows); E_INVALIDARG for null bytes.
    HRESULT AppendData(const char* bytes, int length);

    // The reply so far, NUL-terminated (an empty text before any data).
    const char* GetReply() const { return m_buffer ? m_buffer.get() : ""; }
    std::uint32_t GetReplyLength() const { return m_length; }
    std::uint32_t GetCapacity() const { return m_capacity; }

    // The extra authority (PEM file) trusted beside the system's; empty for none.
    void SetTrustedAuthority(const std::string& pemFile) { m_trustedAuthority = pemFile; }
    void SetLimits(const CTransferLimits& limits) { m_limits = limits; }
    const CTransferLimits& GetLimits() const { return m_limits; }

private:
    friend class CDownloadCallback;
    void DropReply();

    CDownloadCallback* m_callback = nullptr;
    std::unique_ptr<char[]> m_buffer;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_length = 0;
    std::string m_trustedAuthority;
    CTransferLimits m_limits;
};
