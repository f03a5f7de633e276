// CScheduleHost: what the two windows of the registration page (the group and run dialog, the
// competitor database window) ask of the page around them: the pictures and the list host they
// share, the other window's list, the console's selection and the database window's toggle. The
// launchers and clients they take from the console's services bundle, not from here.
//
// Ownership: the page implements it and outlives both windows. Threads: the user-interface thread.
#pragma once

class CCompetitorListHost;
class CDatabaseCompetitorListCtrl;
class CQRVImageList;
class CSelectionCallback;

class CScheduleHost {
public:
    virtual CCompetitorListHost* GetListHost() const = 0;
    virtual const CQRVImageList& GetTaskPictures() const = 0;
    virtual CQRVImageList& GetClassPictures() = 0;
    virtual CDatabaseCompetitorListCtrl* GetCompetitorDatabaseListCtrl() const = 0;
    // The console's event and run selection; null when the page has none.
    virtual CSelectionCallback* GetSelection() const = 0;
    // Hides the database window when it shows, shows it otherwise.
    virtual void ShowCompetitorDatabase() = 0;

protected:
    ~CScheduleHost() = default;
};
