#include "controls/ErrorReport.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <link.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <QtCore/QByteArray>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

#include <cerrno>
#include <cstdlib>

#include "common/Package.h"
#include "common/ProgramContext.h"
#include "controls/QRVFont.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

// The product's support contact: the lines boxed on the printed report and the address the e-mail
// goes to. A product built for a reseller changes them here; nothing else refers to them.
const char* const kSupportContact[] = {"Tarvex timing support", "support@tarvex.example"};
const char* const kSupportEmail = "support@tarvex.example";

// The libraries the report names, with their labels: the window controls, the class library, the
// C and the C++ run-time. Labels are 21 characters before ": ", as the operating-system line.
struct ReportedLibrary {
    const char* label;
    const char* library;
};
const ReportedLibrary kReportedLibraries[] = {
    {"Qt Widgets version   : ", "libQt6Widgets.so.6"},
    {"Qt Core version      : ", "libQt6Core.so.6"},
    {"C library version    : ", "libc.so.6"},
    {"C++ library version  : ", "libstdc++.so.6"},
};

std::string FormatTime(const std::tm& time, const char* format) {
    char text[64];
    std::size_t length = std::strftime(text, sizeof text, format, &time);
    return std::string(text, length);
}

std::tm LocalTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Appends `text` to the file in one write sequence; false when the file cannot be opened.
bool AppendToFile(const std::filesystem::path& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return written == text.size();
}

// The version in a library's real file name: "6.4.2" of "libQt6Widgets.so.6.4.2". Empty when the
// name carries no more than the interface number ("libc.so.6").
std::string VersionFromFileName(const std::string& fileName) {
    std::size_t so = fileName.rfind(".so.");
    if (so == std::string::npos)
        return {};
    std::string version = fileName.substr(so + 4);
    if (version.find('.') == std::string::npos)
        return {};
    for (char c : version) {
        if ((c < '0' || c > '9') && c != '.')
            return {};
    }
    return version;
}

QRect DialogUnits(const QFontMetrics& metrics, int x, int y, int width, int height) {
    // Dialog units: a quarter of the average character width, an eighth of the character height.
    int baseX = metrics.averageCharWidth();
    int baseY = metrics.height();
    return QRect(x * baseX / 4, y * baseY / 8, width * baseX / 4, height * baseY / 8);
}

}  // namespace

// ---- Settings -----------------------------------------------------------------------------------

ErrorReportSettings ErrorReportSettings::FromProgram(bool server) {
    QRV_TRY {
        ErrorReportSettings settings;
        settings.server = server;
        const CPackage* package = CPackage::GetProgramPackage();
        if (package != nullptr) {
            settings.productName = package->GetProductName();
            settings.productVersion = package->GetProductVersion();
        }
        settings.programFolder = CProgramContext::GetProgramFolder();
        if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
            settings.userFolder = data;
        else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
            settings.userFolder = std::filesystem::path(home) / ".local" / "share";
        if (!settings.userFolder.empty())
            settings.userFolder /=
                settings.productName.empty() ? std::string("Tarvex") : settings.productName;
        settings.supportContact.assign(std::begin(kSupportContact), std::end(kSupportContact));
        settings.supportEmail = kSupportEmail;
        return settings;
    }
    QRV_CATCH("ErrorReportSettings::FromProgram()")
}

// ---- Report -------------------------------------------------------------------------------------

const char* const CErrorReport::kFileName = "ErrorReport.txt";
const char* const CErrorReport::kNoFunctionText = "Class::Function()";

CErrorReport::CErrorReport(std::vector<std::string> trace, ErrorReportSettings settings)
    : m_trace(std::move(trace)), m_settings(std::move(settings)) {}

std::string CErrorReport::GetWindowTitle() const {
    QRV_TRY {
        return m_settings.productName + " " + GetVariantWord() + " Rescue System.";
    }
    QRV_CATCH("CErrorReport::GetWindowTitle()")
}

