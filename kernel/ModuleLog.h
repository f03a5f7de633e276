// CModuleLog: the log file of one module, "Log/<name><MMDDYYYY>.log" in the program folder.
//
// Opening writes a banner with the date and a start line with the module's version; every entry
// is one line, with or without the time of day; closing writes a stop line and a closing banner
// followed by an empty line. Each line goes to the operating system in one write(2) as soon as it
// is made (there is no buffer in the program), so the log survives a crash of the program.
//
// The file is named after the day it was opened: a run that passes midnight keeps writing into
// it. While one log object holds a file, a second opening of the same file (by another module or
// program that gives the same name on the same day) fails: the file is locked with flock.
//
// Ownership: the module owns its log (CBaseModule holds one). The destructor closes the file
// without writing the stop lines; a module that wants them calls CBaseModule::CloseLog first.
// Threads: the module's thread only.
#pragma once

#include <filesystem>
#include <string>

#include "platform/Types.h"

class CModuleLog {
public:
    CModuleLog() = default;
    ~CModuleLog();

    CModuleLog(const CModuleLog&) = delete;
    CModuleLog& operator=(const CModuleLog&) = delete;

    // Opens (creating it when missing) today's file of `name` in the "Log" folder of the program
    // folder, which is created when missing; an open file is closed first. `truncate` not 0
    // starts the file empty. Writes the banner and the start line "<name> started (vM.m build
    // b)" with the numbers of `moduleVersion`. Returns 1 when the file is open, 0 when not (it
    // cannot be created, another log holds it, or the name would lead out of the folder).
    int Open(const std::string& name, DWORD moduleVersion, int truncate);
    // Appends "<HH:MM:SS> - <text>\r\n" (withTime not 0) or "<text>\r\n"; nothing when closed. A
    // failed write is not reported.
    void Write(const std::string& text, int withTime);
    // Writes the stop line and the closing banner and closes the file; nothing when closed.
    void Close(const std::string& name);

    bool IsOpen() const { return m_file >= 0; }
    // The "Log" folder (ending in '/') once Open has run; empty before.
    const std::string& GetFolder() const { return m_folder; }
    // The path of the open file; empty while closed.
    const std::filesystem::path& GetPath() const { return m_path; }

private:
    void WriteLine(const std::string& line);
    void CloseFile();

    int m_file = -1;  // file descriptor; -1 while closed
    std::string m_folder;
    std::filesystem::path m_path;
};
