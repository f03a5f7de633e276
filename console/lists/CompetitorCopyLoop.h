// CCompetitorCopyLoop: every copy of competitors into a group or run (competitors dropped on the
// event tree, the copy-competitors dialog, the competitor lists) goes through one pass of this
// loop, without a window. For each competitor handed to it:
//   1. the target's competitor with the same car registration is its match; an empty
//      registration never matches, so a competitor without one is always entered as new (an
//      empty registration would otherwise meet the placeholders the server keeps for
//      transponders that belong to no one);
//   2. a match is updated only when the operator says so: the question (CCopyQuestions) offers
//      Yes, No, Yes to all, No to all and Cancel; the "to all" answers hold for the rest of the
//      pass and Cancel ends it (nothing more is asked or queued, what was queued stays queued);
//   3. when transponders are copied, a competitor one of whose transponders is held in the
//      target by another registered competitor (a registration that is not empty and differs) is
//      refused with a message; a holder without a registration does not block;
//   4. the match's editable copy, or a new competitor of the target, takes the competitor over
//      (with or without its transponders). Nothing is sent: Synchronize sends the whole pass in
//      one synchronisation.
//
// Ownership: the client and the questions are lent and must outlive the loop.
// Threads: the user-interface thread (the client's).
#pragma once

#include <string>

#include "platform/Types.h"

class CBaseCompetitor;
class CRMComm;

// The question dialog's answers: the system's IDYES, IDNO and IDCANCEL and its own two.
namespace QuestionAnswer {
inline constexpr int kNone = 0;
inline constexpr int kCancel = 2;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
inline constexpr int kYesToAll = 8;
inline constexpr int kNoToAll = 9;
}  // namespace QuestionAnswer

// What the loop asks and tells the operator.
class CCopyQuestions {
public:
    virtual ~CCopyQuestions() = default;
    // Whether to update a competitor already entered: one of QuestionAnswer's answers.
    virtual int AskUpdate(const std::string& caption, const std::string& question) = 0;
    // A message with an information icon and OK.
    virtual void Inform(const std::string& caption, const std::string& text) = 0;
};

// The owner's competitor whose car registration equals `registration` byte for byte (the lowest
// id first); none for an empty registration or an owner the client does not hold.
CBaseCompetitor* FindByRegistration(CRMComm& client, DWORD ownerId, const std::string& registration);

class CCompetitorCopyLoop {
public:
    enum class EOutcome { kAdded, kUpdated, kSkipped, kRefused, kCancelled };

    // `targetId`: a group (or event) or a run. `withTransponders`: the copies take the
    // competitors' transponders (and a transponder clash refuses); without, new competitors
    // carry none and updated ones keep theirs.
    CCompetitorCopyLoop(CRMComm& client, CCopyQuestions& questions, DWORD targetId, bool withTransponders);

    // One competitor; queued, not sent.
    EOutcome Copy(const CBaseCompetitor& source);
    // One synchronisation for everything queued so far.
    void Synchronize();

    bool IsCancelled() const { return m_remembered == QuestionAnswer::kCancel; }
    // The remembered answer: none, Yes to all, No to all or Cancel.
    int GetRemembered() const { return m_remembered; }
    DWORD GetTargetID() const { return m_target; }

    // The texts of a target: a run's, else a group's.
    struct CTexts {
        const char* question;
        const char* caption;
        const char* refusal;
    };
    static CTexts TextsFor(DWORD targetId);

private:
    // Whether the operator lets `source` update its match.
    bool AgreesToUpdate(const CBaseCompetitor& source);

    CRMComm& m_client;
    CCopyQuestions& m_questions;
    DWORD m_target;
    bool m_withTransponders;
    int m_remembered = QuestionAnswer::kNone;
};
