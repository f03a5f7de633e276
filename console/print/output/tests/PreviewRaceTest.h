// The printing tests' race on a real server with the console window's print preview: a
// preview over the race's client with the recording prompter and the test printer, a folder for
// the PDFs printed, and the wait for a print request to end.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <chrono>

#include "client/FileServices.h"
#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/PrintDocument.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "console/print/output/PrintFlow.h"
#include "console/print/output/PrintPreview.h"
#include "controls/QRVInterface.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace previewrace {

class PreviewRaceTest : public simrace::SimulatedRaceTest {
protected:
    void SetUp() override {
        SimulatedRaceTest::SetUp();
        controlstest::TestApplication();
        ASSERT_TRUE(m_pdfs.isValid());
        m_look.Initialize();
        m_preview.Initialize(&Results(), &m_look);
        m_preview.SetPrompter(&m_prompter);
        m_preview.SetPrinters(&m_printers);
    }

    // Pumps until the preview's flow has ended the request (or shows the preview).
    void Settle() {
        CPrintFlow& flow = m_preview.GetFlow();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto ended = [&] {
            return flow.GetState() == CPrintFlow::EState::kDone ||
                   flow.GetState() == CPrintFlow::EState::kFailed;
        };
        while (!ended() && std::chrono::steady_clock::now() < deadline) {
            m_console.Callback().PumpUntil([] { return true; });
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        ASSERT_TRUE(ended()) << "the print-out did not end";
    }

    // Pumps until the server has answered every file request the console made so far: it answers
    // them in order, so a read asked for now comes back last. A template written by then has been
    // stored, and its transfer has deleted itself.
    void AwaitFileAnswers() {
        struct SAnswered : CPrintDocumentOwner {
            bool answered = false;
            void OnPrintDocumentReceived(CPrintDocument* document) override {
                answered = true;
                delete document;
            }
            void OnPrintDocumentFailed(CPrintDocument* document) override {
                OnPrintDocumentReceived(document);
            }
        } probe;
        CRMCommFileServices files(Results());
        auto read = std::make_unique<CPrintDocument>();
        read->Initialize(&files, &probe, &m_prompter);
        read->ReadFile("Documents\\A4\\Footer.pmt");
        CPrintDocument* asked = read.release();
        const bool answered = m_console.Callback().PumpUntil([&] { return probe.answered; });
        if (!answered)
            delete asked;
        ASSERT_TRUE(answered) << "the server did not answer a read";
    }

    QTemporaryDir m_pdfs;
    CQRVInterface m_look;
    templatetest::CRecordingPrompter m_prompter;
    templatetest::CTestPrinters m_printers;
    CPrintPreview m_preview;
};

}  // namespace previewrace
