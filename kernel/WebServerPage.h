// Web pages that modules publish through the web-server module (module type 2).
//
// A module registers its title, folder, home page and listed pages with the web-server module;
// the web-server module turns each HTTP request for that folder into a request message (a
// CQRVHttpRequest record followed by a prepared CQRVHttpResponse record); the module's page for
// the requested path fills the response, and the module sends it back (CBaseModule's web
// operations). The web-server values and texts of a response belong to the web-server module:
// the modules carry them back unchanged.
//
// Ownership: a module owns its pages (CBaseModule::WebServerAddPage) and the responses that its
// pages have not completed yet. A request record lives only while its page handles it.
// Threads: everything here runs on the owning module's thread; the web-server module builds and
// reads the records on its own threads, each record on one thread at a time.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/Types.h"

class CBaseModule;
class CMessage;
class CQRVHttpRequest;
class CQRVHttpResponse;

namespace WebServerMessage {
enum WebServerMessageId : WORD {
    RegisterModule = 1,  // module -> web server: title, folder, home page, listed pages
    Request = 2,         // web server -> module: request record, response record
    Response = 3,        // module -> web server: response record
};
}  // namespace WebServerMessage

// The page path that serves every path without a page of its own.
inline constexpr const char* kWebServerFallbackPage = "GET";
// Values of CQRVHttpRequest's method; any value other than POST means GET.
inline constexpr int kHttpMethodGet = 1;
inline constexpr int kHttpMethodPost = 2;

// Text made safe to stand in HTML text and in quoted attribute values: & < > " ' become
// character references. Every value a page puts into HTML goes through it.
std::string HtmlEscape(const std::string& text);

// Base of every page. A subclass sets title, path and listed flag in its constructor.
class CWebServerPage {
public:
    explicit CWebServerPage(CBaseModule* owner) : m_owner(owner) {}
    virtual ~CWebServerPage() = default;

    CWebServerPage(const CWebServerPage&) = delete;
    CWebServerPage& operator=(const CWebServerPage&) = delete;

    // Fills the response and returns not 0 when it is complete. Returns 0 to keep the response
    // and complete it later with the owner's WebServerSendResponse(response); the request is
    // gone by then, so the page copies what it needs from it first.
    virtual int HandleRequest(CQRVHttpRequest* request, CQRVHttpResponse* response) = 0;

    CBaseModule* GetOwner() const { return m_owner; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetPath() const { return m_path; }
    BOOL GetListed() const { return m_listed; }

protected:
    CBaseModule* m_owner;  // the module that created the page; it outlives the page
    std::string m_title;   // shown in the web server's index when listed
    std::string m_path;    // the key in the module's pages, e.g. "decoders.html"
    BOOL m_listed = 0;     // not 0: the page is named in the module's registration
};

using CHttpValueMap = std::map<std::string, std::string>;

// One HTTP request as the web-server module hands it to a module.
//
// Record: DWORD request id, int method, string path; then the attributes (the URL's query
// parameters), the form fields (of a posted form, still URL-encoded) and the header fields (the
// HTTP request's), each as an int count and that many pairs (string name, string value). The
// spare map is never transmitted.
class CQRVHttpRequest {
public:
    explicit CQRVHttpRequest(DWORD requestId) : m_requestId(requestId) {}

    // Reads the record behind the request id (the caller has read the id). A later pair with an
    // equal name replaces the earlier value. A short or malformed record throws.
    void MessageToRequest(CMessage& message);
    // Writes the whole record, the id first (for the web-server module).
    void RequestToMessage(CMessage& message) const;

    // The attribute's value, or empty.
    std::string AttributeGetValue(const std::string& name) const;
    // The form field's value URL-decoded ("+" a blank, "%XX" a byte), or empty.
    std::string FormGetValue(const std::string& name) const;

    DWORD GetRequestId() const { return m_requestId; }
    int GetMethod() const { return m_method; }
    const std::string& GetPath() const { return m_path; }
    const CHttpValueMap& GetAttributes() const { return m_attributes; }
    const CHttpValueMap& GetFormFields() const { return m_formFields; }
    const CHttpValueMap& GetHeaderFields() const { return m_headerFields; }

    // For the web-server module, which builds the record.
    void SetMethod(int method) { m_method = method; }
    void SetPath(const std::string& path) { m_path = path; }
    void AttributeSetValue(const std::string& name, const std::string& value) { m_attributes[name] = value; }
    void FormSetValue(const std::string& name, const std::string& value) { m_formFields[name] = value; }
    void HeaderSetValue(const std::string& name, const std::string& value) { m_headerFields[name] = value; }

private:
    DWORD m_requestId;
    int m_method = kHttpMethodGet;
    std::string m_path;
    CHttpValueMap m_attributes;
    CHttpValueMap m_spare;  // never transmitted; stays empty
    CHttpValueMap m_formFields;
    CHttpValueMap m_headerFields;  // transmitted; the modules do not read it
};

// The answer to one request: prepared by the web-server module, filled by a page, sent back.
//
// Record: DWORD response id, int web-server value A, int web-server value B, string web-server
// text A, int status, string web-server texts B, C and D, byte vector body; then the header
// fields and the second map, each as an int count and that many pairs (string name, string
// value).
class CQRVHttpResponse {
public:
    explicit CQRVHttpResponse(DWORD responseId) : m_responseId(responseId) {}

    // Reads the record behind the response id (the caller has read the id). A short or
    // malformed record throws.
    void MessageToResponse(CMessage& message);
    // Writes the whole record, the id first.
    void ResponseToMessage(CMessage& message) const;

    void SetBody(const std::string& text);
    // The body becomes exactly these `length` bytes.
    void SetBody(const char* data, DWORD length);
    // Sets or replaces a header field ("location" for a redirection, "Content-Type", ...).
    void HeaderSetValue(const std::string& name, const std::string& value);

    DWORD GetResponseId() const { return m_responseId; }
    // The HTTP status code: 200 for a page, 301 for a redirection, 404 when there is nothing.
    int GetStatus() const { return m_status; }
    void SetStatus(int status) { m_status = status; }
    const std::vector<BYTE>& GetBody() const { return m_body; }
    const CHttpValueMap& GetHeaderFields() const { return m_headerFields; }

    // The web-server module's values, carried back unchanged by the modules.
    void SetServerValues(int valueA, int valueB, const std::string& textA, const std::string& textB,
                         const std::string& textC, const std::string& textD);
    int GetServerValueA() const { return m_serverValueA; }
    int GetServerValueB() const { return m_serverValueB; }
    const std::string& GetServerTextA() const { return m_serverTextA; }
    const std::string& GetServerTextB() const { return m_serverTextB; }
    const std::string& GetServerTextC() const { return m_serverTextC; }
    const std::string& GetServerTextD() const { return m_serverTextD; }

private:
    DWORD m_responseId;
    int m_serverValueA = 0;
    int m_serverValueB = 0;
    int m_status = 0;
    std::string m_serverTextA;
    std::string m_serverTextB;
    std::string m_serverTextC;
    std::string m_serverTextD;
    std::vector<BYTE> m_body;
    CHttpValueMap m_headerFields;
    CHttpValueMap m_secondMap;  // carried unchanged
};
