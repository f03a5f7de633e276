/*
 * Encodes form fields and runs one HTTP or HTTPS transfer at a time on Qt's event loop.
 * CUrlDownloader turns the form into a query or a POST body and creates a CDownloadCallback, whose
 * timer drives libcurl in small steps. Reply bytes flow from libcurl through the callback into the
 * downloader's buffer, while the observer hears of status and progress. The two objects point at
 * each other, and either side may end the link, even from inside a notification, so the callback
 * deletes itself only when none of its own methods is still running.
 */
#include "console/upload/model/HttpTransfer.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QObject>
#include <QtCore/QTimerEvent>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <new>

namespace {

bool IsSafeFormByte(unsigned char byte) {
    return std::isalnum(byte) != 0 || byte == '_' || byte == '.' || byte == '-' || byte == '*';
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool IsHttps(const std::string& url) {
    return StartsWith(Lower(url), "https://");
}

bool IsHttpOrHttps(const std::string& url) {
    const std::string lower = Lower(url);
    return (StartsWith(lower, "http://") && lower.size() > 7) ||
           (StartsWith(lower, "https://") && lower.size() > 8);
}

void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// How often the event loop drives a running transfer.
constexpr int kDriveMilliseconds = 5;

}  // namespace

// ---------------------------------------------------------------------------------------------
// CHttpFormData

bool CHttpFormData::AddField(const char* name, const std::string& value) {
    return AddField(name, value.c_str());
}

bool CHttpFormData::AddField(const char* name, int value) {
    return AddField(name, std::to_string(value).c_str());
}

// Null arguments and a full form add nothing. A name that is already there is not replaced: both
// fields are sent, in the order added.
bool CHttpFormData::AddField(const char* name, const char* value) {
    if (name == nullptr || value == nullptr || GetCount() >= kMaxFields)
        return false;
    m_fields.emplace_back(name, value);
    return true;
}

CHttpFormData::~CHttpFormData() {
    Clear();
}

// The wipe has to come before clear(), which frees the strings, and uses OPENSSL_cleanse() because
// a compiler may drop a plain memset() on memory about to be freed.
void CHttpFormData::Clear() {
    // Forms carry passwords: nothing of them stays behind in freed memory.
    for (auto& [name, value] : m_fields)
        OPENSSL_cleanse(value.data(), value.size());
    m_fields.clear();
}

// Counts what Encode() will write, starting at 1 for the closing NUL. Example: user = "a b" and id
// = "7" give user=a%20b&id=7, which is 15 characters, so the result is 16. Values are escaped,
// names are not.
int CHttpFormData::GetEncodedLength() const {
    std::size_t length = 1;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            ++length;
        length += m_fields[i].first.size() + 1;
        for (unsigned char byte : m_fields[i].second)
            length += IsSafeFormByte(byte) ? 1 : 3;
    }
    return static_cast<int>(length);
}

// Writes the entire form or, when it does not fit, an empty text and returns false. The length
// check is the only bounds check, so the loop must write exactly what GetEncodedLength() counts.
bool CHttpFormData::Encode(char* buffer, int capacity) const {
    if (buffer == nullptr || capacity <= 0)
        return false;
    if (GetEncodedLength() > capacity) {
        buffer[0] = '\0';
        return false;
    }
    static const char* const kDigits = "0123456789ABCDEF";
    char* out = buffer;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            *out++ = '&';
        std::memcpy(out, m_fields[i].first.data(), m_fields[i].first.size());
        out += m_fields[i].first.size();
        *out++ = '=';
        // The high and low four bits pick the two digits: 0xE4 gives 14 and 4, so %E4.
        for (unsigned char byte : m_fields[i].second) {
            if (IsSafeFormByte(byte)) {
                *out++ = static_cast<char>(byte);
            } else {
                *out++ = '%';
                *out++ = kDigits[byte >> 4];
                *out++ = kDigits[byte & 0x0F];
            }
        }
    }
    *out = '\0';
    return true;
}

std::string CHttpFormData::Encode() const {
    std::string text(static_cast<size_t>(GetEncodedLength()), '\0');
    Encode(text.data(), static_cast<int>(text.size()));
    // Encode() put its NUL into the last character, which must not count as part of the text.
    text.pop_back();
    return text;
}

