// CDFSerialPort: the scoreboard serial line. It queues the records (one line of text each) by
// record key, so that records of a lower record class overtake queued records of a higher class
// and records of one class leave in the order they came, and writes them one by one on a writer
// thread of its own; the datafeed module's thread only queues, so a slow line (9600 baud by
// default) never holds it up.
//
// Record key: record class in the top four bits, a sequence number in the low 28 (the output
// stream forms it). While the queue holds more than the queue limit, records of class 2 and up
// are dropped and counted (class 1, the flag and heartbeat records, always passes); a refresh
// resends the information records once the line has caught up.
//
// The port is "COM" n on the device the settings table gives for it; failures to open it are
// logged ("Error: COMn - Cannot open port." and the like) and leave the port closed, so the
// statistics show port 0. Closing never waits for the line: a write in progress is cut short.
//
// Ownership: the output stream owns one for the life of the datafeed, opens and closes it.
// Threads: the datafeed module's thread calls every public operation; the writer thread exists
// while the port is open. m_queueMutex guards the queue, the byte counters, the data rate, the
// drop counters and the stop flag; it is never held while the line is written to. m_port is
// opened and closed by the module thread only while no writer thread runs, and written by the
// writer thread in between.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <string>
#include <thread>

#include "platform/Mutex.h"
#include "platform/SerialPort.h"
#include "platform/Types.h"
#include "server/datafeed/DataRate.h"

class CKXBuffer;
class CLogRelay;

class CDFSerialPort {
public:
    static constexpr std::size_t kDefaultQueueLimit = 64 * 1024;
    // Where a record key keeps its record class.
    static constexpr int kRecordClassShift = 28;

    explicit CDFSerialPort(CLogRelay& log);
    // ClosePort.
    virtual ~CDFSerialPort();

    CDFSerialPort(const CDFSerialPort&) = delete;
    CDFSerialPort& operator=(const CDFSerialPort&) = delete;

    // Closes the port if it is open, then opens "COM" `portNumber` on `device` with the baud rate,
    // parity index (0 none, 1 even, 2 odd, 3 mark, 4 space), data bits and stop-bits index (0 one,
    // 1 one and a half, 2 two), discards what the line still held and starts the writer. The
    // counters and the data rate start again at 0. Returns 1 when open, 0 after a logged failure.
    int OpenPort(int portNumber, const std::string& device, int baudRate, BYTE parity, BYTE dataBits,
                 BYTE stopBits);
    // Empties the queue, ends the writer (cutting a write in progress short) and closes the port;
    // nothing when the port is closed.
    void ClosePort();
    // Empties the queue; a record being written at that moment is still completed.
    void ClearPort();
    // Queues the record while the port is open (replacing a queued record of the same key); drops
    // it while the port is closed. Empty texts are never queued.
    void WriteToPort(DWORD key, const std::string& text);

    // Appends port number (0 while closed), bytes queued, bytes sent and data rate (int32 each).
    void StatisticsToMessage(CKXBuffer& message);
    // Takes a data-rate sample and returns the rate in bits per second.
    int GetDataRate();

    bool IsOpen() const { return m_open; }
    // The port number while open, else 0.
    int GetPortNumber() const { return m_open ? m_portNumber : 0; }
    // 0: no limit.
    void SetQueueLimit(std::size_t bytes);
    int GetBytesQueued();
    int GetBytesSent();
    // Records dropped because the queue was full, since the port was opened.
    DWORD GetDroppedRecords();

private:
    void PushString(DWORD key, const std::string& text);
    void WriterThread();
    void SendString(const std::string& text);

    CLogRelay& m_log;
    BYTE m_portNumber = 0;
    bool m_open = false;  // module thread only
    platform::SerialPort m_port;
    std::thread m_writer;

    platform::Mutex m_queueMutex;
    std::condition_variable m_queueChanged;  // a record was queued, or the writer is to stop
    std::map<DWORD, std::string> m_queue GUARDED_BY(m_queueMutex);  // smallest key leaves first
    bool m_stop GUARDED_BY(m_queueMutex) = false;
    COutputCounters m_counters GUARDED_BY(m_queueMutex);
    std::size_t m_queueLimit GUARDED_BY(m_queueMutex) = kDefaultQueueLimit;
    DWORD m_dropped GUARDED_BY(m_queueMutex) = 0;
    DWORD m_droppedInRun GUARDED_BY(m_queueMutex) = 0;  // since the queue became full
    bool m_writeFailed = false;  // writer thread only; a failure is logged once per opening
};
