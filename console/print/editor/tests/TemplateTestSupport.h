// What the template document's tests share: the fixtures written by MakeTemplateFixtures.py, a
// file service that answers when the test says so, a printer, and a prompter that records what
// the operator was told.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/FileServices.h"
#include "console/print/editor/MainWnd.h"
#include "console/print/layout/Paper.h"
#include "console/print/layout/PrintDocument.h"
#include "console/print/layout/PrintPrompter.h"
#include "console/print/layout/Workspace.h"
#include "controls/tests/QtTestSupport.h"

namespace templatetest {

using Bytes = std::vector<BYTE>;

inline Bytes Fixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(PRINT_FIXTURES) / name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a program (pdfinfo, pdftotext) writes to its standard output.
inline std::string Output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    return process.readAllStandardOutput().toStdString();
}

inline Bytes BlockBytes(const CPrintDatablock& block) {
    return Bytes(block.GetData(), block.GetData() + block.GetDataLength());
}

// A transfer holding `bytes` as if the server had sent them under `name`.
inline std::unique_ptr<CPrintDocument> Arrived(const std::string& name, const Bytes& bytes) {
    auto document = std::make_unique<CPrintDocument>();
    document->SetName(name);
    document->GetBlock().SetSize(static_cast<DWORD>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(document->GetBlock().GetData(), bytes.data(), bytes.size());
    document->GetBlock().SetPosition(0);
    return document;
}

// Requests are kept until the test answers them, as a server answers later.
class CFakeFileServices : public CFileServices {
public:
    struct SRequest {
        std::string path;
        CFileServerCallback* receiver = nullptr;
        Bytes data;
        bool write = false;
    };

    DWORD FileGetDirectory(const std::string& /*path*/, CFileServerCallback* /*receiver*/) override {
        return 0;
    }
    DWORD FileRead(const std::string& path, CFileServerCallback* receiver) override {
        requests[++m_next] = {path, receiver, {}, false};
        return m_next;
    }
    DWORD FileWrite(const std::string& path, CFileServerCallback* receiver, const Bytes& data) override {
        requests[++m_next] = {path, receiver, data, true};
        return m_next;
    }
    void FileRemove(const std::string& /*path*/) override {}
    void DirectoryMake(const std::string& path) override { folders.push_back(path); }
    void FileCancelRequests(CFileServerCallback* receiver) override {
        std::erase_if(requests, [&](const auto& entry) { return entry.second.receiver == receiver; });
    }

    // The id of the open request for `path`; 0 when none.
    DWORD Find(const std::string& path, bool write = false) const {
        for (const auto& [id, request] : requests) {
            if (request.path == path && request.write == write)
                return id;
        }
        return 0;
    }
    void AnswerRead(DWORD id, const Bytes& data, bool ok = true) {
        SRequest request = requests.at(id);
        requests.erase(id);
        Bytes copy = data;
        request.receiver->OnFileRead(id, &copy, ok ? 1 : 0,
                                     ok ? request.path : "Cannot find file:\r\n" + request.path);
    }
    void AnswerWrite(DWORD id, bool ok = true) {
        SRequest request = requests.at(id);
        requests.erase(id);
        written[request.path] = request.data;
        request.receiver->OnFileWrite(id, ok ? 1 : 0,
                                      ok ? request.path : "Unable to open file:\r\n" + request.path);
    }
    // Answers every open write.
    void AnswerWrites() {
        while (DWORD id = FirstWrite())
            AnswerWrite(id);
    }

    std::map<DWORD, SRequest> requests;
    std::map<std::string, Bytes> written;
    std::vector<std::string> folders;

private:
    DWORD FirstWrite() const {
        for (const auto& [id, request] : requests) {
            if (request.write)
                return id;
        }
        return 0;
    }
    DWORD m_next = 0;
};

class CRecordingPrompter : public CPrintPrompter {
public:
    void Tell(const std::string& text) override { told.push_back(text); }
    bool Ask(const std::string& text) override {
        asked.push_back(text);
        return answer;
    }
    std::vector<std::string> told;
    std::vector<std::string> asked;
    bool answer = false;
};

// A default printer with A4 portrait settings and no unprintable margins, so that orientation
// changes reach the paper; or, with `present` false, no printer at all, as on most Linux machines.
class CTestPrinters : public CPrinterAccess {
public:
    bool GetDefaultPrinter(SPrinterSettings& settings, SPrinterMetrics& metrics) override {
        if (!present)
            return false;
        settings = SPrinterSettings{"Test printer", CPaper::kA4, CPaper::kPortrait, 1, ""};
        metrics = SPrinterMetrics{0, 0, 2480, 3508, 2480, 3508};
        return true;
    }
    std::optional<SPrinterSettings> RunPrintDialog(const SPrinterSettings* /*start*/,
                                                   QWidget* /*parent*/) override {
        return std::nullopt;
    }
    bool present = true;
};

// The server's "Documents\A4" under the program folder `home`: the main template "Main.pmt" (the
// version 20 fixture) naming its header "Head.pmt" and footer "Foot.pmt", and what is stored there.
inline void PutOnServer(const std::filesystem::path& home, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(home / "Documents" / "A4");
    std::ofstream out(home / "Documents" / "A4" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline void PutServerTemplates(const std::filesystem::path& home) {
    for (const char* name : {"Head.pmt", "Foot.pmt"})
        PutOnServer(home, name, Fixture(name));
    PutOnServer(home, "Main.pmt", Fixture("v20.pmt"));
}
inline Bytes StoredOnServer(const std::filesystem::path& home, const std::string& name) {
    std::ifstream in(home / "Documents" / "A4" / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Receives a template asked for by name and reads it into the document as the preview does:
// an empty document first, then the template as the main one.
struct CDocumentReader : public CPrintDocumentOwner {
    explicit CDocumentReader(CWorkspace& document) : m_document(document) {}
    void OnPrintDocumentReceived(CPrintDocument* transfer) override {
        std::unique_ptr<CPrintDocument> owned(transfer);
        m_document.NewDocument();
        loaded = m_document.LoadDocument(transfer, 1);
        arrived = true;
    }
    CWorkspace& m_document;
    bool arrived = false;
    bool loaded = false;
};

// A template window with its document on the fake services, the recording prompter and the test
// printer.
struct STemplateWindow {
    STemplateWindow() : window((controlstest::TestApplication(), nullptr), nullptr, nullptr, &printers) {
        window.resize(900, 700);
        Document().SetFileServices(&files);
        Document().SetPrompter(&prompter);
    }
    CWorkspace& Document() { return *window.GetWorkspace(); }
    // Reads `bytes` as the template `name` (main 1) or a header or footer template (main 0).
    bool Load(const std::string& name, const Bytes& bytes, int main = 1) {
        std::unique_ptr<CPrintDocument> document = Arrived(name, bytes);
        return Document().LoadDocument(document.get(), main);
    }

    CTestPrinters printers;
    CFakeFileServices files;
    CRecordingPrompter prompter;
    CMainWnd window;
};

}  // namespace templatetest