std::string CErrorReport::GetFunctionText() const {
    QRV_TRY {
        return m_trace.empty() ? std::string(kNoFunctionText) : m_trace.front();
    }
    QRV_CATCH("CErrorReport::GetFunctionText()")
}

const std::vector<std::string>& CErrorReport::GetSystemLines() const {
    QRV_TRY {
        if (m_systemLines.empty()) {
            m_systemLines.push_back(GetWindowsVersionText());
            for (const ReportedLibrary& library : kReportedLibraries)
                m_systemLines.push_back(library.label + GetDllVersionText(library.library));
        }
        return m_systemLines;
    }
    QRV_CATCH("CErrorReport::GetSystemLines()")
}

std::string CErrorReport::BuildReportText(const std::tm& now) const {
    QRV_TRY {
        const std::string asterisks(73, '*');
        const std::string longRule(73, '-');
        std::string text = "\r\n" + asterisks + "\r\n\r\n";
        text += m_settings.productName + " " + GetVariantWord() + " Exception Report\r\n";
        text += std::string(31, '-') + "\r\n";
        text += "Version: " + VersionToString(m_settings.productVersion, true) + "\r\n";
        text += FormatTime(now, "Date   : %d/%m/%Y\r\n");
        text += FormatTime(now, "Time   : %H:%M:%S\r\n");
        text += "\r\n" + longRule + "\r\n";
        for (const std::string& line : GetSystemLines())
            text += line + "\r\n";
        text += longRule + "\r\n\r\n";
        text += "Function Trace:\r\n";
        text += "===============\r\n";
        if (m_trace.empty())
            text += "No function trace available!\r\n";
        for (const std::string& entry : m_trace)
            text += entry + "\r\n";
        return text;
    }
    QRV_CATCH("CErrorReport::BuildReportText()")
}

std::vector<std::string> CErrorReport::BuildPrintLines(const std::tm& now) const {
    QRV_TRY {
        const std::string boxRule = "+" + std::string(36, '-') + "+";
        const std::string rule(68, '-');
        std::vector<std::string> lines = {boxRule, "| Please send this report to:        |"};
        for (const std::string& contact : m_settings.supportContact)
            lines.push_back(fmt::format("| {:<35}|", contact));
        lines.push_back(boxRule);
        lines.insert(lines.end(), {"", ""});
        lines.push_back(m_settings.productName + " " + GetVariantWord() + " Exception Report.");
        lines.push_back(std::string(34, '-'));
        lines.push_back("Version: " + VersionToString(m_settings.productVersion, true));
        lines.push_back(FormatTime(now, "Date   : %d/%m/%Y"));
        lines.push_back(FormatTime(now, "Time   : %H:%M:%S"));
        lines.push_back("");
        lines.push_back(rule);
        for (const std::string& line : GetSystemLines())
            lines.push_back(line);
        lines.push_back(rule);
        lines.insert(lines.end(), {"", "", "Function Trace:", "==============="});
        if (m_trace.empty())
            lines.push_back("No function trace available!");
        lines.insert(lines.end(), m_trace.begin(), m_trace.end());
        return lines;
    }
    QRV_CATCH("CErrorReport::BuildPrintLines()")
}

bool CErrorReport::WriteErrorReport() {
    QRV_TRY {
        return WriteErrorReport(LocalTimeNow());
    }
    QRV_CATCH("CErrorReport::WriteErrorReport()")
}

bool CErrorReport::WriteErrorReport(const std::tm& now) {
    QRV_TRY {
        const std::string text = BuildReportText(now);
        if (!m_settings.programFolder.empty() && AppendToFile(m_settings.programFolder / kFileName, text)) {
            m_writtenPath = m_settings.programFolder / kFileName;
            return true;
        }
        if (m_settings.userFolder.empty())
            return false;
        std::error_code ec;
        std::filesystem::create_directories(m_settings.userFolder, ec);
        if (!AppendToFile(m_settings.userFolder / kFileName, text))
            return false;
        m_writtenPath = m_settings.userFolder / kFileName;
        return true;
    }
    QRV_CATCH("CErrorReport::WriteErrorReport()")
}

