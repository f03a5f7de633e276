// CPrintChampionshipDialog: prints the standings of chosen championships. A list of every
// championship of the list with a tick each (the manager's championship ticked when it opens),
// the layout (event totals, run totals or both; the championship's view mode when it opens) and
// the paper's orientation. Print hands the ticked championships, in list order, with the layout
// (the view mode plus one) and the orientation to the standings print-out (CChampionshipChart),
// which asks for the printer; nothing ticked prints nothing. The dialog closes either way.
//
// Profile: section "championship", key "landscape" (1 landscape, 0 portrait; default 1), read
// when the dialog opens and written whenever it closes, after Print and Cancel alike.
//
// The tick list: CChampionshipCheckModel, a model of its own whose ticks are pictures of the first
// column; a click on the picture or the space bar on a row turns its tick.
//
// Registered with the dialog factory under championshiplaunch::kPrint.
//
// Ownership: the client, the look, the list and its championships are lent for the dialog's life.
// Threads: the user-interface thread.
#pragma once

#include <QtCore/QAbstractTableModel>
#include <QtGui/QPixmap>

#include <functional>
#include <string>
#include <vector>

#include "controls/QRVDialog.h"

class CChampionship;
class CChampionshipChart;
class CChampionshipList;
class CDialogFactory;
class CPrintOutDestination;
class CQRVListCtrl;
class QEvent;
class CQRVStatic;
class CRMComm;
class QPushButton;
class QRadioButton;

class CChampionshipCheckModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kTickSize = 13;

    explicit CChampionshipCheckModel(QObject* parent = nullptr);

    // Every championship of `list` in list order, only `preselected` ticked.
    void Fill(CChampionshipList& list, const CChampionship* preselected);
    CChampionship* GetChampionship(int row) const;
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    void Toggle(int row) { SetChecked(row, !IsChecked(row)); }
    // The ticked championships from the top.
    std::vector<CChampionship*> Checked() const;
    // A third column of texts ("lgHeader_Status"), empty until a row's text is set.
    void ShowStatusColumn(bool show);
    void SetStatus(int row, const std::string& text);
    std::string GetStatus(int row) const;
    // A click on a row's tick picture or the space bar on the current row of `list` turns the
    // row's tick; true when the event is used up (the key).
    bool ToggleOnEvent(CQRVListCtrl& list, QObject* watched, QEvent* event);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct SEntry {
        CChampionship* championship;
        bool checked;
        std::string status;
    };
    std::vector<SEntry> m_entries;
    bool m_statusColumn = false;
    QPixmap m_ticked;
    QPixmap m_unticked;
};

class CPrintChampionshipDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 11261;
    static constexpr int kIdTitle = 11368;
    static constexpr int kIdSubtitle = 11369;
    static constexpr int kIdPicture = 11370;
    static constexpr int kIdList = 11388;
    static constexpr int kIdEventTotals = 11380;
    static constexpr int kIdRunTotals = 11381;
    static constexpr int kIdEventRunTotals = 11382;
    static constexpr int kIdPortrait = 11383;
    static constexpr int kIdLandscape = 11384;
    static constexpr const char* kProfileSection = "championship";
    static constexpr const char* kProfileKey = "landscape";

    // Prints a filled chart; the default prints on the chart's destination.
    using ChartPrinter = std::function<void(CChampionshipChart&)>;

    explicit CPrintChampionshipDialog(QWidget* parent = nullptr);
    ~CPrintChampionshipDialog() override;

    void Initialize(CQRVInterface* look, CRMComm* client, CChampionshipList* list);
    // The championship ticked when the dialog opens; its view mode chooses the layout.
    void SetChampionship(CChampionship* championship) { m_championship = championship; }
    // Where the print-out goes (none: the system's printers).
    void SetDestination(CPrintOutDestination* destination) { m_destination = destination; }
    void SetChartPrinter(ChartPrinter printer) { m_printChart = std::move(printer); }

    BOOL OnInitDialog() override;
    // Every championship of the list, the preselected one ticked.
    void FillPrintList();
    void OnOK();
    void done(int result) override;

    // The layout button of a view mode (0 event, 1 run, 2 both), -1 for any other; and the
    // print-out's display mode of the checked buttons, the last checked one winning, -1 for none.
    static int LayoutIndexOf(int viewMode);
    static int DisplayModeOf(bool eventTotals, bool runTotals, bool eventRunTotals);

    CQRVListCtrl* GetList() const { return m_list; }
    CChampionshipCheckModel* GetModel() const { return m_model; }
    QRadioButton* GetLayoutButton(int index) const { return m_layout[index]; }
    QRadioButton* GetPortraitButton() const { return m_portrait; }
    QRadioButton* GetLandscapeButton() const { return m_landscape; }
    QPushButton* GetPrintButton() const { return m_print; }
    QPushButton* GetCancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CRMComm* m_client = nullptr;
    CChampionshipList* m_championships = nullptr;
    CChampionship* m_championship = nullptr;
    CPrintOutDestination* m_destination = nullptr;
    ChartPrinter m_printChart;
    bool m_written = false;

    CQRVStatic* m_title = nullptr;
    CQRVStatic* m_subtitle = nullptr;
    CQRVListCtrl* m_list = nullptr;
    CChampionshipCheckModel* m_model = nullptr;
    QRadioButton* m_layout[3] = {};
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Puts CPrintChampionshipDialog into the factory under championshiplaunch::kPrint.
void RegisterPrintChampionshipDialog(CDialogFactory& factory);
