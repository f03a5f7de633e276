// What the wizard frames' tests share: a page that answers the frame's questions from a plain set
// of answers and counts them, and a runner that walks a wizard's navigation through a table of
// steps (Start, Next, Back, Cancel, the timer's automatic advance), checking after each step which
// page is current and how the step ended.
//
// Threads: the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "console/shell/WizardNavigation.h"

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

}  // namespace wizardtest
