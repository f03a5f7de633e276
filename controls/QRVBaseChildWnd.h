// CQRVBaseChildWnd: the frame in which a module of the console shows itself inside the main
// frame's MDI area. It fixes the frame's look (a caption with the system menu and the close box;
// no sizing border, no minimise or maximise box), keeps the frame's placement in the program's
// profile under a section named by the module, puts the saved placement back whenever the frame
// is activated through ActivateFrame, and turns the close box into a request to the owning
// module: closing asks the module to be stopped, and the frame goes when the module is taken down.
// Activating a frame never touches the main frame's menu bar (Qt's MDI frames never swap it).
//
// Placement: ten integer keys of the section, written and read in this order: "Flags" (-1 when
// read without a saved placement), "ShowCmd" (1 normal, 2 minimised, 3 maximised),
// "MinPosition_x", "MinPosition_y", "MaxPosition_x", "MaxPosition_y" (-1 each: Qt places
// minimised and maximised frames itself), "NormalPosition_top", "NormalPosition_bottom",
// "NormalPosition_left", "NormalPosition_right" (the restored frame in the MDI area's
// coordinates, right and bottom exclusive). The section is "Undefined" until a derived frame sets
// its own (the console module's frame: "Modules\Tarvex"). Without a program profile nothing is
// read or written.
//
// Life: the owning module constructs the frame, sets the module and the section, calls Create
// with the main frame's MDI area and shows it through ActivateFrame; it calls SaveSettings before
// it deletes the frame.
//
// Ownership: the module is not owned and must outlive the frame; the MDI area owns the frame
// once it is created (the module deletes it). Threads: the user-interface thread only.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtWidgets/QMdiSubWindow>

#include <string>

#include "platform/Types.h"

class CBaseModule;
class QMdiArea;

class CQRVBaseChildWnd : public QMdiSubWindow {
    Q_OBJECT

public:
    // Show states of a placement.
    static constexpr int kShowHide = 0;
    static constexpr int kShowNormal = 1;
    static constexpr int kShowMinimized = 2;
    static constexpr int kShowMaximized = 3;
    static constexpr const char* kUndefinedSection = "Undefined";
    static constexpr const char* kUnknownModule = "Unknown module";

    // A window placement: flags, show state, minimised and maximised positions, and the restored
    // rectangle by its edges (right and bottom exclusive).
    struct WindowPlacement {
        int flags = 0;
        int showCmd = kShowNormal;
        QPoint minPosition{-1, -1};
        QPoint maxPosition{-1, -1};
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    };

    CQRVBaseChildWnd();
    ~CQRVBaseChildWnd() override;

    void SetModule(CBaseModule* module) { m_module = module; }
    CBaseModule* GetModule() const { return m_module; }
    void SetSettingsSection(const std::string& section) { m_section = section; }
    const std::string& GetSettingsSection() const { return m_section; }

    // Gives the frame its look (caption, system menu, close box; nothing to size it with) and the
    // caption "Unknown module", whatever was set before. 1.
    virtual BOOL PreCreateWindow();
    // Prepares the frame (PreCreateWindow) with the program's icon and adds it to `area`,
    // hidden. 0 without an area.
    virtual BOOL Create(QMdiArea* area);
    bool IsCreated() const { return m_created; }
    // Puts the saved placement back (LoadSettings) and shows and activates the frame in the
    // placement's show state; `showCommand` gives way to it.
    virtual void ActivateFrame(int showCommand = kShowNormal);
    // Applies the saved placement: -1 (and nothing changes) when none is saved, else 1.
    virtual int LoadSettings();
    // Writes the current placement; nothing before Create.
    virtual void SaveSettings();

    WindowPlacement GetWindowPlacement() const;
    BOOL SetWindowPlacement(const WindowPlacement& placement);

protected:
    // Does not close: asks the module to be stopped.
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RememberNormalGeometry();
    // Shows the frame in a placement's show state (hides it for kShowHide).
    void ShowState(int showCmd);

    std::string m_section = kUndefinedSection;
    CBaseModule* m_module = nullptr;
    bool m_created = false;
    // The frame's geometry while it last was neither minimised nor maximised.
    QRect m_normal;
};
