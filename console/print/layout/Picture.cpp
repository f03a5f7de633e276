#include "console/print/layout/Picture.h"

#include <QtCore/QBuffer>
#include <QtCore/QFileInfo>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "client/FileServices.h"
#include "common/ProgramContext.h"
#include "console/print/layout/PrintDatablock.h"
#include "controls/QRVBufferDC.h"
#include "controls/QRVEdges.h"
#include "controls/QRVFileDialogEx.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

constexpr const char* kChooserFilter =
    "Pictures (*.bmp;*.gif;*.jpg;*.ico)|*.bmp;*.gif;*.jpg;*.ico;|Bitmaps (*.bmp)|*.bmp|GIF Files "
    "(*.gif)|*.gif|"
    "JPEG Files (*.jpg)|*.jpg|Icons (*.ico)|*.ico||";
constexpr int kHintFontHeight = -13;

}  // namespace

QRect CPicture::TargetRect(const QRect& box, const QSize& picture, bool keepProportions) {
    const int w = box.width();
    const int h = box.height();
    int dw = w;
    int dh = h;
    int ox = 0;
    int oy = 0;
    const int pw = picture.width();
    const int ph = picture.height();
    if (keepProportions && pw > 0 && ph > 0) {
        if (static_cast<double>(w) / pw > static_cast<double>(h) / ph) {
            dw = static_cast<int>(static_cast<double>(pw) * h / ph);
            ox = w / 2 - dw / 2;
        } else {
            dh = static_cast<int>(static_cast<double>(ph) * w / pw);
            oy = h / 2 - dh / 2;
        }
    }
    return QRect(box.left() + ox, box.top() + oy, dw, dh);
}

std::string CPicture::PlainName(const std::string& name) {
    std::size_t cut = name.find_last_of("/\\");
    std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
    if (base.empty() || base == "." || base.find("..") != std::string::npos || base.size() > 255)
        return {};
    for (unsigned char c : base) {
        if (c < 0x20 || c == 0x7F || c == ':')
            return {};
    }
    return base;
}

QImage CPicture::Decode(const std::vector<BYTE>& bytes) {
    if (bytes.empty() || bytes.size() > kPictureBytesMax)
        return QImage();
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header's size decides before anything is allocated for the pixels.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kPictureSideMax || size.height() > kPictureSideMax))
        return QImage();
    QImage image;
    if (!reader.read(&image))
        return QImage();
    if (image.width() > kPictureSideMax || image.height() > kPictureSideMax)
        return QImage();
    return image;
}

CPicture::CPicture(CRMComm* context, CDrawObjectServices* window, int type, int section)
    : CDrawObject(context, window, type, section) {}

CPicture::~CPicture() {
    if (m_serverCheck != 0 && m_checkFiles != nullptr)
        m_checkFiles->FileCancelRequests(this);
}

CFileServices* CPicture::Files() const {
    return GetWindow() != nullptr ? GetWindow()->GetFileServices() : nullptr;
}

// ---- the record ----

BOOL CPicture::Serialize(CPrintDatablock& block, DWORD version, BOOL save) {
    QRV_TRY {
        CDrawObject::Serialize(block, version, save);
        if (save) {
            block << m_fileName << m_naturalSize << m_keepProportions << m_spare
                  << static_cast<DWORD>(m_bytes.size());
            if (!m_bytes.empty())
                block.WriteBuffer(static_cast<DWORD>(m_bytes.size()), m_bytes.data());
            return 1;
        }
        std::string name;
        block >> name >> m_naturalSize >> m_keepProportions >> m_spare;
        m_fileName = PlainName(name);
        m_path += "Pictures/" + m_fileName;
        DWORD count = 0;
        block >> count;
        if (count > kPictureBytesMax)
            ThrowQRVException("Picture too large");
        block.CheckCount(count, 1);
        std::vector<BYTE> bytes = count != 0 ? block.ReadBuffer(count) : std::vector<BYTE>();
        LoadPicture(bytes);
        return 1;
    }
    QRV_CATCH("CPicture::Serialize()")
}

void CPicture::LoadPicture(const std::vector<BYTE>& bytes) {
    QRV_TRY {
        m_bytes = bytes;
        m_image = Decode(m_bytes);
        CFileServices* files = Files();
        if (files == nullptr || m_fileName.empty() || m_bytes.empty())
            return;
        // The server's copy is read first: an identical one is not written again.
        if (m_serverCheck != 0 && m_checkFiles != nullptr)
            m_checkFiles->FileCancelRequests(this);
        m_checkFiles = files;
        m_serverCheck = files->FileRead(kServerFolder + m_fileName, this);
    }
    QRV_CATCH("CPicture::LoadPicture()")
}

void CPicture::OnFileRead(DWORD requestId, std::vector<BYTE>* data, int ok, const std::string& /*text*/) {
    QRVRunOutermost(
        "CPicture::OnFileRead()",
        [&] {
            if (requestId != m_serverCheck)
                return;
            m_serverCheck = 0;
            if (ok && data != nullptr && *data == m_bytes)
                return;
            if (m_checkFiles != nullptr) {
                // A fresh program folder has no pictures folder yet, and the server makes no
                // folder for a file: it is made first (a folder that is there stays as it is).
                m_checkFiles->DirectoryMake(kServerFolderName);
                m_checkFiles->FileWrite(kServerFolder + m_fileName, nullptr, m_bytes);
            }
        },
        ReportTo("The picture"));
}

BOOL CPicture::LoadBMP(const std::string& path) {
    QRV_TRY {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (error || size > kPictureBytesMax)
            return 0;
        std::ifstream in(path, std::ios::binary);
        if (!in.good())
            return 0;
        std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        m_bytes = std::move(bytes);
        m_image = Decode(m_bytes);
        return 1;
    }
    QRV_CATCH("CPicture::LoadBMP()")
}

