// CDecoderBarState: what the decoder status bar shows and when its timed prompts come, decided
// without a window. The bar shows one decoder: a connected decoder on a known port shows its
// name on green; a decoder that is not connected (or whose port the client does not hold) keeps
// its last name on red with an empty noise graph; with no decoder the name field says none is
// connected.
//
// Which decoder: a decoder on no port is ignored; a disconnected decoder never replaces a
// connected one; any other report makes the reported decoder the shown one. So after the whole
// list (ascending record id) the bar shows the connected decoder with the highest record id, or,
// with none connected, the decoder with a port and the highest record id.
//
// Timed work, on the owner's clock (milliseconds): the connect question 30 s after the start
// unless a decoder was shown meanwhile; the lost-connection warning 100 ms after the shown
// connected decoder was reported disconnected (only while no modal window is open); the restore
// progress hidden 10 s after the last restore status; every 5 s the restore button follows
// whether passings are offered, except while the progress shows. Tick reports each due item
// once; NextDeadline tells the owner when to tick again.
//
// The server's disk: while its data folder refuses writes, changes and passings wait there and
// the bar says so (with the number of passings) in place of the decoder's name, on red, whatever
// the decoder does; once they are on the disk it says that, on green, for kDiskNoteMs, and then
// shows the decoder again.
//
// Threads: the user-interface thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/Types.h"

class CDecoderBarState {
public:
    static constexpr INT64 kConnectPromptMs = 30000;
    static constexpr INT64 kRestoreCheckMs = 5000;
    static constexpr INT64 kProgressHideMs = 10000;
    static constexpr INT64 kLostWarningMs = 100;
    static constexpr DWORD kNoPort = 0xFFFFFFFF;
    static constexpr INT64 kDiskNoteMs = 10000;

    // What the bar says of the server's disk in place of the decoder's name.
    enum class DiskNote { None, Waiting, Stored };

    // A decoder as the client holds it.
    struct Decoder {
        DWORD recordId = 0;
        DWORD portId = kNoPort;
        DWORD statusId = 0;  // the identifier its status records carry
        bool connected = false;
        bool portKnown = false;  // the client holds its port
        std::string name;
    };

    // What came due at a tick.
    struct Due {
        bool askConnect = false;
        bool warnLost = false;
        bool hideProgress = false;
        // The restore button's new visibility (none: leave it).
        std::optional<bool> restoreButton;
        // The note that everything is on the disk went: the decoder shows again.
        bool diskNoteGone = false;
    };

    using Clock = std::function<INT64()>;
    explicit CDecoderBarState(Clock clock);

    // The bar's window is made: the connect question is armed; the restore checks start.
    void Start();
    // A report of `reported`; `shownNow` is the shown decoder as the client holds it now (none:
    // no decoder shown or it is gone); `mainWindowEnabled`: no modal window is open. True when the
    // noise graph is to be cleared.
    bool SelectDecoder(const Decoder& reported, const Decoder* shownNow, bool mainWindowEnabled);
    // The shown decoder as the client holds it now (none: gone); true when the noise graph is to
    // be cleared.
    bool UpdateDecoder(const Decoder* shownNow);
    // A port went: no decoder is shown until the next report.
    void ForgetDecoder();
    // A status record; true when it is the shown decoder's (its noise is kept).
    bool OnStatus(DWORD statusId, WORD noise);
    void OnRestoreStatus(DWORD done, DWORD total);
    // The server's data folder as the client holds it now (CDMDataFolderState).
    void SetDataFolder(bool waiting, DWORD passings);
    // `restorable`: how many passings the client offers now.
    Due Tick(size_t restorable);
    // When the next timed item is due (none: nothing is armed).
    std::optional<INT64> NextDeadline() const;

    bool HasDecoder() const { return m_shown.has_value(); }
    DWORD GetShownRecordID() const { return m_shown.value_or(QRV_NO_ID); }
    // 1 while the shown decoder is connected on a known port: the name field is green.
    bool IsConnectedMark() const { return m_connectedMark; }
    // Empty while no decoder was ever named: the field says none is connected.
    const std::string& GetName() const { return m_name; }
    bool ShowsNoDecoderText() const { return m_noDecoderText; }
    // "--" without a current noise value, else the value.
    std::string GetNoiseText() const;
    WORD GetLastNoise() const { return m_lastNoise; }
    bool IsProgressVisible() const { return m_progressVisible; }
    DWORD GetProgressDone() const { return m_progressDone; }
    DWORD GetProgressTotal() const { return m_progressTotal; }
    bool IsRestoreButtonVisible() const { return m_restoreButton; }
    DiskNote GetDiskNote() const { return m_diskNote; }
    DWORD GetWaitingPassings() const { return m_waitingPassings; }

private:
    Clock m_clock;
    std::optional<DWORD> m_shown;
    DWORD m_shownStatusId = 0;
    bool m_connectedMark = false;
    bool m_wasConnected = false;
    bool m_noDecoderText = true;
    bool m_noiseKnown = false;
    WORD m_lastNoise = 0;
    std::string m_name;
    bool m_progressVisible = false;
    DWORD m_progressDone = 0;
    DWORD m_progressTotal = 0;
    bool m_restoreButton = false;
    std::optional<INT64> m_connectPromptAt;
    std::optional<INT64> m_lostWarningAt;
    std::optional<INT64> m_progressHideAt;
    std::optional<INT64> m_restoreCheckAt;
    DiskNote m_diskNote = DiskNote::None;
    DWORD m_waitingPassings = 0;
    std::optional<INT64> m_diskNoteHideAt;
};
