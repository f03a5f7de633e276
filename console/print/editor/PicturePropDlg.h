// CPicturePropDlg: the modal property dialog of a picture object. Its two buttons act on the
// object at once: "Load Picture" runs the object's own load (file chooser, reading, errors) and
// "Set To Original Size" gives the object the picture's natural size on screen, kept inside the
// band it lies in (or the nearer one). OK and Cancel only close it.
//
// Natural size: the picture's size in hundredths of a millimetre (from its resolution; 96 dots
// an inch when it names none) in pixels of the editor window, pixels = hundredths × dots an inch /
// 2540 rounded to the nearest. The size stored is never below the objects' 14-unit minimum.
//
// Ownership: the client, the window and the picture object are lent and outlive the dialog.
// Threads: the user-interface thread.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QSize>

#include "controls/QRVDialog.h"

class CMainWnd;
class CPicture;
class CQRVButton;
class CQRVGroupCtrl;
class CRMComm;
class QImage;

class CPicturePropDlg : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 803;

    explicit CPicturePropDlg(QWidget* parent = nullptr);
    ~CPicturePropDlg() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CMainWnd* window, CPicture* picture);
    BOOL OnInitDialog() override;
    void OnButtonLoad();
    void OnButtonOriginalSize();
    void OnOK();
    void OnCancel();

    // A picture's size in hundredths of a millimetre.
    static QSize HimetricSize(const QImage& image);
    // Hundredths of a millimetre in pixels at the resolutions, rounded to the nearest.
    static QSize HimetricToPixels(const QSize& himetric, int dpiX, int dpiY);
    // The box of an object at `box` given the natural size: as wide and high as the picture but
    // not past the right and bottom edges of its band (the header band when its top lies nearer
    // the header band's bottom than the footer band's top), and not below 14 units.
    static QSize OriginalSize(const QRect& box, const QSize& natural, const QRect& header,
                              const QRect& footer);

    CQRVButton* OriginalSizeButton() const { return m_originalSize; }
    CQRVButton* LoadButton() const { return m_load; }

private:
    CQRVButton* m_originalSize;
    CQRVButton* m_load;
    CQRVButton* m_cancel;
    CQRVButton* m_ok;
    CQRVGroupCtrl* m_group;
    CRMComm* m_client = nullptr;
    CPicture* m_picture = nullptr;
    CMainWnd* m_window = nullptr;
};