// ---- drawing ----

void CPicture::DrawHint(QPainter& dc) {
    const QString text = ToQString(CProgramContext::Translate("lgHeader_No_Picture_Selected"));
    QFont font =
        ToQFont(SLogFont::Arial(kHintFontHeight, SLogFont::kWeightNormal, false, SLogFont::kDraftQuality));
    dc.setFont(font);
    dc.setBackgroundMode(Qt::TransparentMode);
    auto write = [&](int left, int top, Qt::GlobalColor colour) {
        dc.setPen(colour);
        dc.drawText(QRect(left, top, m_width, -kHintFontHeight * 2),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    };
    write(m_left + m_width / 2 - 56, m_top + m_height / 2 - 9, Qt::black);
    write(m_left + m_width / 2 - 57, m_top + m_height / 2 - 8, Qt::white);
}

void CPicture::Draw(QPainter* dc, BOOL leftButton, int pageNumber) {
    QRV_TRY {
        if (dc == nullptr)
            return;
        if (m_fileName == kBlackHeaderName &&
            (GetWindow() == nullptr || GetWindow()->GetUseBlackHeader() == 0))
            return;
        const bool printing = CQRVBufferDC::IsPrinting(*dc);
        dc->save();
        if (m_image.isNull()) {
            // No picture, or bytes that do not decode: the hint, on screen only.
            if (m_width > 120 && m_height > 20 && !printing)
                DrawHint(*dc);
        } else if (m_naturalSize && !printing) {
            dc->drawImage(QRect(m_left, m_top, m_image.width(), m_image.height()), m_image);
            m_width = m_image.width();
            m_height = m_image.height();
            UpdateRect();
        } else {
            QRect target = TargetRect(GetBox(), m_image.size(), m_keepProportions != 0);
            if (printing && GetWindow() != nullptr)
                target = GetWindow()->ConvertRect(target);
            dc->drawImage(target, m_image);
        }
        dc->restore();
        CDrawObject::Draw(dc, leftButton, pageNumber);
    }
    QRV_CATCH("CPicture::Draw()")
}

// ---- editing ----

void CPicture::Resize(const QPoint& point, QPainter* dc, DWORD handle) {
    QRV_TRY {
        if (m_naturalSize)
            return;
        CDrawObject::Resize(point, dc, handle);
    }
    QRV_CATCH("CPicture::Resize(CPoint& aPoint, CDC *pDC)")
}

bool CPicture::ChooseFile(const std::string& start, std::string& chosen) {
    if (m_chooser)
        return m_chooser(start, chosen);
    CQRVFileDialogEx dialog(true, QString(), QString::fromStdString(start),
                            CQRVFileDialogEx::kHideReadOnly | CQRVFileDialogEx::kOverwritePrompt,
                            QString::fromLatin1(kChooserFilter),
                            GetWindow() != nullptr ? GetWindow()->GetControlParent() : nullptr);
    if (dialog.DoModal() != CQRVFileDialogEx::kOk)
        return false;
    chosen = dialog.GetPathName().toStdString();
    return !chosen.empty();
}

void CPicture::OnControlAction(int id) {
    QRV_TRY {
        if (id == kDeleteControl) {
            DisableControls();
            DeleteThis();
            return;
        }
        if (id != kLoadControl)
            return;
        DisableControls();
        const std::string start =
            !m_path.empty()
                ? m_path
                : (std::filesystem::path(CProgramContext::GetProgramFolder()) / "Pictures").string();
        std::string chosen;
        if (ChooseFile(start, chosen)) {
            m_path = chosen;
            m_fileName = PlainName(chosen);
            if (m_fileName.empty() || !LoadBMP(m_path)) {
                m_path.clear();
                m_fileName.clear();
            }
            InvalidateObject();
        }
        EnableControls();
    }
    QRV_CATCH("CPicture::OnControlAction()")
}

void CPicture::MakeControls() {
    QRV_TRY {
        AddButton(kDeletePicture, kDeletePushedPicture, kDeleteControl,
                  CProgramContext::Translate("lgHint_Delete"));
    }
    QRV_CATCH("CPicture::MakeControls()")
}

QPoint CPicture::CalcControlPos(int id) {
    QRV_TRY {
        if (id != kDeleteControl)
            return QPoint(0, 0);
        return QPoint(std::max(m_left + m_width - kControlSize, m_left + 1),
                      std::min(m_top, m_top + m_height - kControlSize));
    }
    QRV_CATCH("CPicture::CalcControlPos()")
}

void CPicture::DeleteThis() {
    QRV_TRY {
        if (GetWindow() != nullptr)
            GetWindow()->RemoveObject(this);
    }
    QRV_CATCH("CPicture::DeleteThis()")
}

void CPicture::Assign(const CPicture& other) {
    if (&other == this)
        return;
    AssignBase(other);
    m_path = other.m_path;
    m_fileName = other.m_fileName;
    m_naturalSize = other.m_naturalSize;
    m_keepProportions = other.m_keepProportions;
    m_spare = other.m_spare;
    m_bytes = other.m_bytes;
    m_image = other.m_image;
    UpdateRect();
}

std::unique_ptr<CDrawObject> CPicture::Copy() {
    QRV_TRY {
        auto copy = std::make_unique<CPicture>(GetContext(), GetWindow(), GetType(), kSectionDocument);
        copy->Assign(*this);
        copy->MakeControls();
        return copy;
    }
    QRV_CATCH("CPicture::Copy()")
}
