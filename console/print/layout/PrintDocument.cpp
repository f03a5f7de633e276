/*
 * Requests a file through the lent file services and handles the answer later in a callback.
 * ReadFile and WriteFileToServer store the request's id and raise m_waiting; OnFileRead and
 * OnFileWrite act only on an answer that matches both, so a stray or repeated one is ignored.
 * Initialize must come first, because both requests throw without services. An accepted answer may
 * end the object's life: the read hands it to the owner, the write deletes it.
 */
#include "console/print/layout/PrintDocument.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <cstring>

#include "client/FileServices.h"
#include "console/print/layout/PrintPrompter.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

class CMessageBoxPrompter : public CPrintPrompter {
public:
    void Tell(const std::string& text) override {
        QMessageBox::information(QApplication::activeWindow(), QString(), ToQString(text));
    }
    bool Ask(const std::string& text) override {
        return QMessageBox::question(QApplication::activeWindow(), QString(), ToQString(text),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
};

}  // namespace

// The function-local static is built on first use and lives until the process ends, so callers may
// keep the reference.
CPrintPrompter& CPrintPrompter::MessageBoxes() {
    static CMessageBoxPrompter prompter;
    return prompter;
}

void CPrintDocumentOwner::OnPrintDocumentReceived(CPrintDocument* document) {
    delete document;
}

void CPrintDocumentOwner::OnPrintDocumentFailed(CPrintDocument* document) {
    delete document;
}

CPrintDocument::CPrintDocument() = default;

// The requests carry this object as their callback, so they are cancelled before its memory goes.
// Without services no request can have been made, and there is nothing to cancel.
CPrintDocument::~CPrintDocument() {
    QRVRunOutermost(
        "CPrintDocument::~CPrintDocument()",
        [this] {
            if (m_services != nullptr)
                m_services->FileCancelRequests(this);
        },
        ReportTo("A template transfer"));
}

void CPrintDocument::Initialize(CFileServices* services, CPrintDocumentOwner* owner,
                                CPrintPrompter* prompter) {
    QRV_TRY {
        m_services = services;
        m_owner = owner;
        m_prompter = prompter;
        if (m_services != nullptr)
            m_services->DirectoryMake(kDocumentsFolder);
    }
    QRV_CATCH("CPrintDocument::Initialize()")
}

void CPrintDocument::ReadFile(const std::string& name) {
    QRV_TRY {
        m_name = name;
        if (m_services == nullptr)
            ThrowQRVException("No file service");
        m_waiting = true;
        m_readRequest = m_services->FileRead(name, this);
    }
    QRV_CATCH("CPrintDocument::ReadFile()")
}

// Sends a copy of the block's bytes, from its start for GetDataLength bytes, whatever the current
// position is.
void CPrintDocument::WriteFileToServer(const std::string& name) {
    QRV_TRY {
        if (m_services == nullptr)
            ThrowQRVException("No file service");
        std::vector<BYTE> data(m_block.GetData(), m_block.GetData() + m_block.GetDataLength());
        m_waiting = true;
        m_writeRequest = m_services->FileWrite(name, this, data);
    }
    QRV_CATCH("CPrintDocument::WriteFileToServer()")
}

void CPrintDocument::Tell(const std::string& text) {
    (m_prompter != nullptr ? *m_prompter : CPrintPrompter::MessageBoxes()).Tell(text);
}

// m_waiting is cleared before the owner is called. Both owner calls come last on their paths
// because the owner may delete this transfer; no member may be touched after them. Missing data
// with a good answer counts as an empty file: the block gets size 0 and the owner still receives
// it.
void CPrintDocument::OnFileRead(DWORD requestId, std::vector<BYTE>* data, int ok, const std::string& text) {
    QRV_TRY {
        if (requestId != m_readRequest || !m_waiting)
            return;
        m_waiting = false;
        if (ok == 0) {
            Tell(text);
            if (m_owner != nullptr)
                m_owner->OnPrintDocumentFailed(this);
            return;
        }
        DWORD size = data != nullptr ? static_cast<DWORD>(data->size()) : 0;
        m_block.SetSize(size);
        if (size != 0)
            std::memcpy(m_block.GetData(), data->data(), size);
        m_block.SetPosition(0);
        if (m_owner != nullptr)
            m_owner->OnPrintDocumentReceived(this);
    }
    QRV_CATCH("CPrintDocument::OnFileRead()")
}

// Deletes the transfer after a failed write as well as a good one, so nothing may use a member
// after the delete.
void CPrintDocument::OnFileWrite(DWORD requestId, int ok, const std::string& text) {
    QRV_TRY {
        if (requestId != m_writeRequest || !m_waiting)
            return;
        m_waiting = false;
        if (ok == 0)
            Tell(text);
        delete this;
    }
    QRV_CATCH("CPrintDocument::OnFileWrite()")
}
