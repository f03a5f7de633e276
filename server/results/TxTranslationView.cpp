/*
 * Lists transponder translations as a two-cell view: initialisation attaches the observer and
 * fills the first rows, and notifications afterwards go through NotifyRow, keyed by the
 * transponder number.
 */
#include "server/results/TxTranslationView.h"

#include "datamodel/BaseTxTranslation.h"
#include "datamodel/Data.h"
#include "kernel/QRVException.h"

CTxTranslationView::CTxTranslationView(CBaseModule* module, CData* data) : CBaseView(module, data) {}

CTxTranslationView::~CTxTranslationView() = default;

// The two columns must stay in the order in which UpdateRow adds its cells, as nothing else ties a
// cell to its header.
int CTxTranslationView::OnInitialize() {
    QRV_TRY {
        CTxTranslationsObserver::Attach(GetData());
        AddColumn(kColumnText, "lgHeader_ShortNr", 60, kAlignRight);
        AddColumn(kColumnDWord, "lgHeader_TransponderNr", 110, kAlignRight);
        for (const auto& [number, translation] : GetData()->GetTxTranslations().GetMap())
            AppendRow(std::make_unique<CTxTranslationViewRow>(translation.get()))->UpdateRow(GetData());
        return 1;
    }
    QRV_CATCH("CTxTranslationView::Initialize()")
}

// A null translation is ignored because the row key is read from it; the lambda builds a row only
// if NotifyRow asks for one.
void CTxTranslationView::OnNotify(ENotifyKind kind, CBaseTxTranslation* translation) {
    QRV_TRY {
        if (translation == nullptr)
            return;
        NotifyRow(kind, translation->GetTransponder(),
                  [&] { return std::make_unique<CTxTranslationViewRow>(translation); });
    }
    QRV_CATCH("CTxTranslationView::OnNotify()")
}

// Fills no cells, so OnInitialize calls UpdateRow on each row it appends.
CTxTranslationViewRow::CTxTranslationViewRow(const CBaseTxTranslation* translation)
    : CBaseViewRow(translation->GetTransponder()), m_translation(translation) {}

void CTxTranslationViewRow::UpdateRow(CData* /*data*/) {
    QRV_TRY {
        ResetRow();
        AddData(m_translation->GetShortNumber());
        AddData(m_translation->GetTransponder());
    }
    QRV_CATCH("CTxTranslationViewRow::UpdateRow()")
}
