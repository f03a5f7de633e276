// The pages of the console's page selector as the areas register them: for each page index (see
// CTarvexPageFactory) the area that owns the page registers its maker, and other areas register
// set-ups that put their windows into that page once it is made (the passing tools and the side
// windows into the timing page). The table is the page selector's factory.
//
// A page nobody registered is not made; the page selector then shows its inert label, and the
// table logs the missing page, unless the page was withdrawn on purpose (Unregister: the remote
// console has no timing page).
//
// Threads: the user-interface thread only; no locks.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "console/shell/TarvexPage.h"

class CConsolePageTable : public CTarvexPageFactory {
public:
    // A new page object without a window parent yet.
    using Maker = std::function<CTarvexPage*()>;
    // Puts an area's windows into the page `Maker` made, before the page is initialised.
    using SetUp = std::function<void(CTarvexPage& page)>;

    // Replaces an earlier maker of the same page (its set-ups stay); an index outside the
    // selector is ignored.
    void Register(int index, Maker maker);
    // Withdraws the page: its maker and set-ups are dropped, and it is not made.
    void Unregister(int index);
    bool IsRegistered(int index) const;
    // Set-ups run in the order they were added, whether before or after the page's maker.
    void AddSetUp(int index, SetUp setUp);

    // The registered page with its set-ups run; null for a page nobody registered.
    CTarvexPage* CreatePage(int index) override;

private:
    struct SEntry {
        Maker maker;
        std::vector<SetUp> setUps;
        bool withdrawn = false;
    };
    std::array<SEntry, kPageCount> m_pages;
};
