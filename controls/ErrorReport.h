// The error report: what the operator sees and keeps when a CQRVException reaches the outermost
// handler of a program. CErrorReport holds the report and decides everything about it (window
// title, the text appended to "ErrorReport.txt", the printed lines, the e-mail address) without a
// display; CErrorReportDialog shows it, and PrintErrorReport and SendErrorReport carry out the
// dialog's two commands.
//
// The console and the remote console report as "Interface"; the timing server as "Server",
// without a parent window.
//
// Ownership: a CErrorReport copies the trace it reports, so the exception may go as soon as the
// report exists. The dialog refers to a report that outlives it.
// Threads: CErrorReport and the version functions on any thread (one thread per object); the
// dialog and the Qt functions on the user-interface thread only.
#pragma once

#include <QtWidgets/QDialog>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Types.h"

class QLabel;
class QListWidget;
class QPrinter;

// What a report shows of the product and where it is kept.
struct ErrorReportSettings {
    std::string productName;
    DWORD productVersion = 0;
    // "ErrorReport.txt" goes here ...
    std::filesystem::path programFolder;
    // ... or here, when the program folder cannot take it (read-only installation).
    std::filesystem::path userFolder;
    // The lines printed in the box under "Please send this report to:".
    std::vector<std::string> supportContact;
    std::string supportEmail;
    // The timing server's wording ("Server" in place of "Interface").
    bool server = false;

    // The program's package (product name and version, program folder), the per-user data
    // folder ($XDG_DATA_HOME or ~/.local/share, then the product name) and the product's support
    // contact.
    static ErrorReportSettings FromProgram(bool server);
};

class CErrorReport {
public:
    // "ErrorReport.txt"
    static const char* const kFileName;
    // The text of the function label while no trace replaces it.
    static const char* const kNoFunctionText;

    CErrorReport(std::vector<std::string> trace, ErrorReportSettings settings);

    const std::vector<std::string>& GetTrace() const { return m_trace; }
    const ErrorReportSettings& GetSettings() const { return m_settings; }

    // "<product> Interface Rescue System." (or "Server").
    std::string GetWindowTitle() const;
    // The first trace entry, or kNoFunctionText without a trace.
    std::string GetFunctionText() const;

    // The operating-system line and the four library lines, without line ends. Taken from the
    // running program on first use; SetSystemLines fixes them (tests compare whole reports).
    const std::vector<std::string>& GetSystemLines() const;
    void SetSystemLines(std::vector<std::string> lines) { m_systemLines = std::move(lines); }

    // One report as appended to the report file, for the local time `now`.
    std::string BuildReportText(const std::tm& now) const;
    // The printed lines, top to bottom, for the local time `now`.
    std::vector<std::string> BuildPrintLines(const std::tm& now) const;

    // Appends one report (local time now, or `now`) to the report file in the program folder or,
    // when that cannot be opened for writing, in the user folder. Returns false when neither
    // took it; nothing is reported to the user then.
    bool WriteErrorReport();
    bool WriteErrorReport(const std::tm& now);
    // The report file written last, else the one in the program folder.
    std::filesystem::path GetReportPath() const;

    // The mailto: address that opens a new e-mail to the support address with the report file's
    // path in its body. Every part that comes from settings or the file system is
    // percent-encoded, so none of it can add fields to the address.
    std::string GetMailAddress() const;

private:
    std::string GetVariantWord() const { return m_settings.server ? "Server" : "Interface"; }

    std::vector<std::string> m_trace;
    ErrorReportSettings m_settings;
    mutable std::vector<std::string> m_systemLines;
    std::filesystem::path m_writtenPath;
};

// "Linux version        : <release> <version>, <machine>" of the running kernel.
std::string GetWindowsVersionText();
// "<version>, <full path>" of a shared library already loaded into the program (by soname, as
// "libc.so.6"): "Could not load DLL" when it is not loaded, "Cannot determine DLL version." and
// the path when neither its file name nor an export tells the version. Never loads a library:
// a failing program should not take in new code to describe itself.
std::string GetDllVersionText(const std::string& library);

// The error report window: the trace with its first function, OK, "&Print" and "&Email". When it
// first shows it comes to the front, stays on top, centres itself 150 pixels below the middle of
// the screen and appends the report to the report file (every opening appends one).
class CErrorReportDialog : public QDialog {
public:
    CErrorReportDialog(CErrorReport& report, QWidget* parent);

    QLabel* GetFunctionLabel() const { return m_function; }
    QListWidget* GetTraceList() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Positions the window, sets its title, writes the report and fills label and list.
    void FillErrorReportWindow();

    CErrorReport& m_report;
    QLabel* m_function = nullptr;
    QListWidget* m_list = nullptr;
    bool m_filled = false;
};

// Shows the report window modally over `parent` (without a parent for the server's report) and
// returns when the operator has closed it.
void ShowErrorReport(CErrorReport& report, QWidget* parent);

// Lets the operator choose a printer (a PDF file when no printer is installed) and prints the
// report; a cancelled dialog prints nothing.
void PrintErrorReport(CErrorReport& report, QWidget* parent);
// Prints the report on `printer` as a document named "Error report", in 10-point "Courier New"
// (or the system's fixed-pitch font), continuing on further pages when the trace is long.
// Returns false when the printer could not be started.
bool PrintErrorReport(const CErrorReport& report, QPrinter& printer);

// Opens a new e-mail to the support address in the user's mail program. Its failure is not
// reported.
void SendErrorReport(const CErrorReport& report);
