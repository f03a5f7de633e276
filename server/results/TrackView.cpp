/*
 * Presents the tracks of the data mirror as table rows, with seven fixed columns followed by the
 * custom track fields. Initialisation and later notifications build rows the same way, and each
 * row reads its values afresh from the track it points at. Columns and values are matched by
 * position alone, so a change to one list needs the same change in the other.
 */
#include "server/results/TrackView.h"

#include "datamodel/BaseField.h"
#include "datamodel/Data.h"
#include "datamodel/Track.h"
#include "kernel/QRVException.h"

CTrackView::CTrackView(CBaseModule* module, CData* data) : CBaseView(module, data) {}

CTrackView::~CTrackView() = default;

int CTrackView::OnInitialize() {
    QRV_TRY {
        CTracksObserver::Attach(GetData());
        AddColumn(kColumnDWord, "lgHeader_UniqueID", 50, kAlignLeft);
        AddColumn(kColumnText, "lgHeader_Name", 120, kAlignLeft);
        AddColumn(kColumnText, "lgHeader_Venue", 50, kAlignLeft);
        AddColumn(kColumnDouble, "lgHeader_Length", 50, kAlignRight);
        AddColumn(kColumnDWord, "lgHeader_No_Of_Decimals", 30, kAlignRight);
        AddColumn(kColumnDWord, "lgHeader_Photo_Sep", 40, kAlignRight);
        AddColumn(kColumnDWord, "lgHeader_Photo_TimeOut", 40, kAlignRight);
        m_customFields = FieldsToColumns(kFieldListTracks);
        ListRecords(GetData()->GetTracks(), kDefaultTrackName, [&](const CBaseTrack* track) {
            // Reads the custom field count at the time of the call, so the custom columns have to
            // be added before the tracks are listed.
            return std::make_unique<CTrackViewRow>(track, m_customFields);
        });
        return 1;
    }
    QRV_CATCH("CTrackView::Initialize()")
}

// Ignores a null track, as both the id lookup and the row constructor dereference it.
void CTrackView::OnNotify(ENotifyKind kind, CBaseTrack* track) {
    QRV_TRY {
        if (track == nullptr)
            return;
        NotifyRow(kind, track->GetID(),
                  [&] { return std::make_unique<CTrackViewRow>(track, m_customFields); });
    }
    QRV_CATCH("CTrackView::OnNotify()")
}

// Copies the id and the field count but only points at the track.
CTrackViewRow::CTrackViewRow(const CBaseTrack* track, int customFields)
    : CBaseViewRow(track->GetID()), m_track(track), m_customFields(customFields) {}

// Needs nothing beyond the track itself, hence the unused parameter. Clearing the row first lets
// it be refilled any number of times.
void CTrackViewRow::UpdateRow(CData* /*data*/) {
    QRV_TRY {
        ResetRow();
        AddData(m_track->GetID());
        AddData(m_track->GetName());
        AddData(m_track->GetVenue());
        AddData(m_track->GetLength());
        AddData(static_cast<int>(m_track->GetDecimals()));
        AddData(m_track->GetPhotocellSeparation());
        AddData(m_track->GetPhotocellTimeout());
        for (int i = 0; i < m_customFields; ++i)
            AddData(m_track->GetAdditionalField(i));
    }
    QRV_CATCH("CTrackViewRow::UpdateRow()")
}
