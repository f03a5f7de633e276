// CPassingCounterDialog: the passing counter of the passing view, a small black window with a
// large two-place seven-segment number that counts the passings of the run being timed
// (CPassingCounter decides what counts), a reset button ("Reset F12") and a beep box. It follows
// the run being timed on its own (CActiveRunFollower), counting from 0 when it takes up a run; a
// clear of the run's lap rows sets it to 0; a run that stops being timed leaves the number
// standing. While the beep box is ticked each counted passing plays "Sounds/decoderbeep.wav" of
// the program folder, cutting off the sound of the passing before (CPassingSound).
//
// The passing view makes it hidden and shows it on F12 (which also resets it) and on the timing
// panel's command (which does not). Profile: "Operator"/"BeepOnPassing" (0 or 1, default 0), the
// beep box, read when the window is made and written when it goes; the placement under
// "PassingCounterScreen".
//
// Ownership: the passing view owns the dialog (a CPassingTool); the client and the look are lent.
// Threads: the user-interface thread only.
#pragma once

#include <QtCore/QProcess>

#include <memory>
#include <string>

#include "console/passings/ActiveRunFollower.h"
#include "console/passings/PassingCounter.h"
#include "console/timing/PassingView.h"
#include "controls/QRVDialog.h"

class CQRVButton;
class CQRVSegmentCtrl;
class QCheckBox;

// How a beep is played.
class CPassingSound {
public:
    virtual ~CPassingSound() = default;
    // Stops the sound still playing, if any.
    virtual void Stop() = 0;
    // Starts the sound file without waiting; a missing file plays nothing.
    virtual void Play(const std::string& file) = 0;
};

// Plays a sound file with the system's sound player ("aplay"); without one, nothing.
class CPlayerSound : public CPassingSound {
public:
    ~CPlayerSound() override;
    void Stop() override;
    void Play(const std::string& file) override;

private:
    std::unique_ptr<QProcess> m_player;
};

class CPassingCounterDialog : public CQRVDialog, public CPassingTool, private CActiveRunListener {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10525;
    static constexpr const char* kSection = "Operator";
    static constexpr const char* kBeepKey = "BeepOnPassing";
    static constexpr const char* kPlacement = "PassingCounterScreen";
    static constexpr const char* kSoundFile = "Sounds/decoderbeep.wav";

    explicit CPassingCounterDialog(QWidget* parent = nullptr);
    // Writes the beep box and the placement.
    ~CPassingCounterDialog() override;

    // Null: the system's player.
    void SetSound(std::unique_ptr<CPassingSound> sound);

    // ---- CPassingTool ----
    void Initialize(CQRVInterface* look, CRMComm* client) override;
    void Show() override;
    void ResetCounter() override;

    BOOL OnInitDialog() override;
    void OnResetButton();

    const CPassingCounter& GetCounter() const { return m_counter; }
    const CActiveRunFollower& GetFollower() const { return m_follower; }
    CQRVSegmentCtrl* GetDisplay() const { return m_display; }
    CQRVButton* GetResetButton() const { return m_reset; }
    QCheckBox* GetBeepBox() const { return m_beep; }
    const std::string& GetSoundFile() const { return m_soundFile; }

private:
    // ---- CActiveRunListener ----
    void OnRunConnected(CRun* run, CRMLapView* lapView) override;
    void OnLapRowAdded(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnLapRowsCleared() override;

    void UpdatePassingCounter();
    void PaintBlack();
    // The button's signal, at the top of the user-interface thread.
    void OnResetClicked();

    CQRVButton* m_reset = nullptr;
    CQRVSegmentCtrl* m_display = nullptr;
    QCheckBox* m_beep = nullptr;
    std::string m_soundFile;
    CPassingCounter m_counter;
    std::unique_ptr<CPassingSound> m_sound;
    CActiveRunFollower m_follower;
};
