/*
 * Keeps its constructor arguments and a copy of the services bundle; GetClient reads that copy, so
 * a bundle changed later needs Initialize again.
 */
#include "console/shell/WizardLib.h"

#include "console/launch/LauncherServices.h"

CWizardLib::CWizardLib(QWidget* owner, CDialogFactory* factory, CLauncherPrompter* prompter)
    : m_owner(owner),
      m_factory(factory != nullptr ? factory : &CDialogFactory::GetProgramFactory()),
      m_prompter(prompter != nullptr ? prompter : &CMessageBoxPrompter::GetProgramPrompter()) {}

CWizardLib::~CWizardLib() = default;

void CWizardLib::Initialize(const SConsoleServices& services) {
    m_services = services;
}
