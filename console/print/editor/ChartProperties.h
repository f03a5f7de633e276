// CLapchartProperties and CStartingGridPropertiesDialog: the modal property dialogs of a lap chart
// (type code 6) and of a starting grid (type code 9). Both bind their object at OK to the run
// chosen in the event tree (Connect with "UniqueID"; -1 when no run is chosen, a merge too); the
// grid dialog also sets the grid's rows, set-back, row distance, pole side (left or right, top or
// bottom, each pair of radios one choice), row numbers, compact form and additional text (what OK
// writes in propertyforms::ApplyGridForm). Cancel changes nothing. No item of the tree is
// preselected from the object.
//
// Ownership: the client, the look and the object are lent and outlive the dialog; the dialog owns
// its controls. Threads: the user-interface thread.
#pragma once

#include "controls/QRVDialog.h"

class CDrawObject;
class CQRVButton;
class CRMComm;
class CRMTreeCtrl;
class CStartingGrid;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class CLapchartProperties : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 1054;

    explicit CLapchartProperties(QWidget* parent = nullptr);
    ~CLapchartProperties() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CDrawObject* chart);
    BOOL OnInitDialog() override;
    void OnOK();
    void OnCancel();

    CRMTreeCtrl* Tree() const { return m_tree; }

private:
    CRMTreeCtrl* m_tree;
    CQRVButton* m_ok;
    CQRVButton* m_cancel;
    CRMComm* m_client = nullptr;
    CDrawObject* m_chart = nullptr;
};

class CStartingGridPropertiesDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 1044;
    static constexpr int kSpinLowest = 1;
    static constexpr int kSpinHighest = 99;

    explicit CStartingGridPropertiesDialog(QWidget* parent = nullptr);
    ~CStartingGridPropertiesDialog() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CStartingGrid* grid);
    BOOL OnInitDialog() override;
    void OnOK();
    void OnCancel();

    CRMTreeCtrl* Tree() const { return m_tree; }
    QComboBox* OddRows() const { return m_oddRows; }
    QComboBox* EvenRows() const { return m_evenRows; }
    QSpinBox* SetBack() const { return m_setBack; }
    QSpinBox* RowDistance() const { return m_rowDistance; }
    QLineEdit* InfoText() const { return m_info; }
    QCheckBox* RowNumbers() const { return m_rowNumbers; }
    QCheckBox* Compact() const { return m_compact; }
    QRadioButton* PoleLeft() const { return m_poleLeft; }
    QRadioButton* PoleRight() const { return m_poleRight; }
    QRadioButton* PoleTop() const { return m_poleTop; }
    QRadioButton* PoleBottom() const { return m_poleBottom; }

private:
    QComboBox* m_oddRows;
    QComboBox* m_evenRows;
    QCheckBox* m_compact;
    QSpinBox* m_setBack;
    QSpinBox* m_rowDistance;
    QLineEdit* m_info;
    QCheckBox* m_rowNumbers;
    CRMTreeCtrl* m_tree;
    QRadioButton* m_poleLeft;
    QRadioButton* m_poleRight;
    QRadioButton* m_poleTop;
    QRadioButton* m_poleBottom;
    CQRVButton* m_ok;
    CQRVButton* m_cancel;
    class CQRVGroupCtrl* m_gridGroup;
    class CQRVGroupCtrl* m_optionsGroup;
    class CQRVGroupCtrl* m_horizontalGroup;
    class CQRVGroupCtrl* m_verticalGroup;
    CRMComm* m_client = nullptr;
    CStartingGrid* m_grid = nullptr;
};
