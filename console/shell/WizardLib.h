// CWizardLib: what is left of the console's former wizard launcher now that every area opens its
// wizards through its own launch header (<Area>Launch.h over CLauncher). The console child window
// still owns one and lends it through the services bundle; it opens nothing.
//
// Ownership: the owner window, the factory and the prompter are lent and must outlive it.
// Threads: the user-interface thread.
#pragma once

#include "console/launch/ConsoleServices.h"

class CDialogFactory;
class CLauncherPrompter;
class CRMComm;
class QWidget;

class CWizardLib {
public:
    // Null factory or prompter: the program's.
    explicit CWizardLib(QWidget* owner, CDialogFactory* factory = nullptr,
                        CLauncherPrompter* prompter = nullptr);
    virtual ~CWizardLib();
    CWizardLib(const CWizardLib&) = delete;
    CWizardLib& operator=(const CWizardLib&) = delete;

    void Initialize(const SConsoleServices& services);
    void SetPictureStrip(int bitmapId) { m_pictureStrip = bitmapId; }
    int GetPictureStrip() const { return m_pictureStrip; }

    CRMComm* GetClient() const { return m_services.client; }

private:
    QWidget* m_owner;
    CDialogFactory* m_factory;
    CLauncherPrompter* m_prompter;
    SConsoleServices m_services;
    int m_pictureStrip = -1;
};