// ---------------------------------------------------------------------------------------------
// CDownloadCallback: one running transfer. It lives until the transfer has ended and the observer
// has heard of it, or until the downloader lets go of it; when that happens inside one of its own
// notifications, it ends once it is back in control.

class CDownloadCallback : public QObject {
public:
    static HRESULT Create(CUrlDownloader* owner, CDownloadObserver* observer, const char* postText, int verb,
                          CDownloadCallback** out);
    ~CDownloadCallback() override;

    // Starts the transfer; false, with nothing started, when libcurl refuses it.
    bool Start(const std::string& url);
    // Lets go of the downloader and the observer; nothing reaches them any more.
    void Detach();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    CDownloadCallback(CUrlDownloader* owner, CDownloadObserver* observer, int verb);

    bool BeginRequest(const std::string& url);
    void EndRequest();
    void OnRequestDone(CURLcode result);
    void Finish(bool success);
    void Status(int status);
    bool IsRedirectReply() const;

    static size_t OnWrite(char* data, size_t size, size_t count, void* user);
    static int OnPrerequest(void* user, char* primaryIp, char* localIp, int primaryPort, int localPort);
    static CURLcode OnSslContext(CURL* easy, void* sslContext, void* user);

    CUrlDownloader* m_owner;
    CDownloadObserver* m_observer;
    CTransferLimits m_limits;
    std::string m_authority;
    // libcurl gets a pointer to this text, not a copy, so it must stay unchanged while a request
    // is open.
    std::string m_post;
    bool m_hasPost = false;
    int m_verb;
    bool m_redirected = false;
    int m_redirects = 0;
    bool m_httpsOnly = false;
    std::uint32_t m_bytesRead = 0;
    bool m_begun = false;
    // True while timerEvent() is on the stack; Detach() must not delete the object then.
    bool m_busy = false;
    // Set once the transfer has ended or been let go; timerEvent() then deletes the object on its
    // way out.
    bool m_orphan = false;
    int m_timer = 0;
    CURLM* m_multi = nullptr;
    CURL* m_easy = nullptr;
    curl_slist* m_headers = nullptr;
};

// Copies the post text, the limits and the authority path, so the caller may wipe its body and
// later changes at the downloader do not touch this transfer.
HRESULT CDownloadCallback::Create(CUrlDownloader* owner, CDownloadObserver* observer, const char* postText,
                                  int verb, CDownloadCallback** out) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    auto* callback = new (std::nothrow) CDownloadCallback(owner, observer, verb);
    if (callback == nullptr)
        return E_OUTOFMEMORY;
    if (postText != nullptr) {
        callback->m_post = postText;
        callback->m_hasPost = true;
    }
    if (owner != nullptr) {
        callback->m_limits = owner->GetLimits();
        callback->m_authority = owner->m_trustedAuthority;
    }
    *out = callback;
    if (observer != nullptr)
        observer->OnDownloadBegin();
    return S_OK;
}

CDownloadCallback::CDownloadCallback(CUrlDownloader* owner, CDownloadObserver* observer, int verb)
    : m_owner(owner), m_observer(observer), m_verb(verb) {}

// The request goes first because it still points at m_post; the multi handle goes last, when no
// easy handle is left in it.
CDownloadCallback::~CDownloadCallback() {
    EndRequest();
    OPENSSL_cleanse(m_post.data(), m_post.size());
    if (m_multi != nullptr)
        curl_multi_cleanup(m_multi);
}

// A false return can leave a half-built object, which the caller ends with Detach(). The first
// curl_multi_perform() comes with the timer's first tick, not here, which is why this thread needs
// an event dispatcher.
bool CDownloadCallback::Start(const std::string& url) {
    InitialiseCurlOnce();
    if (QAbstractEventDispatcher::instance() == nullptr)
        return false;
    m_multi = curl_multi_init();
    if (m_multi == nullptr)
        return false;
    m_httpsOnly = IsHttps(url);
    if (!BeginRequest(url))
        return false;
    m_timer = startTimer(kDriveMilliseconds, Qt::PreciseTimer);
    return m_timer != 0;
}

