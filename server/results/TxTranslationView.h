// CTxTranslationView ("lgView_TxTranslations"): the transponder translations of the result
// manager's mirror, one row per translation with the transponder number as row id: the short
// number shown for the transponder, then the transponder number. No parameters; every
// translation is listed; built like CTrackView.
//
// Ownership and threads: see CBaseView; the mirror owns the translations the rows point at.
#pragma once

#include "datamodel/Subjects.h"
#include "server/results/BaseView.h"

class CTxTranslationView : public CBaseView, public CTxTranslationsObserver {
public:
    CTxTranslationView(CBaseModule* module, CData* data);
    ~CTxTranslationView() override;

    void OnNotify(ENotifyKind kind, CBaseTxTranslation* translation) override;

protected:
    int OnInitialize() override;
};

class CTxTranslationViewRow : public CBaseViewRow {
public:
    explicit CTxTranslationViewRow(const CBaseTxTranslation* translation);
    void UpdateRow(CData* data) override;

private:
    const CBaseTxTranslation* m_translation;
};
