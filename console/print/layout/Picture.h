// CPicture: the layout object of type code 2, one picture (a logo, a sponsor banner, a track
// drawing) of kind bmp, gif, jpg or ico. The file's bytes travel inside the template; they are
// decoded into a QImage and drawn stretched to the object's box, fitted into it with their
// proportions kept, or at their natural size on screen. A picture named "Pheader.jpg" is the black
// header of report templates and is drawn only when the print request asks for the black header.
// An object without a picture, or with bytes that do not decode, shows a hint on screen.
//
// When a template is read, the picture's bytes are also put on the server as
// "pictures\<file name>" unless the server's copy is already the same.
//
// Safe forms: the file name is only ever a plain base name (anything before the last separator
// dropped; ".", "..", a drive or control characters leave no name), so it never names a path on
// the server; files and stored byte counts above kPictureBytesMax are refused; pictures larger
// than kPictureSideMax a side are not decoded.
//
// Record, after the common object record: file name (string), natural-size, keep-proportions and
// spare flags (ints), byte count (UINT), the bytes.
//
// Ownership and threads as CDrawObject; the file services are the window's and outlive the
// object, which cancels its requests when it goes.
#pragma once

#include <QtGui/QImage>

#include <functional>
#include <string>
#include <vector>

#include "console/print/layout/DrawObject.h"
#include "kernel/FileServerCallback.h"

class CFileServices;

class CPicture : public CDrawObject, public CFileServerCallback {
public:
    static constexpr int kLoadControl = 10017;
    static constexpr DWORD kPictureBytesMax = 16 * 1024 * 1024;
    static constexpr int kPictureSideMax = 8192;
    static constexpr const char* kBlackHeaderName = "Pheader.jpg";
    static constexpr const char* kServerFolder = "pictures\\";
    static constexpr const char* kServerFolderName = "pictures";

    // Asks the operator for a picture file starting at the given path; false when cancelled.
    using FileChooser = std::function<bool(const std::string& start, std::string& chosen)>;

    // The rectangle (edges) a picture of `picture` pixels takes in `box`: the box itself, or with
    // kept proportions the largest centred part of it with the picture's ratio.
    static QRect TargetRect(const QRect& box, const QSize& picture, bool keepProportions);
    // The plain base name of a chosen or stored name; empty when none is left.
    static std::string PlainName(const std::string& name);
    // The bytes decoded within the size cap; a null image when they do not decode.
    static QImage Decode(const std::vector<BYTE>& bytes);

    CPicture(CRMComm* context, CDrawObjectServices* window, int type, int section);
    ~CPicture() override;

    BOOL Serialize(CPrintDatablock& block, DWORD version, BOOL save) override;
    void Draw(QPainter* dc, BOOL leftButton, int pageNumber) override;
    void Resize(const QPoint& point, QPainter* dc, DWORD handle) override;
    // 10017 asks for a file and loads it; 10008 deletes the object.
    void OnControlAction(int id) override;
    void MakeControls() override;
    void DeleteThis() override;
    std::unique_ptr<CDrawObject> Copy() override;
    QPoint CalcControlPos(int id) override;

    void OnFileRead(DWORD requestId, std::vector<BYTE>* data, int ok, const std::string& text) override;

    // Reads a picture file whole and decodes it; 0 when it cannot be read or is too large
    // (nothing changes then), 1 otherwise, also when it does not decode.
    BOOL LoadBMP(const std::string& path);
    // Decodes bytes of a stored template and puts them on the server unless its copy is the same.
    void LoadPicture(const std::vector<BYTE>& bytes);
    // Everything of `other` including its bytes (a template's picture need not exist locally).
    void Assign(const CPicture& other);

    // The folder of picture files (the program folder with a trailing separator).
    void SetPictureFolder(const std::string& folder) { m_path = folder; }
    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    const std::string& GetPath() const { return m_path; }
    const std::string& GetFileName() const { return m_fileName; }
    void SetFileName(const std::string& name) { m_fileName = PlainName(name); }
    const std::vector<BYTE>& GetBytes() const { return m_bytes; }
    const QImage& GetImage() const { return m_image; }
    bool HasPicture() const { return !m_image.isNull(); }
    int GetNaturalSize() const { return m_naturalSize; }
    void SetNaturalSize(int on) { m_naturalSize = on; }
    int GetKeepProportions() const { return m_keepProportions; }
    void SetKeepProportions(int on) { m_keepProportions = on; }

private:
    void DrawHint(QPainter& dc);
    bool ChooseFile(const std::string& start, std::string& chosen);
    CFileServices* Files() const;

    std::string m_path;
    std::string m_fileName;
    QImage m_image;
    int m_naturalSize = 0;
    int m_keepProportions = 0;
    int m_spare = 1;
    std::vector<BYTE> m_bytes;
    FileChooser m_chooser;
    // The server read that decides whether the bytes are written (0 when none is open) and the
    // file services it went to, which outlive the object even while its window is going.
    DWORD m_serverCheck = 0;
    CFileServices* m_checkFiles = nullptr;
};
