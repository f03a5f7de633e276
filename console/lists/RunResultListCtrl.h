// CRunResultListCtrl: the computed results of one run on the results page, from a view of its
// own ("lgView_Results" of the run, private, sorted on the position). In a race the rows are
// banded by laps with a black line on top of each lap group; rows outside the qualification are
// grey, competitors without a car registration red, and the first column carries the marker or
// the correction picture (CResultBands decides all of it). The operator edits, removes and
// corrects the selected competitors, sets their result state, chooses the columns, prints and
// exports from its context menu (ResultListRules decides the menu and the edits).
//
// Column setups are kept per run type, not per run: "RaceSetup" for races, "QualifySetup" for
// practice and qualifying, each saved when the list lets its run go.
//
// The owner (the results dialog) calls SetRMComm, Initialize, then ConnectRun and DisconnectRun
// as the operator chooses runs. The list reaches the console's launcher through the
// services bundle given to Initialize, or through SetLaunchers for an owner without one.
//
// Ownership: the client, the look, the services bundle, the launchers, the prompter and a picture list set by
// the owner are lent; the list owns its own pictures. Threads: the user-interface thread only.
#pragma once

#include <QtCore/QPoint>

#include <string>
#include <vector>

#include "console/lists/ResultListBase.h"
#include "console/lists/ResultListRules.h"
#include "controls/QRVImageList.h"

class CBaseCompetitor;
class CBaseRun;
class CLauncher;
class CLauncherPrompter;
class CQRVInterface;
struct SConsoleServices;

class CRunResultListCtrl : public CResultListBase {
    Q_OBJECT

public:
    static constexpr const char* kViewName = "lgView_Results";
    static constexpr const char* kRaceSetup = "RaceSetup";
    static constexpr const char* kQualifySetup = "QualifySetup";
    // The columns a setup starts with before the operator saved one.
    static const std::vector<std::string>& DefaultColumns(bool race);

    explicit CRunResultListCtrl(QWidget* parent = nullptr);
    ~CRunResultListCtrl() override;

    // `services`: the owner's bundle, lent, read for the launchers when they are used (null: none).
    void Initialize(CQRVInterface* look, const SConsoleServices* services);
    // The launchers when the owner has no services bundle (they win over the bundle's).
    void SetLaunchers(CLauncher* launcher);

    // Nothing changes for a run the mirror does not hold.
    void ConnectRun(DWORD runId);
    // Saves the setup of the run's type, empties the list and forgets the run.
    void DisconnectRun();
    // The connected run; null while none is, or when the mirror no longer holds it.
    CBaseRun* GetRun() const;
    DWORD GetRunID() const { return m_runId; }
    bool IsNotRace() const { return m_notRace; }

    // ---- the operator's commands ----
    // Print and export, also for the owner's own print and export commands.
    void OnPrint();
    void OnExport();
    // The context menu of the present selection; empty while no run is connected.
    std::vector<CResultMenuEntry> GetContextMenu() const override;
    bool OnCommand(DWORD command) override;
    // The competitor ids of the selected rows, top to bottom.
    std::vector<DWORD> GetSelectedIDs() const;

    // ---- the hooks of the result list ----
    void GetCellColor(int rowIndex, int column, const CRMViewRow* row, COLORREF& background,
                      COLORREF& text) override;
    int GetImageData(int rowIndex, int column, const CRMViewRow* row) override;
    // Whether the cell at that list position shows the correction picture.
    bool HasCorrectionPicture(int rowIndex, int column) const;
    const CQRVImageList& GetImages() const { return *m_shownImages; }
    // The owner's picture list (the markers and the correction mark) in place of the list's own.
    void SetResultImages(const CQRVImageList* images);

    // ---- for the tests ----
    const std::vector<COLORREF>& GetBandColours() const { return m_bands; }
    int GetLapsColumn() const { return m_lapsColumn; }

protected:
    void OnListStructure(const std::string& pendingLayout) override;
    void OnListCount(int before, int after) override;
    bool DrawsLapSeparators() const override { return true; }
    const CBaseRun* SeparatorRun() const override { return GetRun(); }
    int SeparatorLapsColumn() const override { return m_lapsColumn; }
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void UpdateResultColors();
    CBaseCompetitor* CompetitorOf(DWORD id) const;
    CLauncher* Launcher() const;
    std::string SetupName() const;

    void OnEditCompetitors();
    void OnRemoveCompetitors();
    void OnCorrections();
    void OnChooseColumns();

    CQRVInterface* m_look = nullptr;
    const SConsoleServices* m_services = nullptr;
    CLauncher* m_launcher = nullptr;
    DWORD m_runId = QRV_NO_ID;
    bool m_notRace = false;
    std::vector<COLORREF> m_bands;
    int m_penaltiesColumn = -1;
    int m_markerColumn = -1;
    int m_lapsColumn = -1;
    int m_totalTimeColumn = -1;
    int m_bestTimeColumn = -1;
    int m_pointsColumn = -1;
    const CQRVImageList* m_shownImages = &m_images;
};
