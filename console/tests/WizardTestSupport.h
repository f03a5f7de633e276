// What the wizard tests share: a page that answers the frame's questions from a plain set of
// answers and counts them; a runner that walks a wizard's navigation through a table of steps
// (Start, Next, Back, Cancel, the timer's automatic advance), checking after each step which page
// is current and how the step ended; and, for the tests that open real wizards, the acts run on
// each wizard as it shows and its picture.
//
// Threads: the test's thread (the user-interface thread).
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/shell/WizardDialog.h"
#include "console/shell/WizardNavigation.h"
#include "console/tests/ConsoleTestSupport.h"

namespace wizardtest {

// How a page answers; the defaults are a page that lets the wizard go anywhere.
struct Answers {
    bool skip = false;
    bool next = true;
    bool nextEnabled = true;
    bool previousEnabled = true;
    bool cancelEnabled = true;
    bool finished = false;
    bool cancel = true;
    bool autoNext = false;
};

// Counts the questions it is asked, so that a table can say which the frame must not ask.
class FakePage : public CWizardPageAnswers {
public:
    explicit FakePage(Answers answers = {}) : answers(answers) {}
    int SkipPage() override { return answers.skip; }
    void ShowPage(bool shown) override { this->shown = shown; }
    int OnNext() override {
        ++onNext;
        return answers.next;
    }
    int IsPreviousEnabled() override {
        ++previousAsked;
        return answers.previousEnabled;
    }
    int IsNextEnabled() override {
        ++nextEnabledAsked;
        return answers.nextEnabled;
    }
    int IsCancelEnabled() override { return answers.cancelEnabled; }
    int IsFinished() override {
        ++finishedAsked;
        return answers.finished;
    }
    int CancelPage() override {
        ++cancelAsked;
        return answers.cancel;
    }
    int AutoNavigateToNextPage() override { return answers.autoNext; }

    Answers answers;
    bool shown = false;
    int onNext = 0;
    int previousAsked = 0;
    int nextEnabledAsked = 0;
    int finishedAsked = 0;
    int cancelAsked = 0;
};

using End = CWizardNavigation::End;

// One step of a table: what is done, the page current after it and how it ended. Next is the
// unforced step (the page before the last is not asked), NextForced the Next button and Enter.
struct Step {
    enum Kind { Start, Next, NextForced, Back, Cancel, Auto } kind;
    int current;
    End end = End::None;
};

// Runs `steps` in turn on `navigation`, each under a trace of its number.
inline void RunSteps(CWizardNavigation& navigation, const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Step& step = steps[i];
        End end = End::None;
        switch (step.kind) {
            case Step::Start:
                end = navigation.Start();
                break;
            case Step::Next:
                end = navigation.ShowNextPage(false);
                break;
            case Step::NextForced:
                end = navigation.ShowNextPage(true);
                break;
            case Step::Back:
                navigation.ShowPreviousPage();
                break;
            case Step::Cancel:
                end = navigation.Cancel();
                break;
            case Step::Auto:
                end = navigation.CheckAutoNext();
                break;
        }
        EXPECT_EQ(navigation.GetCurrent(), step.current);
        EXPECT_EQ(end, step.end);
    }
}

// Runs acts in turn, one on each modal wizard of type Wizard that shows while the test runs the
// event loop (a timer looks at the active modal window every 10 ms); nothing once the acts are used
// up. Stop (or the runner's end) ends the looking.
template <class Wizard>
class EachShown {
public:
    using Act = std::function<void(Wizard&)>;
    // What becomes of a wizard its act left open: kLeaveOpen, it goes on as the act left it (and
    // takes no second act); kReject, it is rejected, so that a failed act never waits for the
    // operator.
    enum EOpenAfter { kLeaveOpen, kReject };

    void Start(std::vector<Act> acts, EOpenAfter openAfter) {
        m_acts = std::move(acts);
        m_openAfter = openAfter;
        m_timer = std::make_unique<QTimer>();
        m_timer->setInterval(10);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
            auto* shown = qobject_cast<Wizard*>(QApplication::activeModalWidget());
            if (shown == nullptr || shown == m_handled || m_acts.empty())
                return;
            m_handled = shown;
            Act act = std::move(m_acts.front());
            m_acts.erase(m_acts.begin());
            act(*shown);
            if (m_openAfter == kReject) {
                if (shown->isVisible())
                    shown->done(QDialog::Rejected);
                // The next wizard may be made at the same address.
                m_handled = nullptr;
            }
        });
        m_timer->start();
    }
    void Stop() { m_timer.reset(); }

private:
    std::vector<Act> m_acts;
    EOpenAfter m_openAfter = kLeaveOpen;
    QPointer<Wizard> m_handled;
    std::unique_ptr<QTimer> m_timer;
};

// The wizard as its buttons stand after the frame's next tick: saved under `name` with
// TARVEX_SHOTS, and checked that nothing in it is clipped.
inline void Shot(CWizardDialog& wizard, const std::string& name) {
    wizard.OnTimer();
    QApplication::processEvents();
    consoletest::SaveShot(wizard, name);
    consoletest::ExpectNothingClipped(wizard);
}

}  // namespace wizardtest
