// TSetupWizard: what the setup area's wizards (new event, new group, copy groups) share. Each is
// a wizard in the setup frame over one item of its own that holds the values, sends them and
// keeps the outcome; the launcher reads the item after the modal run. Every page works on that
// item: it is initialised with the client, the look and the item, and shows the wizard's picture
// strip.
//
// Ownership: the wizard owns the item; the frame owns the pages. Threads: the user-interface
// thread.
#pragma once

#include "console/setup/SetupWidgets.h"
#include "console/shell/WizardDialog.h"
#include "controls/QRVStatic.h"

template <class Item>
class TSetupWizard : public CWizardDialog {
public:
    explicit TSetupWizard(QWidget* parent) : CWizardDialog(setupui::WizardFrame(), parent) {}

    Item& GetItem() { return m_item; }

protected:
    // For InitializePages: the item first, then the caption and picture, then one page of each
    // type in order.
    template <class... Pages>
    void InitializeWizard(const char* titleKey, DWORD picture) {
        m_item.Initialize(this->GetClient(), this->GetOwner());
        this->setWindowTitle(dialogform::Tr(titleKey));
        this->GetPictureControl()->SetPNG(picture);
        (AddItemPage(new Pages(this)), ...);
    }

private:
    template <class Page>
    void AddItemPage(Page* page) {
        page->Initialize(this->GetClient(), this->GetInterface(), &m_item);
        page->SetPictureStrip(this->GetPictureStrip());
        this->AddPage(page);
    }

    Item m_item;
};