std::filesystem::path CErrorReport::GetReportPath() const {
    QRV_TRY {
        return m_writtenPath.empty() ? m_settings.programFolder / kFileName : m_writtenPath;
    }
    QRV_CATCH("CErrorReport::GetReportPath()")
}

std::string CErrorReport::GetMailAddress() const {
    QRV_TRY {
        QByteArray body = "To reproduce this error I did:\r\n\r\n\r\nBest regards,\r\n\r\n\"";
        body += QByteArray::fromStdString(GetReportPath().string());
        body += "\"";
        QByteArray address = "mailto:";
        address += QUrl::toPercentEncoding(ToQString(m_settings.supportEmail), "@");
        address += "?subject=";
        address += QUrl::toPercentEncoding(ToQString(m_settings.productName + " Error Report"));
        address += "&body=";
        address += body.toPercentEncoding(":,/");
        return address.toStdString();
    }
    QRV_CATCH("CErrorReport::GetMailAddress()")
}

// ---- Versions -----------------------------------------------------------------------------------

std::string GetWindowsVersionText() {
    QRV_TRY {
        utsname name{};
        if (::uname(&name) != 0)
            return "Linux version        : unknown";
        return fmt::format("Linux version        : {} {}, {}", name.release, name.version, name.machine);
    }
    QRV_CATCH("GetWindowsVersionText()")
}

std::string GetDllVersionText(const std::string& library) {
    QRV_TRY {
        std::string text = "Could not load DLL";
        void* handle = ::dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (handle == nullptr)
            return text;
        std::string fullName = library;
        link_map* map = nullptr;
        if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
            map->l_name[0] != '\0') {
            std::error_code ec;
            std::filesystem::path real = std::filesystem::canonical(map->l_name, ec);
            fullName = ec ? std::string(map->l_name) : real.string();
        }
        std::string version = VersionFromFileName(std::filesystem::path(fullName).filename().string());
        if (version.empty()) {
            // The C library keeps its version behind an export rather than in its file name.
            using VersionFunction = const char* (*)();
            auto function = reinterpret_cast<VersionFunction>(::dlsym(handle, "gnu_get_libc_version"));
            if (function != nullptr && function() != nullptr)
                version = function();
        }
        text = version.empty() ? std::string("Cannot determine DLL version.") : version;
        text += ", " + fullName;
        ::dlclose(handle);
        return text;
    }
    QRV_CATCH("GetDllVersionText()")
}

// ---- Window -------------------------------------------------------------------------------------

CErrorReportDialog::CErrorReportDialog(CErrorReport& report, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), m_report(report) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("Server Error:"));  // until the report sets its title
        const QFontMetrics metrics(font());
        setFixedSize(DialogUnits(metrics, 0, 0, 289, 119).size());

        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setGeometry(DialogUnits(metrics, 200, 5, 85, 14));
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);

        auto* print = new QPushButton(QStringLiteral("&Print"), this);
        print->setObjectName(QStringLiteral("print"));
        print->setGeometry(DialogUnits(metrics, 200, 20, 42, 14));
        connect(print, &QPushButton::clicked, this, [this] { PrintErrorReport(m_report, this); });

        auto* email = new QPushButton(QStringLiteral("&Email"), this);
        email->setObjectName(QStringLiteral("email"));
        email->setGeometry(DialogUnits(metrics, 243, 20, 42, 14));
        connect(email, &QPushButton::clicked, this, [this] { SendErrorReport(m_report); });

        m_list = new QListWidget(this);
        m_list->setGeometry(DialogUnits(metrics, 5, 40, 280, 75));

        auto* caption = new QLabel(QStringLiteral("Got exception in function:"), this);
        caption->setTextFormat(Qt::PlainText);
        QRect captionRect = DialogUnits(metrics, 42, 9, 82, 8);
        captionRect.setWidth(std::max(captionRect.width(), caption->sizeHint().width()));
        caption->setGeometry(captionRect);

        m_function = new QLabel(ToQString(CErrorReport::kNoFunctionText), this);
        m_function->setTextFormat(Qt::PlainText);
        m_function->setGeometry(DialogUnits(metrics, 42, 22, 143, 8 + 2));

        auto* icon = new QLabel(this);
        const QRect iconRect = DialogUnits(metrics, 10, 10, 20, 20);
        icon->setPixmap(style()
                            ->standardIcon(QStyle::SP_MessageBoxCritical)
                            .pixmap(std::min(iconRect.width(), iconRect.height())));
        icon->setGeometry(iconRect);
    }
    QRV_CATCH("CErrorReportDialog::CErrorReportDialog()")
}

void CErrorReportDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_filled)
        return;
    m_filled = true;
    raise();
    activateWindow();
    FillErrorReportWindow();
}

void CErrorReportDialog::FillErrorReportWindow() {
    // A report that cannot be built or written must not take the window with it: the operator
    // still sees the trace.
    QRVRunOutermost(
        "CErrorReportDialog::FillErrorReportWindow()",
        [this] {
            QScreen* screen =
                parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
            if (screen != nullptr) {
                const QRect area = screen->geometry();
                move(area.x() + (area.width() - width()) / 2,
                     area.y() + (area.height() - height()) / 2 + 150);
            }
            setWindowTitle(ToQString(m_report.GetWindowTitle()));
            m_report.WriteErrorReport();
            if (!m_report.GetTrace().empty()) {
                m_function->setText(ToQString(m_report.GetTrace().front()));
                for (const std::string& entry : m_report.GetTrace())
                    m_list->addItem(ToQString(entry));
            }
        },
        [](CQRVExceptionPtr exception) {
            // Not the program's reporter: it may be this window.
            CStandardErrorReporter().ReportException("The error report is incomplete", *exception);
        });
}

void ShowErrorReport(CErrorReport& report, QWidget* parent) {
    QRV_TRY {
        CErrorReportDialog dialog(report, report.GetSettings().server ? nullptr : parent);
        dialog.exec();
    }
    QRV_CATCH("ShowErrorReport()")
}

// ---- Print and e-mail ---------------------------------------------------------------------------

void PrintErrorReport(CErrorReport& report, QWidget* parent) {
    QRV_TRY {
        QPrinter printer(QPrinter::HighResolution);
        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            std::filesystem::path pdf = report.GetReportPath();
            pdf.replace_extension(".pdf");
            printer.setOutputFileName(QString::fromStdString(pdf.string()));
        }
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return;
        PrintErrorReport(report, printer);
    }
    QRV_CATCH("PrintErrorReport()")
}

bool PrintErrorReport(const CErrorReport& report, QPrinter& printer) {
    std::vector<std::string> lines;
    if (!QRVRunOutermost(
            "PrintErrorReport()", [&] { lines = report.BuildPrintLines(LocalTimeNow()); },
            [](CQRVExceptionPtr exception) {
                CStandardErrorReporter().ReportException("The error report cannot be printed", *exception);
            }))
        return false;

    printer.setDocName(QStringLiteral("Error report"));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    painter.setFont(PrintFont(font));
    const QFontMetrics metrics = painter.fontMetrics();
    const int lineHeight = metrics.height();
    const int pageHeight = painter.device()->height();
    int y = 0;
    for (const std::string& line : lines) {
        if (y > 0 && y + lineHeight > pageHeight) {
            printer.newPage();
            y = 0;
        }
        painter.drawText(0, y + metrics.ascent(), ToQString(line));
        y += lineHeight;
    }
    return painter.end();
}

void SendErrorReport(const CErrorReport& report) {
    std::string address;
    if (!QRVRunOutermost(
            "SendErrorReport()", [&] { address = report.GetMailAddress(); }, [](CQRVExceptionPtr) {}))
        return;
    QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(address), QUrl::StrictMode));
}
