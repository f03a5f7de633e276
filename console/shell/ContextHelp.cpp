#include "console/shell/ContextHelp.h"

#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <initializer_list>
#include <string>

#include "controls/QRVDialog.h"
#include "kernel/QRVException.h"

namespace {

struct HelpTopic {
    DWORD helpId;
    std::initializer_list<DWORD> windowIds;
};

// The windows of each topic: dialog templates, form views and pages of the wizards.
const HelpTopic kTopics[] = {
    {849, {10005}},                                     // backup and restore
    {853, {10002}},                                     // general settings
    {854, {22052, 22053, 22055, 22056}},                // decoder connection wizard
    {859, {11102}},                                     // group and run of the registration page
    {862, {12061}},                                     // competitor settings
    {864, {22029, 22030, 22031, 22042, 22043, 22044}},  // competitor import wizard
    {865, {22049, 22050, 22051, 22061, 22062}},         // competitor and result export
    {867, {12208, 12019, 12020, 12064}},                // event wizard, event settings
    {870, {12069}},                                     // track settings
    {871, {12209, 12210, 12211, 12212, 12213}},         // group wizard
    {873, {12068}},                                     // run settings
    {876, {12218}},                                     // track records
    {878, {10531}},                                     // timing control form
    {885, {10526}},                                     // passing view
    {890, {10523}},                                     // lap-chart view
    {892, {10528}},                                     // result view
    {895, {12066}},                                     // result correction
    {896, {10517}},                                     // assign a passing
    {897, {10533}},                                     // unrelated transponders
    {908, {11117}},                                     // results administration
    {909, {22002, 22003, 22009, 22019}},                // merge wizard
    {913, {12277, 12278, 12279, 12282}},                // starting-grid wizard
    {919, {22015, 22016, 22017, 22018, 22023, 22024}},  // points wizard and schemes
    {924, {11260}},                                     // championship manager
    {925, {20001, 20002, 20003, 20006, 20008, 20009, 20010, 20011, 20012}},  // online results
    {928, {22020}},                                                          // merge wizard's last page
    {929, {12067}},                                                          // print dialog
    {930, {1026}},                                                           // print preview
    {931, {10530}},                                                          // scoreboard settings
    {939, {11266}},                                                          // championship details
    {941, {11263}},         // new event result of a championship
    {942, {11262, 11265}},  // event result, a competitor's result
    {945, {11261}},         // championship print-out
    {947, {11267}},         // championship publishing
};

}  // namespace

CContextHelp::CContextHelp() {
    FillContextHelpTable();
}

void CContextHelp::FillContextHelpTable() {
    QRV_TRY {
        m_table.clear();
        for (const HelpTopic& topic : kTopics)
            for (DWORD windowId : topic.windowIds)
                m_table[windowId] = topic.helpId;
    }
    QRV_CATCH("CContextHelp::FillContextHelpTable()")
}

DWORD CContextHelp::Find(DWORD windowId) const {
    auto it = m_table.find(windowId);
    return it == m_table.end() ? 0 : it->second;
}

DWORD CContextHelp::GetControlID(const QWidget* window) {
    return window != nullptr ? window->property(kControlIdProperty).toUInt() : 0;
}

void CContextHelp::SetControlID(QWidget* window, DWORD id) {
    if (window != nullptr)
        window->setProperty(kControlIdProperty, static_cast<uint>(id));
}

DWORD CContextHelp::FindContextHelpID(const QWidget* window) const {
    QRV_TRY {
        if (window == nullptr)
            return 0;
        if (DWORD helpId = Find(GetControlID(window)))
            return helpId;
        for (const QWidget* parent = window->parentWidget(); parent != nullptr;
             parent = parent->parentWidget()) {
            DWORD id = GetControlID(parent);
            if (id == 0 || id > kLargestControlId)
                id = CQRVDialog::GetWindowTemplateID(parent);
            if (DWORD helpId = Find(id))
                return helpId;
        }
        return 0;
    }
    QRV_CATCH("CContextHelp::FindContextHelpID()")
}

std::filesystem::path CContextHelp::GetHelpPage(const std::filesystem::path& folder, DWORD helpId) {
    QRV_TRY {
        if (helpId != 0) {
            std::filesystem::path topic = folder / (std::to_string(helpId) + ".html");
            std::error_code error;
            if (std::filesystem::is_regular_file(topic, error))
                return topic;
        }
        return folder / kIndexPage;
    }
    QRV_CATCH("CContextHelp::GetHelpPage()")
}
