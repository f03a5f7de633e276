/*
 * Copies competitors one at a time into a group or run, queueing each copy on the client. Copy
 * looks for a match by registration, lets AgreesToUpdate settle whether it may be overwritten,
 * checks the transponders, and only then asks the client for a record to write to. The calls of
 * one pass are tied together by m_remembered: an answer stored there settles the later calls
 * without a question. The caller ends the pass with Synchronize, also after a cancelled one, or
 * the queued copies are not sent.
 */
#include "console/lists/CompetitorCopyLoop.h"

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "datamodel/BaseCompetitor.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

bool IsRunID(DWORD id) {
    // Run ids carry 01 in their top two bits: 0x40000005 masks to 0x40000000 and is a run, while
    // 0x00000005 masks to 0 and 0xC0000005 to 0xC0000000, and neither is.
    return (id & 0xC0000000) == 0x40000000;
}

// "<label> [<number> <name>] <text>", the form of every copy message.
std::string AboutCompetitor(const std::string& label, const CBaseCompetitor& competitor,
                            const std::string& text) {
    return label + " [" + competitor.GetNumber() + " " + competitor.GetCombinedName(0) + "] " + text;
}

}  // namespace

CBaseCompetitor* FindByRegistration(CRMComm& client, DWORD ownerId, const std::string& registration) {
    QRV_TRY {
        if (registration.empty())
            return nullptr;
        return client.CompetitorFind(ownerId, registration);
    }
    QRV_CATCH("FindByRegistration()")
}

CCompetitorCopyLoop::CCompetitorCopyLoop(CRMComm& client, CCopyQuestions& questions, DWORD targetId,
                                         bool withTransponders)
    : m_client(client), m_questions(questions), m_target(targetId), m_withTransponders(withTransponders) {}

CCompetitorCopyLoop::CTexts CCompetitorCopyLoop::TextsFor(DWORD targetId) {
    // The braces fill CTexts by position: question, caption, refusal. All three are const char*,
    // so a changed field order in the struct would still compile and show the wrong texts.
    if (IsRunID(targetId))
        return {"lgMsgGeneral_AlreadyInThisRunUpdate", "lgMsgError_Add_Comp_This_Run",
                "lgMsgGeneral_AlreadyInThisRun"};
    return {"lgMsgGeneral_AlreadyInThisGroupUpdate", "lgMsgError_Add_Comp_This_Group",
            "lgMsgGeneral_AlreadyInThisGroup"};
}

bool CCompetitorCopyLoop::AgreesToUpdate(const CBaseCompetitor& source) {
    QRV_TRY {
        if (m_remembered == QuestionAnswer::kYesToAll)
            return true;
        if (m_remembered == QuestionAnswer::kNoToAll)
            return false;
        const CTexts texts = TextsFor(m_target);
        const int answer =
            m_questions.AskUpdate(CProgramContext::Translate(texts.caption),
                                  AboutCompetitor(CProgramContext::Translate("lgLabel_Car"), source,
                                                  CProgramContext::Translate(texts.question)));
        switch (answer) {
            // A plain Yes or No is not stored, so the next match is asked about again; just the
            // "to all" answers and Cancel go into m_remembered.
            case QuestionAnswer::kYes:
                return true;
            case QuestionAnswer::kYesToAll:
                m_remembered = answer;
                return true;
            case QuestionAnswer::kNoToAll:
                m_remembered = answer;
                return false;
            case QuestionAnswer::kNo:
                return false;
            default:
                // The close box and anything unknown count as Cancel.
                m_remembered = QuestionAnswer::kCancel;
                return false;
        }
    }
    QRV_CATCH("CCompetitorCopyLoop::AgreesToUpdate()")
}

CCompetitorCopyLoop::EOutcome CCompetitorCopyLoop::Copy(const CBaseCompetitor& mirrored) {
    QRV_TRY {
        if (IsCancelled())
            return EOutcome::kCancelled;
        // The question runs an event loop in which the mirror may drop the record: work on a copy
        // and keep only ids of the mirror's records across it.
        const CBaseCompetitor source(mirrored);
        const CBaseCompetitor* match = FindByRegistration(m_client, m_target, source.GetCarRegistration());
        const DWORD matchId = match != nullptr ? match->GetID() : QRV_NO_ID;
        if (match != nullptr && !AgreesToUpdate(source))
            return IsCancelled() ? EOutcome::kCancelled : EOutcome::kSkipped;
        if (m_withTransponders) {
            // This comes after the question, so a match the operator declines ends as kSkipped
            // without a refusal message. A holder with the source's own registration counts as the
            // same competitor: for a source "A1", the holders "A1" and "" let the copy go on and
            // the holder "B2" refuses it.
            const CBaseCompetitor* holder = m_client.TransponderIn(m_target, &source);
            if (holder != nullptr && !holder->GetCarRegistration().empty() &&
                holder->GetCarRegistration() != source.GetCarRegistration()) {
                const CTexts texts = TextsFor(m_target);
                // The holder is read for the text before Inform is entered and is not touched
                // afterwards, because a message may run an event loop just as the question does.
                m_questions.Inform(CProgramContext::Translate(texts.caption),
                                   AboutCompetitor(CProgramContext::Translate("lgLabel_Transponder") + " " +
                                                       TransponderToString(holder->GetTransponder(0)),
                                                   *holder, CProgramContext::Translate(texts.refusal)));
                return EOutcome::kRefused;
            }
        }
        CModifyCompetitor* copy = matchId != QRV_NO_ID ? m_client.CompetitorGetModify(m_target, matchId)
                                                       : m_client.CompetitorGetNew(m_target);
        if (copy == nullptr)
            return EOutcome::kSkipped;
        copy->CopyFrom(source, m_withTransponders);
        return matchId != QRV_NO_ID ? EOutcome::kUpdated : EOutcome::kAdded;
    }
    QRV_CATCH("CCompetitorCopyLoop::Copy()")
}

void CCompetitorCopyLoop::Synchronize() {
    QRV_TRY {
        m_client.Synchronize();
    }
    QRV_CATCH("CCompetitorCopyLoop::Synchronize()")
}
