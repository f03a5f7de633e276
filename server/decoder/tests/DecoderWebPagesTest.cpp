// The decoder pages fetched over HTTP from a server kernel that runs the web-server module and the
// decoder manager, with decoders that report themselves through the decoder manager's queue.
#include "server/decoder/DecoderWebPages.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "common/IniFile.h"
#include "kernel/tests/ServiceModuleSupport.h"
#include "server/decoder/DecoderManager.h"
#include "server/decoder/DecoderMessageId.h"
#include "server/webserver/WebServer.h"

namespace decoder_web_pages_test {

using namespace servicetest;

// The body curl got for the URL (the test's own constant texts and a port number), or empty.
std::string Fetch(const std::string& url) {
    const std::string command = "curl -s --max-time 20 '" + url + "'";
    std::string body;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return body;
    char block[4096];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, pipe)) > 0)
        body.append(block, got);
    ::pclose(pipe);
    return body;
}

class DecoderWebPagesTest : public ServiceEnvironment {
protected:
    void SetUp() override {
        ServiceEnvironment::SetUp();
        std::filesystem::create_directories(m_folder.Path() / "Config");
        CIniFile settings((m_folder.Path() / "Config" / "Server.ini").string());
        settings.Write(CWebServer::kSettingsSection, CWebServer::kPortKey, 0);
        // The decoder UDP service keeps off the decoders' fixed ports and sends them nothing.
        settings.Write(CDecoderManager::kUDPSection, "Pulsor2Port", 0);
        settings.Write(CDecoderManager::kUDPSection, "Pulsor3Port", 0);
        settings.Write(CDecoderManager::kUDPSection, "Pulsor2DecoderPort", 0);
        settings.Write(CDecoderManager::kUDPSection, "Pulsor3DecoderPort", 0);
        settings.Write(CDecoderManager::kUDPSection, "Destination", std::string("127.0.0.1"));
        settings.Write(CDecoderManager::kUDPSection, "ProbeLastCOM", 0);
        settings.Save();
        MakeKernel(kProgramTypeServer);
        m_kernel->RegisterModule(WebServerModuleInformation());
        m_kernel->RegisterModule(DecoderManagerModuleInformation());
        StartOne(CDecoderManager::kModuleType, 1);
        StartOne(kWebServerModuleType, 2);
        auto* server = dynamic_cast<CWebServer*>(m_kernel->ModuleFind(kWebServerModuleType)->GetModule());
        ASSERT_NE(server, nullptr);
        m_port = server->GetPort();
        ASSERT_GT(m_port, 0);
        m_manager =
            dynamic_cast<CDecoderManager*>(m_kernel->ModuleFind(CDecoderManager::kModuleType)->GetModule());
        ASSERT_NE(m_manager, nullptr);
    }
    void TearDown() override {
        Shutdown();
        ServiceEnvironment::TearDown();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // A decoder's version reply, as the UDP service hands it on.
    void DecoderReports(DWORD decoderId, const std::string& name, const std::string& version, WORD build) {
        auto message = std::make_unique<CMessage>(DM_DEC_VERSION, 0, 0, 0);
        *message << kUDPServicePortID << decoderId << 1 << name << version << DWORD(0) << QRVTIME(0) << build
                 << DWORD(0) << DWORD(0);
        m_manager->PostDecoderMessage(std::move(message));
    }

    // The decoders page once it holds `text`, or what it held at the deadline.
    std::string PageWith(const std::string& path, const std::string& text) {
        std::string body;
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        do {
            body = Fetch(Url(path));
        } while (body.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline);
        return body;
    }

    int m_port = 0;
    CDecoderManager* m_manager = nullptr;
};

TEST_F(DecoderWebPagesTest, TheDecodersPageListsTheDecodersWithWhatTheySaidEscaped) {
    EXPECT_EQ(
        PageWith("/decodermanager/", "Welcome"),
        "<TABLE><TR><TD valign=top><A href='/decodermanager/decoders.html'>Show Decoders</A></TD>\n<TD>"
        "<H1>Welcome to the Decoder Manager</H1>\n<BR>Please choose something from the menu on the left.\n"
        "</TD></TR></TABLE>\n")
        << "the menu the text names is there";
    const std::string empty = PageWith("/decodermanager/decoders.html", "</TABLE>\n");
    EXPECT_EQ(empty.find("<TR><TD BGCOLOR=white>"), std::string::npos);
    EXPECT_NE(empty.find("onclick=\"location.href='/decodermanager/decoders.html'\""), std::string::npos)
        << empty;

    DecoderReports(0x0012AB, "<script>alert(\"name\")</script>", "1.2'><b>", 109);
    DecoderReports(0x0034CD, "Finish", "2.0", 200);
    const std::string page = PageWith("/decodermanager/decoders.html", "02-5A-3C-00-34-CD");
    EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<b>"), std::string::npos) << page;
    EXPECT_NE(
        page.find(
            "<TR><TD BGCOLOR=white>&lt;script&gt;alert(&quot;name&quot;)&lt;/script&gt;</TD><TD BGCOLOR="
            "orange onmouseover=\"showTip2('"),
        std::string::npos)
        << page;
    EXPECT_NE(
        page.find(
            ">1.2&#39;&gt;&lt;b&gt;</TD><TD BGCOLOR=white>0.0.0.0</TD><TD BGCOLOR=white>02-5A-3C-00-12-AB"
            "</TD></TR>\n"),
        std::string::npos)
        << page;
    EXPECT_NE(page.find("<TR><TD BGCOLOR=white>Finish</TD><TD BGCOLOR=white>2.0</TD>"), std::string::npos)
        << page;
    // In the list's order, closed by the table's end.
    EXPECT_LT(page.find("02-5A-3C-00-12-AB"), page.find("02-5A-3C-00-34-CD"));
    EXPECT_EQ(page.substr(page.size() - 9), "</TABLE>\n");
}

}  // namespace decoder_web_pages_test
