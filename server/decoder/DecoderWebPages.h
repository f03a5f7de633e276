// The decoder manager's pages on the embedded web server (folder "decodermanager"): a start page
// ("index.html", not listed) and the table of the decoders found in the network
// ("decoders.html", listed as "Show Decoders") with their name, firmware version, IP address and
// MAC address, and a hint when a decoder's firmware is too old or too new.
//
// Decoder names and versions come from decoders and consoles: they are HTML-escaped. The hints
// are translations, written into a script string inside an attribute: they are escaped for both.
//
// Ownership: the decoder manager owns the pages (through CBaseModule) and the decoder list they
// show; a page is only asked while the module runs. Threads: the decoder manager's thread.
#pragma once

#include <memory>
#include <string>

#include "kernel/WebServerPage.h"

class CDecoderList;

class CDecoderManagerHomePage : public CWebServerPage {
public:
    explicit CDecoderManagerHomePage(CBaseModule* owner);
    int HandleRequest(CQRVHttpRequest* request, CQRVHttpResponse* response) override;
};

class CShowDecodersPage : public CWebServerPage {
public:
    // `decoders` is the module's member that holds the decoder list.
    CShowDecodersPage(CBaseModule* owner, const std::unique_ptr<CDecoderList>& decoders);
    int HandleRequest(CQRVHttpRequest* request, CQRVHttpResponse* response) override;

    // The page body for the list.
    std::string Body() const;
    // A translated hint made fit for showTip2('...') inside a double-quoted attribute: line
    // breaks become "<BR>", backslashes and single quotes are escaped for the script string,
    // double quotes become "&quot;".
    static std::string TipText(const std::string& text);

private:
    const std::unique_ptr<CDecoderList>& m_decoders;
};

// Replaces every `from` in `text` by `to`, searching again from the start after each
// replacement, until none is left. `to` must not contain `from`.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);
