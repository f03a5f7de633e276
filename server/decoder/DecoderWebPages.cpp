/*
 * Builds the HTML of two pages for the embedded web server: a fixed start page and a table of the
 * decoders that are available at the moment of the request. The constructors set title, path and
 * listing; a request then fills the body, sets status 200 and returns 1 without reading the
 * request. The table's rows come from the decoders' ToHTML, which gets two firmware hints that
 * were translated and escaped beforehand.
 */
#include "server/decoder/DecoderWebPages.h"

#include "common/Package.h"
#include "kernel/QRVException.h"
#include "server/decoder/Decoder.h"
#include "server/decoder/DecoderList.h"

namespace {

// Without a program package the key itself is the text, so the page can still be built.
std::string Translate(const char* key) {
    CPackage* package = CPackage::GetProgramPackage();
    return package != nullptr ? package->GetTranslation(key) : std::string(key);
}

// Replaces every `from` in one pass from left to right; the replacement is not searched again.
void ReplaceEach(std::string& text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so `to` may contain `from`: in a\b the
    // backslash at 1 is doubled and the next search starts at 3, on the b. `from` must not be
    // empty.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // Either case would keep the loop below running for ever, so the text stays as it is.
    if (from.empty() || to.find(from) != std::string::npos)
        return;
    // "aab" to "b" turns "aaaab" into "aab" and then into "b"; a single pass would stop at "aab".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from))
        text.replace(at, from.size(), to);
}

CDecoderManagerHomePage::CDecoderManagerHomePage(CBaseModule* owner) : CWebServerPage(owner) {
    m_title = "Decoder Manager Home";
    m_path = "index.html";
    m_listed = 0;
}

int CDecoderManagerHomePage::HandleRequest(CQRVHttpRequest* /*request*/, CQRVHttpResponse* response) {
    QRV_TRY {
        // The web server shows a module's pages bare: the menu the text points to is on the page.
        response->SetBody(
            "<TABLE><TR><TD valign=top><A href='/decodermanager/decoders.html'>Show Decoders</A></TD>\n<TD>"
            "<H1>Welcome to the Decoder Manager</H1>\n<BR>Please choose something from the menu on the "
            "left.\n</TD></TR></TABLE>\n");
        response->SetStatus(200);
        return 1;
    }
    QRV_CATCH("CDecoderManagerHomePage::HandleRequest()")
}

// The page keeps a reference to the module's pointer, not the list, so it follows a list that is
// created or replaced later.
CShowDecodersPage::CShowDecodersPage(CBaseModule* owner, const std::unique_ptr<CDecoderList>& decoders)
    : CWebServerPage(owner), m_decoders(decoders) {
    m_title = "Show Decoders";
    m_path = "decoders.html";
    m_listed = 1;
}

std::string CShowDecodersPage::TipText(const std::string& text) {
    std::string tip = text;
    ReplaceAll(tip, "\r\n", "<BR>");
    ReplaceEach(tip, "\\", "\\\\");
    // Backslashes must be doubled before this step: afterwards, the one added here would be
    // doubled too and the quote would end the script string.
    ReplaceEach(tip, "'", "\\'");
    ReplaceEach(tip, "\"", "&quot;");
    return tip;
}

std::string CShowDecodersPage::Body() const {
    QRV_TRY {
        std::string body =
            "<SCRIPT language=JavaScript src='/includes/tooltip.js' type='text/javascript'></SCRIPT>\n"
            "<TABLE><TR><TD COLSPAN='4'>\n"
            "<TABLE border=0 cellspacing=0 cellpadding=0 width='100%'>\n"
            "<TR><TD class='TableHeader'>Available decoders in the network</TD>\n"
            "<TD class='TableHeader' style='text-align: right;'><INPUT style='width: 80px;' type=button "
            "value='Refresh' onclick=\"location.href='/decodermanager/" +
            m_path +
            "'\"></TD></TR>\n"
            "</TABLE></TD></TR>\n"
            "<TR><TH>Name</TH><TH>Version</TH><TH>IP address</TH><TH>EA</TH></TR>\n";
        if (m_decoders) {
            // Made once before the loop, as the hints are the same for the whole table.
            const std::string oldFirmware = TipText(Translate("lgLabel_Update_Decoder_Firmware"));
            const std::string newFirmware = TipText(Translate("lgLabel_Update_Software"));
            for (const auto& [id, decoder] : m_decoders->GetDecoders())
                if (decoder->GetAvailable())
                    body += decoder->ToHTML(oldFirmware, newFirmware);
        }
        body += "</TABLE>\n";
        return body;
    }
    QRV_CATCH("CShowDecodersPage::Body()")
}

int CShowDecodersPage::HandleRequest(CQRVHttpRequest* /*request*/, CQRVHttpResponse* response) {
    QRV_TRY {
        response->SetBody(Body());
        response->SetStatus(200);
        return 1;
    }
    QRV_CATCH("CShowDecodersPage::HandleRequest()")
}
