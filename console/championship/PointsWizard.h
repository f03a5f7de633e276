// The points wizard: gives the results of one run or merge their points. On the scheme page the
// operator picks one scheme for all classes (row 0) or one per class, classes combined into one
// group first if wanted; the choice last recorded on the run or merge (or on another run of its
// event) is offered again. Showing the finish page has the points assigner write the points and
// the "PointsScheme" record at once, and lists the results with their points; Back and Next
// assign again with the new choice, and Cancel is possible only before. What the scheme page
// decides lives in PointsChoices::CClassRows.
//
// Ownership: the frame owns its pages and the dialog its points assigner, which goes before the
// pages (and so before the scheme page's list that owns the chosen schemes). The client, the
// look and the prompter are lent. Threads: the user-interface thread.
#pragma once

#include <functional>
#include <memory>

#include "console/championship/PointsAssigner.h"
#include "console/championship/PointsChoices.h"
#include "console/championship/PointsSchemeList.h"
#include "console/shell/WizardFrames.h"

class CFileServices;
class CLauncherPrompter;
class CQRVInterface;
class CQRVListCtrl;
class CRMComm;
class CRMListCtrl;
class QPushButton;
class QStandardItemModel;

class CPointsSchemePage : public CWizardPageCallback, public CPointsSchemeListObserver {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22016;
    static constexpr int kIdClassList = 22326;
    static constexpr int kIdCombine = 22348;
    // Asks the operator for a scheme; true with `chosen` set on OK.
    using Chooser = std::function<bool(CPointsSchemeList& list, CPointsScheme*& chosen)>;

    explicit CPointsSchemePage(CWizardDialog* wizard);
    ~CPointsSchemePage() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CPoints* points);
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }
    // Null: the points schemes dialog in chooser mode.
    void SetChooser(Chooser chooser) { m_chooser = std::move(chooser); }

    BOOL OnInitDialog() override;
    void ShowPage(bool) override {}
    int OnNext() override;
    int IsPreviousEnabled() override { return 1; }
    int IsNextEnabled() override;
    int IsCancelEnabled() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    void OnPointsSchemeReceived() override;
    void OnPointsSchemeNotSaved(const std::string& name, const std::string& reason) override;
    void OnClickClassList();
    void OnCombineButton();
    void OnItemchangedClassList();

    CQRVListCtrl* GetClassList() const { return m_list; }
    QPushButton* GetCombineButton() const { return m_combine; }
    PointsChoices::CClassRows& GetRows() { return m_rows; }
    CPointsSchemeList& GetSchemeList() { return m_schemes; }

private:
    void FillandCheckClassList();
    void UpdateSchemeNames();
    std::vector<int> SelectedRows() const;

    CQRVListCtrl* m_list = nullptr;
    QStandardItemModel* m_model = nullptr;
    QPushButton* m_combine = nullptr;
    CRMComm* m_client = nullptr;
    CPoints* m_points = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    Chooser m_chooser;
    PointsChoices::CClassRows m_rows;
    std::unique_ptr<CFileServices> m_files;
    CPointsSchemeList m_schemes;
};

class CPointsFinishPage : public CWizardPageCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22024;
    static constexpr int kIdResults = 22170;

    explicit CPointsFinishPage(CWizardDialog* wizard);
    ~CPointsFinishPage() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CPoints* points);
    BOOL OnInitDialog() override;
    void ShowPage(bool shown) override;
    int IsPreviousEnabled() override { return 1; }
    int IsNextEnabled() override { return 1; }
    int IsCancelEnabled() override { return 0; }
    int IsFinished() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    CRMListCtrl* GetResultList() const { return m_list; }

private:
    void Prepare();

    CRMListCtrl* m_list = nullptr;
    CRMComm* m_client = nullptr;
    CPoints* m_points = nullptr;
    bool m_prepared = false;
};

class CPointsDialog : public CTableWizardDialog {
    Q_OBJECT

public:
    CPointsDialog(CRMComm* client, CQRVInterface* look, CLauncherPrompter* prompter);
    ~CPointsDialog() override;

    void SetID(DWORD id) { m_points.SetID(id); }
    CPoints& GetPoints() { return m_points; }
    CPointsSchemePage* GetSchemePage() const;
    CPointsFinishPage* GetFinishPage() const;

protected:
    void InitializePages() override;

private:
    // A member, so it goes before the frame deletes the pages.
    CPoints m_points;
};
