#include "datamodel/BaseDataComm.h"

#include <algorithm>
#include <set>

#include "datamodel/BaseChampionship.h"
#include "datamodel/BaseField.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "datamodel/Track.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

CBaseDataComm::CBaseDataComm() = default;

CBaseDataComm::~CBaseDataComm() {
    // A destructor cannot pass an error on; the maps below still free what is left.
    QRVRunOutermost(
        "CBaseDataComm::~CBaseDataComm()", [this] { Clear(); }, ReportTo("Race data not cleared cleanly"));
    QRVRunOutermost(
        "CBaseDataComm::~CBaseDataComm()",
        [this] {
            for (int list = 0; list < kFieldListCount; ++list)
                FieldsClear(list);
        },
        ReportTo("Field lists not cleared cleanly"));
    m_txTranslations.Clear();
}

void CBaseDataComm::Clear() {
    QRV_TRY {
        m_tracks.Clear();
        m_events.Clear();
        m_runs.Clear();
        m_merges.Clear();
        m_championships.Clear();
    }
    QRV_CATCH("CBaseDataComm::Clear()")
}

void CBaseDataComm::FieldsClear(int listNumber) {
    QRV_TRY {
        CPointerList<CBaseField>& list = m_fields[listNumber];
        // Each definition leaves the list before it is freed, so no lookup ever finds a freed one.
        while (!list.IsEmpty()) {
            CBaseField* field = list.GetAt(list.GetCount() - 1);
            list.Remove(field);
            delete field;
        }
    }
    QRV_CATCH("CBaseDataComm::FieldsClear()")
}

CPointerList<CBaseField>* CBaseDataComm::GetFieldVector(int listNumber) {
    QRV_TRY {
        if (listNumber < 0 || listNumber >= kFieldListCount)
            return nullptr;
        return &m_fields[listNumber];
    }
    QRV_CATCH("CBaseDataComm::GetFieldVector()")
}

CBaseField* CBaseDataComm::FieldGetHead(int listNumber, int index) {
    QRV_TRY {
        CPointerList<CBaseField>* list = GetFieldVector(listNumber);
        if (list == nullptr)
            return nullptr;
        // Compared unsigned, so a negative index is past the end.
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(list->GetCount()))
            return nullptr;
        return list->GetAt(index);
    }
    QRV_CATCH("CBaseDataComm::FieldGetHead()")
}

int CBaseDataComm::FieldGetCount(int listNumber) {
    QRV_TRY {
        CPointerList<CBaseField>* list = GetFieldVector(listNumber);
        return list == nullptr ? 0 : list->GetCount();
    }
    QRV_CATCH("CBaseDataComm::FieldGetCount()")
}

CBaseTxTranslation* CBaseDataComm::TxTranslationFind(const std::string& text) const {
    QRV_TRY {
        // ASCII letters only, whatever the process locale: the texts are code page 1252.
        auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        auto same = [&upper](const std::string& a, const std::string& b) {
            return a.size() == b.size() &&
                   std::equal(a.begin(), a.end(), b.begin(),
                              [&upper](char x, char y) { return upper(x) == upper(y); });
        };
        for (const auto& [id, translation] : m_txTranslations.GetMap())
            if (same(translation->GetShortNumber(), text))
                return translation.get();
        return nullptr;
    }
    QRV_CATCH("CBaseDataComm::TxTranslationFind()")
}

Cevent* CBaseDataComm::EventGetRoot(Cevent* event) const {
    QRV_TRY {
        // A damaged file or a hostile edit can close the parent chain into a ring; the walk
        // remembers where it has been so that it always ends.
        std::set<const Cevent*> visited;
        while (event != nullptr) {
            if (event->GetParentEventID() == QRV_NO_ID)
                return event;
            if (!visited.insert(event).second)
                return nullptr;
            event = m_events.Find(event->GetParentEventID());
        }
        return nullptr;
    }
    QRV_CATCH("CBaseDataComm::EventGetRoot()")
}
