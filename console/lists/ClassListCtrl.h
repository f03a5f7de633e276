// The class list of the competitor database window: every class name the database's competitors
// carry, with the number of real competitors in it. A class the class dialog created without
// competitors lives as a placeholder competitor whose last name is "ClassCompetitor": it makes the
// class appear with the count 0. Hidden competitors neither count nor make a class appear;
// competitors without a class count under one entry ("lgLabel_Class_None"), which sorts first.
//
// Bursts of changes (a synchronisation applies many) fold into one rebuild 200 ms after the last
// one and one check of the choice 500 ms after it; a click or the context menu checks the choice
// after 100 ms. The owner is told the chosen class names only when the set changed. The choice is
// kept by name across rebuilds: a class that went away leaves it, the others stay chosen wherever
// they now stand (kept by position, a delete would move the choice onto another class).
//
// CClassList decides without a window; CClassListCtrl shows it, takes database competitors dropped
// on a class (they move into it), and adds, modifies and deletes classes. Timers run through an
// injected scheduler (CListTimers), so that tests drive time themselves.
//
// Ownership: the client, the look, the owner, the launcher, the timers and the prompter are lent
// and must outlive the list. Threads: the user-interface thread only.
#pragma once

#include <QtCore/QAbstractTableModel>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/QRVImageList.h"
#include "controls/QRVListCtrl.h"
#include "datamodel/Subjects.h"

class CDatabaseCompetitorListCtrl;
class CLauncher;
class CLauncherPrompter;
class CQRVInterface;
class CRMComm;
class Cevent;
class QTimer;
struct CTreeMenuEntry;

// One-shot timers by id: starting a running timer starts it again.
class CListTimers {
public:
    virtual ~CListTimers() = default;
    virtual void Start(unsigned id, int milliseconds, std::function<void()> fire) = 0;
    virtual void Kill(unsigned id) = 0;
};

// The window's timers.
class CQtListTimers : public CListTimers {
public:
    CQtListTimers();
    ~CQtListTimers() override;
    void Start(unsigned id, int milliseconds, std::function<void()> fire) override;
    void Kill(unsigned id) override;

private:
    std::map<unsigned, std::unique_ptr<QTimer>> m_timers;
};

struct CClassEntry {
    // Empty for competitors without a class.
    std::string name;
    int count = 0;

    bool operator==(const CClassEntry&) const = default;
};

class CClassList {
public:
    static constexpr const char* kPlaceholder = "ClassCompetitor";

    // The classes of the database's competitors in byte order of their names.
    static std::vector<CClassEntry> Count(Cevent& database);

    void SetEntries(std::vector<CClassEntry> entries) { m_entries = std::move(entries); }
    const std::vector<CClassEntry>& GetEntries() const { return m_entries; }
    // The position of a class; -1 when it is not there.
    int Find(const std::string& name) const;
    // Whether `names` differ from the picked classes (in number, or one not among them); when
    // they do they become the picked classes.
    bool TakeChoice(const std::vector<std::string>& names);
    const std::vector<std::string>& GetPicked() const { return m_picked; }
    void ClearPicked() { m_picked.clear(); }

private:
    std::vector<CClassEntry> m_entries;
    std::vector<std::string> m_picked;
};

// What the competitor database window gives the class list.
class CClassListOwner {
public:
    virtual ~CClassListOwner() = default;
    // The choice changed: the window filters its database list by these classes.
    virtual void OnClassesSelected(const std::vector<std::string>& names) = 0;
    // The window applies the class choice again after a search.
    virtual void ClearSearchMark() {}
    virtual CDatabaseCompetitorListCtrl* GetDatabaseList() = 0;
};

class CClassListCtrl : public CQRVListCtrl, public CCompetitorsObserver {
    Q_OBJECT

public:
    static constexpr unsigned kRebuildTimer = 0xCAFE0000u;
    static constexpr unsigned kChoiceTimer = 0xCAFEu;
    static constexpr int kRebuildDelay = 200;
    static constexpr int kChangeChoiceDelay = 500;
    static constexpr int kClickChoiceDelay = 100;
    static constexpr DWORD kDatabaseID = 0x80000000;
    // Menu and accelerator commands.
    static constexpr DWORD kAddClass = 33404;
    static constexpr DWORD kEditClass = 33405;
    static constexpr DWORD kDeleteClass = 33406;
    static constexpr DWORD kSelectAll = 33407;

    explicit CClassListCtrl(QWidget* parent = nullptr);
    ~CClassListCtrl() override;

    // Null timers or prompter: the window's own timers, message boxes.
    void Initialize(CRMComm* client, CQRVInterface* look, CClassListOwner* owner, CLauncher* launcher,
                    const CQRVImageList* classPictures, CListTimers* timers = nullptr);
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }

    void ConnectClasses();
    void DisconnectClasses();
    void SelectAllRows(bool select);
    void UpdateClasses();
    void UpdateSelectedCompetitors();
    // The selected class names in item order.
    std::vector<std::string> GetSelectedNames() const;
    const CClassList& GetClassList() const { return m_classes; }
    int GetRebuilds() const { return m_rebuilds; }

    std::vector<CTreeMenuEntry> GetContextMenu() const;
    void ShowContextMenu(QPoint screenPoint);
    void OnCommand(DWORD command);
    void OnAddClass();
    void OnEditClass();
    void OnDeleteClass();

    // CCompetitorsObserver
    void OnNotify(ENotifyKind kind, CCompetitorsSubject* subject) override;
    void OnSubjectRemoved(CCompetitorsSubject* subject) override;

    BOOL OnDragOver(QWidget* source, QPoint screenPoint) override;
    void OnDrop(QWidget* source) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    class CModel;
    CLauncherPrompter& Prompter() const;
    // The click's (or menu's) check of the choice.
    void StartChoiceCheck(int delay);

    CRMComm* m_client = nullptr;
    CQRVInterface* m_look = nullptr;
    CClassListOwner* m_owner = nullptr;
    CLauncher* m_launcher = nullptr;
    const CQRVImageList* m_classPictures = nullptr;
    CListTimers* m_timers = nullptr;
    std::unique_ptr<CQtListTimers> m_ownTimers;
    CLauncherPrompter* m_prompter = nullptr;
    Cevent* m_database = nullptr;
    CClassList m_classes;
    CModel* m_model = nullptr;
    CQRVImageList m_menuPictures;
    int m_rebuilds = 0;
};
