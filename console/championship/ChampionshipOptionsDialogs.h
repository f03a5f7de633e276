// CChampionshipDetailsDialog: the options of a new or an existing championship (name, season,
// sort, tie solver, valid results with their count, unique identifier; the layout list is kept
// hidden but filled, set and read like the others). CChampionshipDisplayDialog: the layout of the
// standings and the three footer lines, for the manager's championship or, with its check box,
// for every championship of the list.
//
// Their decisions are ChampionshipOptions.h; the windows show the forms and read them back. Both
// change championships in memory only: the manager stores them after OK (and after the display
// dialog whatever its result).
//
// Ownership: the list and the championship are lent for the dialog's life. Threads: the
// user-interface thread.
#pragma once

#include <memory>

#include "console/championship/ChampionshipOptions.h"
#include "controls/QRVDialog.h"

class CChampionship;
class CChampionshipList;
class CQRVComboBox;
class CQRVStatic;
class CRMComm;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class CChampionshipDetailsDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 11266;
    static constexpr int kIdTitle = 11333;
    static constexpr int kIdName = 11304;
    static constexpr int kIdSeason = 11305;
    static constexpr int kIdSort = 11312;
    static constexpr int kIdTie = 11326;
    static constexpr int kIdValid = 11314;
    static constexpr int kIdCountLabel = 11328;
    static constexpr int kIdCount = 11327;
    static constexpr int kIdDuplicate = 11311;
    static constexpr int kIdLayout = 11386;

    explicit CChampionshipDetailsDialog(QWidget* parent = nullptr);
    ~CChampionshipDetailsDialog() override;

    // `championship` none asks for a new one, which OK makes through the list.
    void Initialize(CQRVInterface* look, CRMComm* client, CChampionshipList* list,
                    CChampionship* championship);
    BOOL OnInitDialog() override;
    void OnSelchangeValidCombo();
    void OnOK();
    // After OK for a new championship: the one made (not yet stored).
    std::unique_ptr<CChampionship> TakeCreated();

    // The form as shown.
    ChampionshipOptions::SDetails ReadForm() const;

    QLineEdit* GetNameEdit() const { return m_name; }
    QLineEdit* GetSeasonEdit() const { return m_season; }
    QLineEdit* GetCountEdit() const { return m_count; }
    CQRVComboBox* GetSortCombo() const { return m_sort; }
    CQRVComboBox* GetTieCombo() const { return m_tie; }
    CQRVComboBox* GetValidCombo() const { return m_valid; }
    CQRVComboBox* GetDuplicateCombo() const { return m_duplicate; }
    CQRVComboBox* GetLayoutCombo() const { return m_layout; }
    QPushButton* GetOKButton() const { return m_ok; }
    bool IsCountShown() const;

private:
    void StepCount(int step);

    CRMComm* m_client = nullptr;
    CChampionshipList* m_list = nullptr;
    CChampionship* m_championship = nullptr;
    std::unique_ptr<CChampionship> m_created;
    CQRVStatic* m_title = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_season = nullptr;
    CQRVComboBox* m_sort = nullptr;
    CQRVComboBox* m_tie = nullptr;
    CQRVComboBox* m_valid = nullptr;
    QLabel* m_countLabel = nullptr;
    QLineEdit* m_count = nullptr;
    QToolButton* m_countUp = nullptr;
    QToolButton* m_countDown = nullptr;
    CQRVComboBox* m_duplicate = nullptr;
    CQRVComboBox* m_layout = nullptr;
    QPushButton* m_ok = nullptr;
};

class CChampionshipDisplayDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 11268;
    static constexpr int kIdLayout = 11386;
    static constexpr int kIdFooter1 = 11395;
    static constexpr int kIdFooter2 = 11396;
    static constexpr int kIdFooter3 = 11397;
    static constexpr int kIdApplyToAll = 11398;

    explicit CChampionshipDisplayDialog(QWidget* parent = nullptr);
    ~CChampionshipDisplayDialog() override;

    // `championship` is the manager's selected one, never none.
    void Initialize(CQRVInterface* look, CRMComm* client, CChampionshipList* list,
                    CChampionship* championship);
    BOOL OnInitDialog() override;
    void OnOK();

    CQRVComboBox* GetLayoutCombo() const { return m_layout; }
    QLineEdit* GetFooterEdit(int index) const { return m_footers[index]; }
    QCheckBox* GetApplyToAllBox() const { return m_applyToAll; }
    QPushButton* GetOKButton() const { return m_ok; }

private:
    CRMComm* m_client = nullptr;
    CChampionshipList* m_list = nullptr;
    CChampionship* m_championship = nullptr;
    CQRVStatic* m_title = nullptr;
    CQRVComboBox* m_layout = nullptr;
    QLineEdit* m_footers[3] = {};
    QCheckBox* m_applyToAll = nullptr;
    QPushButton* m_ok = nullptr;
};