// Clearing both pointers first stops further notifications. Inside a tick the object's own methods
// are still on the stack, so deletion is left to timerEvent(); otherwise it happens here, and the
// caller's pointer is dead afterwards.
void CDownloadCallback::Detach() {
    m_owner = nullptr;
    m_observer = nullptr;
    if (m_busy)
        m_orphan = true;
    else
        delete this;
}

bool CDownloadCallback::BeginRequest(const std::string& url) {
    m_easy = curl_easy_init();
    if (m_easy == nullptr)
        return false;
    bool ok = curl_easy_setopt(m_easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    // Redirects are followed by OnRequestDone(), which can check each target first.
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(m_easy, CURLOPT_USERAGENT, CUrlDownloader::kUserAgent);
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    // Counted per request: each redirect gets a new handle and so a new clock.
    curl_easy_setopt(m_easy, CURLOPT_TIMEOUT, m_limits.timeoutSeconds);
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT, m_limits.connectTimeoutSeconds);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CDownloadCallback::OnWrite);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_PREREQFUNCTION, &CDownloadCallback::OnPrerequest);
    curl_easy_setopt(m_easy, CURLOPT_PREREQDATA, this);
    if (!m_authority.empty()) {
        curl_easy_setopt(m_easy, CURLOPT_SSL_CTX_FUNCTION, &CDownloadCallback::OnSslContext);
        curl_easy_setopt(m_easy, CURLOPT_SSL_CTX_DATA, this);
    }
    if (m_verb == 1) {
        m_headers = curl_slist_append(m_headers, "Content-Type: application/x-www-form-urlencoded");
        // The body goes at once, without waiting for the server's consent.
        m_headers = curl_slist_append(m_headers, "Expect:");
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
        curl_easy_setopt(m_easy, CURLOPT_POST, 1L);
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_post.size()));
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, m_post.c_str());
    } else {
        curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
    }
    ok = ok && curl_multi_add_handle(m_multi, m_easy) == CURLM_OK;
    if (!ok)
        EndRequest();
    return ok;
}

// An easy handle must leave the multi handle before it is cleaned up, and the header list is freed
// after the handle that refers to it. The null pointers make a second call do nothing.
void CDownloadCallback::EndRequest() {
    if (m_easy != nullptr) {
        if (m_multi != nullptr)
            curl_multi_remove_handle(m_multi, m_easy);
        curl_easy_cleanup(m_easy);
        m_easy = nullptr;
    }
    if (m_headers != nullptr) {
        curl_slist_free_all(m_headers);
        m_headers = nullptr;
    }
}

// One tick lets libcurl do what it can without waiting, then collects finished requests. An
// observer call in here may release the transfer, hence the repeated looks at m_orphan; m_easy may
// also have become null or been replaced by a redirect's handle.
void CDownloadCallback::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer)
        return;
    m_busy = true;
    if (!m_begun) {
        m_begun = true;
        Status(DownloadStatus::kFindingResource);
    }
    if (!m_orphan && m_easy != nullptr) {
        int running = 0;
        curl_multi_perform(m_multi, &running);
        int queued = 0;
        while (!m_orphan && m_easy != nullptr) {
            CURLMsg* message = curl_multi_info_read(m_multi, &queued);
            if (message == nullptr)
                break;
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy)
                OnRequestDone(message->data.result);
        }
    }
    m_busy = false;
    if (m_orphan)
        delete this;  // Qt copes with a timer's object ending inside its own event
}

bool CDownloadCallback::IsRedirectReply() const {
    // The address to go on to is known only once the page is through; a 3xx page is never the
    // reply anyway.
    long code = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
    return code >= 300 && code < 400;
}

