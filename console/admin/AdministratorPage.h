// CAdministratorPage: the result post-processing page of the page selector (page 2). Its whole
// area is the result dialog; the page builds the task pictures, hands the dialog the services the
// page selector gave it and passes on the selector's notices.
//
// Ownership: the result dialog is a Qt child; the services are lent. Threads: the user-interface
// thread only.
#pragma once

#include "console/shell/TarvexPage.h"
#include "controls/QRVImageList.h"

class CResultDialog;

class CAdministratorPage : public CTarvexPage {
    Q_OBJECT

public:
    explicit CAdministratorPage(QWidget* parent = nullptr);
    ~CAdministratorPage() override;

    void OnAllData() override;
    void OnInitialize() override;
    void OnEventChanged(CBaseEvent* event) override;
    void OnConnectResultManager() override;
    void OnDisconnectResultManager() override;

    CResultDialog* GetResultDialog() const { return m_dialog; }
    const CQRVImageList& GetTaskPictures() const { return m_taskPictures; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CResultDialog* m_dialog = nullptr;
    CQRVImageList m_taskPictures;
};

// The page's 28 task pictures (the registration page's eleven, then the result tasks' own).
void MakeAdministratorTaskPictures(CQRVImageList& list);
