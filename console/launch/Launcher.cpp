/*
 * Launches windows by name. MakeRequest fills a request from the bundle that Initialize stored,
 * and Run has the factory build the window, runs it modally and destroys it on return, so the
 * reply carries the answers back. Open joins the two for integer values, while Kept builds a
 * window once and holds it in m_kept. Initialize belongs before the first request, which otherwise
 * carries only the launcher and its prompter.
 */
#include "console/launch/Launcher.h"

CLauncher::CLauncher(QWidget* owner, CDialogFactory* factory, CLauncherPrompter* prompter)
    : m_owner(owner),
      m_factory(factory != nullptr ? factory : &CDialogFactory::GetProgramFactory()),
      m_prompter(prompter != nullptr ? prompter : &CMessageBoxPrompter::GetProgramPrompter()) {}

CLauncher::~CLauncher() = default;

void CLauncher::Initialize(const SConsoleServices& services) {
    m_services = services;
}

CLaunchRequest CLauncher::MakeRequest(EPictures pictures) {
    CLaunchRequest request;
    request.services = m_services;
    // Set after the copy, so that this launcher and the prompter it was constructed with replace
    // whatever the bundle brought.
    request.services.launcher = this;
    request.services.prompter = m_prompter;
    request.pictureStrip = pictures == EPictures::kStrip ? m_pictureStrip : -1;
    return request;
}

int CLauncher::Run(const char* name, const CLaunchRequest& request, CParameters& reply) {
    std::unique_ptr<CLaunchedDialog> dialog = m_factory->Create(name);
    if (!dialog) {
        TellNotRegistered(name);
        return -1;
    }
    return dialog->DoModal(request, reply);
}

int CLauncher::Open(const char* name, Values values, EPictures pictures) {
    CLaunchRequest request = MakeRequest(pictures);
    for (const auto& [key, value] : values)
        request.values.Add(key, value);
    CParameters reply;
    return Run(name, request, reply);
}

bool CLauncher::Has(const char* name) const {
    return m_factory->IsRegistered(name);
}

CLaunchedDialog* CLauncher::Kept(const char* name) {
    // operator[] leaves a null slot when nobody registered the name, so a later call tries the
    // factory again, and KeptIfMade answers null for that slot.
    auto& kept = m_kept[name];
    if (!kept)
        kept = m_factory->Create(name);
    return kept.get();
}

CLaunchedDialog* CLauncher::KeptIfMade(const char* name) const {
    auto found = m_kept.find(name);
    return found != m_kept.end() ? found->second.get() : nullptr;
}

void CLauncher::TellNotRegistered(const char* name) const {
    ::TellNotRegistered(*m_prompter, name);
}