void CDownloadCallback::OnRequestDone(CURLcode result) {
    if (result != CURLE_OK) {
        Finish(false);
        return;
    }
    long code = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
    char* location = nullptr;
    curl_easy_getinfo(m_easy, CURLINFO_REDIRECT_URL, &location);
    if (code >= 300 && code < 400 && location != nullptr) {
        // The address belongs to the easy handle, which EndRequest() frees before the next request
        // uses it, so it is copied.
        const std::string target = location;
        // A transfer begun with https goes on only to https; one begun with http may go to either.
        const bool allowed = IsHttpOrHttps(target) && (!m_httpsOnly || IsHttps(target));
        // The count goes up before the test: with a limit of 3, the third redirect is followed and
        // the fourth fails the transfer.
        if (!allowed || ++m_redirects > CUrlDownloader::kMaxRedirects) {
            Finish(false);
            return;
        }
        m_redirected = true;
        m_verb = 0;  // a POST is not repeated at the new address
        Status(DownloadStatus::kRedirecting);
        if (m_orphan)
            return;
        EndRequest();
        if (!BeginRequest(target))
            Finish(false);
        return;
    }
    // A 3xx without a target, such as 304, also counts as success, with an empty reply. A 404 or
    // 500 fails, though its page has already gone to the downloader.
    const bool success = code >= 200 && code < 400;
    if (success)
        Status(DownloadStatus::kEndDownloadData);
    if (!m_orphan)
        Finish(success);
}

// Runs inside a tick, so setting m_orphan is enough to have timerEvent() delete the object. Timer
// and request end before the observer is told, so it may start the next download from its
// completion call. With m_easy gone, the last progress report gives 0 as the expected size.
void CDownloadCallback::Finish(bool success) {
    killTimer(m_timer);
    m_timer = 0;
    EndRequest();
    Status(success ? DownloadStatus::kSucceeded : DownloadStatus::kFailed);
    if (m_observer != nullptr)
        m_observer->OnDownloadComplete(success);
    // The downloader's hold ends with the transfer (unless it already let go, or started anew).
    if (m_owner != nullptr && m_owner->m_callback == this)
        m_owner->m_callback = nullptr;
    m_owner = nullptr;
    m_observer = nullptr;
    m_orphan = true;
}

// The observer is checked again after StatusChange(), as it may let go there. An unknown length,
// -1 from libcurl, is reported as 0, and one beyond 32 bits as UINT32_MAX.
void CDownloadCallback::Status(int status) {
    if (m_observer == nullptr)
        return;
    m_observer->StatusChange(status);
    if (m_observer == nullptr)
        return;
    curl_off_t expected = -1;
    if (m_easy != nullptr)
        curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
    m_observer->UpdateProgress(
        m_bytesRead, expected > 0 ? static_cast<unsigned>(std::min<curl_off_t>(expected, UINT32_MAX)) : 0u);
}

// Returning anything but the chunk's length makes libcurl end the transfer with an error, which
// reaches OnRequestDone() as a failed result.
size_t CDownloadCallback::OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<CDownloadCallback*>(user);
    const size_t length = size * count;
    if (self->m_orphan || self->m_owner == nullptr)
        return 0;  // ends the transfer
    if (self->IsRedirectReply())
        return length;  // the page of a redirect is not the reply
    // Here 0 equals the length, so libcurl does not take it as a stop.
    if (length == 0)
        return 0;
    // Checked before the chunk is stored: with a limit of 1000 and 900 bytes held, 100 more pass
    // and 101 end the transfer.
    if (self->m_owner->GetReplyLength() + length > self->m_limits.maxReplyBytes ||
        length > static_cast<size_t>(INT32_MAX))
        return 0;
    if (self->m_owner->AppendData(data, static_cast<int>(length)) != S_OK)
        return 0;
    const bool first = self->m_bytesRead == 0;
    self->m_bytesRead += static_cast<std::uint32_t>(length);
    self->Status(first ? DownloadStatus::kBeginDownloadData : DownloadStatus::kDownloadingData);
    return self->m_orphan ? 0 : length;
}

