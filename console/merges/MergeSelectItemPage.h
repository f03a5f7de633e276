// CMergeSelectItemPage: the merge wizard's second page: the merge's sources (runs and merges of
// one event, picked in its tree) and the filter of each (none, position or points range, classes,
// qualified only), or one filter for all. The source list shows the definition's sources by id
// through a model of its own that looks every run and merge up when it is drawn. What the page
// decides lives in CMergeSourceChoices.
//
// Ownership: the client, the look and the definition are lent by the wizard frame and outlive the
// page. Threads: the user-interface thread.
#pragma once

#include <memory>
#include <vector>

#include "console/merges/model/MergeSourceChoices.h"
#include "console/shell/WizardDialog.h"
#include "controls/QRVImageList.h"

class CMergeSourceModel;
class CQRVComboBox;
class CQRVListCtrl;
class CQRVStatic;
class CRMTreeCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;

class CMergeSelectItemPage : public CWizardPageCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22003;
    static constexpr int kIdEvents = 22306;
    static constexpr int kIdTree = 22009;
    static constexpr int kIdAdd = 22011;
    static constexpr int kIdRemove = 22012;
    static constexpr int kIdSources = 22010;
    static constexpr int kIdFilter = 22266;
    static constexpr int kIdFirst = 22267;
    static constexpr int kIdSecond = 22268;
    static constexpr int kIdClasses = 22335;
    static constexpr int kIdSameFilter = 22333;

    explicit CMergeSelectItemPage(CWizardDialog* wizard);
    ~CMergeSelectItemPage() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CMergeInfo* info);

    BOOL OnInitDialog() override;
    void ShowPage(bool shown) override;
    int IsPreviousEnabled() override { return 1; }
    int IsNextEnabled() override;
    int IsCancelEnabled() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    void OnSelchangeEventCombo();
    void OnAddButton();
    void OnRemoveButton();
    void OnSelchangeFilterCombo();
    void OnSameFilterCheck();

    QComboBox* EventCombo() const { return m_events; }
    CRMTreeCtrl* Tree() const { return m_tree; }
    CQRVListCtrl* SourceList() const { return m_sources; }
    CQRVComboBox* FilterCombo() const { return m_filter; }
    QLineEdit* FirstEdit() const { return m_first; }
    QLineEdit* SecondEdit() const { return m_second; }
    QTreeWidget* ClassTree() const { return m_classes; }
    QCheckBox* SameFilterBox() const { return m_same; }
    const CMergeSourceChoices& Choices() const { return *m_choices; }

private:
    void Create();
    void UpdateEvents();
    void SetSourceCount();
    void SelectSource(int row);
    int SelectedSource() const;
    void OnItemchangedRunList();
    void OnSelectMergeItem();
    void UpdateFilter();
    void SaveFilter(bool kindOnly);
    bool SameForAll() const;

    CRMComm* m_client = nullptr;
    CMergeInfo* m_info = nullptr;
    std::unique_ptr<CMergeSourceChoices> m_choices;
    bool m_created = false;
    // Set while the page fills the filter controls itself: nothing is saved then.
    bool m_updating = false;
    CQRVImageList m_listImages;
    CQRVImageList m_classImages;
    QComboBox* m_events = nullptr;
    CRMTreeCtrl* m_tree = nullptr;
    CQRVStatic* m_treeLabel = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_remove = nullptr;
    CQRVListCtrl* m_sources = nullptr;
    CMergeSourceModel* m_model = nullptr;
    CQRVStatic* m_sourcesLabel = nullptr;
    CQRVComboBox* m_filter = nullptr;
    CQRVStatic* m_firstLabel = nullptr;
    CQRVStatic* m_secondLabel = nullptr;
    QLineEdit* m_first = nullptr;
    QLineEdit* m_second = nullptr;
    std::vector<QToolButton*> m_spins;
    QLabel* m_classLabel = nullptr;
    QTreeWidget* m_classes = nullptr;
    QCheckBox* m_same = nullptr;
};
