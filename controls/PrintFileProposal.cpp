/*
 * Builds the proposed path of a PDF from a folder and the title of what is printed. The title is
 * cleaned first and shortened afterwards, so the ending is added last and never cut.
 * PreparePrinter belongs before the print dialog and RememberOutput after it; both use the same
 * CFileFolder section.
 */
#include "controls/PrintFileProposal.h"

#include <QtCore/QDir>
#include <QtPrintSupport/QPrinter>

#include "controls/FileFolder.h"
#include "controls/ListExport.h"

namespace {

constexpr const char* kFallbackName = "Tarvex";

bool IsForbidden(QChar c) {
    return c.category() == QChar::Other_Control || CListExport::IsForbiddenInFilename(c.unicode());
}

}  // namespace

QString CPrintFileProposal::GetFolder(const QString& documents, const QString& home) {
    return CFileFolder::DocumentsOrHome(documents, home);
}

QString CPrintFileProposal::GetFolder() {
    return CFileFolder::DocumentsOrHome();
}

QString CPrintFileProposal::GetFileName(const QString& title) {
    QString name;
    name.reserve(title.size());
    for (const QChar c : title)
        name += IsForbidden(c) ? QChar(' ') : c;
    // Trims the ends and joins runs of blanks, including those just made from forbidden
    // characters: "A/:B" becomes "A B".
    name = name.simplified();
    // A leading dot would hide the file; a trailing one reads as an empty extension.
    while (!name.isEmpty() && (name.front() == '.' || name.front() == ' '))
        name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == '.' || name.back() == ' '))
        name.chop(1);
    if (name.isEmpty())
        name = QString::fromLatin1(kFallbackName);
    // The ending counts towards the limit: 4 of the 200 bytes are taken, so a title of two-byte
    // letters is cut to 98 of them.
    const QString suffix = QStringLiteral(".pdf");
    // Cut whole characters (a surrogate pair stays together) until the name fits.
    while (name.size() > 1 && (name + suffix).toUtf8().size() > kMaxNameBytes) {
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
        // A cut can bring an inner blank or dot to the end, so the end is cleaned again before the
        // next measurement.
        while (!name.isEmpty() && (name.back() == '.' || name.back() == ' '))
            name.chop(1);
    }
    return name + suffix;
}

QString CPrintFileProposal::Propose(const QString& folder, const QString& title) {
    return QDir(folder).filePath(GetFileName(title));
}

void CPrintFileProposal::PreparePrinter(QPrinter& printer, const QString& title) {
    printer.setDocName(title);
    // A non-empty output file name makes QPrinter print into a file, so a printer with another
    // output format must not be given one.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        printer.setOutputFileName(Propose(CFileFolder::Proposed(CFileFolder::kPrintSection), title));
}

void CPrintFileProposal::RememberOutput(const QPrinter& printer) {
    if (!printer.outputFileName().isEmpty())
        CFileFolder::Remember(CFileFolder::kPrintSection, printer.outputFileName());
}