// libcurl calls this once the connection stands and before the request goes out, so both statuses
// come together. If the observer lets go here, the request is not sent.
int CDownloadCallback::OnPrerequest(void* user, char*, char*, int, int) {
    auto* self = static_cast<CDownloadCallback*>(user);
    self->Status(DownloadStatus::kConnecting);
    self->Status(DownloadStatus::kSendingRequest);
    return self->m_orphan ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

// Adds the certificates of the PEM file to the store that libcurl has set up for this connection,
// without replacing what is there. A file that yields none fails the request.
CURLcode CDownloadCallback::OnSslContext(CURL*, void* sslContext, void* user) {
    auto* self = static_cast<CDownloadCallback*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    BIO* file = BIO_new_file(self->m_authority.c_str(), "r");
    if (store == nullptr || file == nullptr) {
        if (file != nullptr)
            BIO_free(file);
        return CURLE_SSL_CACERT_BADFILE;
    }
    int added = 0;
    while (X509* certificate = PEM_read_bio_X509(file, nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, certificate) == 1)
            ++added;
        // The store holds its own reference, so this one is given back whether or not the
        // certificate was added.
        X509_free(certificate);
    }
    ERR_clear_error();  // the end of the file reads as an error
    BIO_free(file);
    return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// ---------------------------------------------------------------------------------------------
// CUrlDownloader

CUrlDownloader::CUrlDownloader() = default;

CUrlDownloader::~CUrlDownloader() {
    Release();
}

// m_callback is cleared first, since Detach() may delete the object. A transfer still running ends
// here without a completion call to its observer.
int CUrlDownloader::Release() {
    if (m_callback != nullptr) {
        CDownloadCallback* callback = m_callback;
        m_callback = nullptr;
        callback->Detach();
    }
    return 0;
}

void CUrlDownloader::DropReply() {
    m_buffer.reset();
    m_capacity = 0;
    m_length = 0;
}

// Keeps the reply NUL-terminated after each chunk; m_length leaves the NUL out. Growth adds twice
// the chunk plus 2 to the old capacity: a first chunk of 100 gives 202; a next one of 150 needs
// 151 where 102 are free, so 202 + 300 + 2 = 504. The 64-bit sum shows when UINT32_MAX is passed,
// and a failed growth leaves the old reply intact.
HRESULT CUrlDownloader::AppendData(const char* bytes, int length) {
    if (bytes == nullptr || length < 0)
        return E_INVALIDARG;
    const auto size = static_cast<std::uint32_t>(length);
    // Room for the chunk and the NUL behind it.
    if (!m_buffer || m_capacity - m_length < size + 1) {
        const std::uint64_t grown = static_cast<std::uint64_t>(m_buffer ? m_capacity : 0) + 2ull * size + 2;
        if (grown > UINT32_MAX)
            return E_OUTOFMEMORY;
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[grown]);
        if (!buffer)
            return E_OUTOFMEMORY;
        if (m_buffer)
            std::memcpy(buffer.get(), m_buffer.get(), m_length);
        m_buffer = std::move(buffer);
        m_capacity = static_cast<std::uint32_t>(grown);
    }
    std::memcpy(m_buffer.get() + m_length, bytes, size);
    m_length += size;
    m_buffer[m_length] = '\0';
    return S_OK;
}

// Ends a running transfer first, even when the arguments are then refused; the earlier reply is
// kept until they have been accepted.
HRESULT CUrlDownloader::Download(CDownloadObserver* observer, const char* url, CHttpFormData* form,
                                 int forcePost) {
    Release();
    if (observer == nullptr || url == nullptr)
        return E_POINTER;
    std::string address = url;
    if (!IsHttpOrHttps(address))
        return E_INVALIDARG;
    if (QAbstractEventDispatcher::instance() == nullptr)
        return E_FAIL;
    int verb = forcePost != 0 ? 1 : 0;
    std::string body;
    bool hasBody = false;
    if (form != nullptr) {
        std::string text = form->Encode();
        // The form goes into the address if the address, the "?" and the text together fit
        // kMaxGetLength. A longer form, or forcePost, makes it a POST with the text as its body.
        if (forcePost == 0 && address.size() + 1 + text.size() <= static_cast<size_t>(kMaxGetLength)) {
            address += "?" + text;
        } else {
            verb = 1;
            body = std::move(text);
            hasBody = true;
        }
    }
    DropReply();
    CDownloadCallback* callback = nullptr;
    // A POST without a form gets an empty body, a GET gets none.
    const HRESULT created = CDownloadCallback::Create(
        this, observer, hasBody ? body.c_str() : (verb == 1 ? "" : nullptr), verb, &callback);
    OPENSSL_cleanse(body.data(), body.size());
    if (created != S_OK)
        return created;
    if (!callback->Start(address)) {
        callback->Detach();
        return E_FAIL;
    }
    // Set only after a successful start; ticks come from the event loop, so none can run before
    // this line.
    m_callback = callback;
    return S_OK;
}
