// Where a print into a file proposes to write, the same for every print of the programs: the
// user's documents folder (the home folder when the desktop names none or it does not exist, never
// the folder the program happened to start from; CFileFolder::DocumentsOrHome, which this file
// builds on) and a name made from what is printed.
//
// Plain functions of their inputs, besides GetFolder() and PreparePrinter, which ask
// QStandardPaths (so a test points them elsewhere with XDG_CONFIG_HOME and HOME). Threads: any
// for the plain functions; the user-interface thread for PreparePrinter.
#pragma once

#include <QtCore/QString>

class QPrinter;

class CPrintFileProposal {
public:
    // The longest name proposed, in UTF-8 bytes with ".pdf" (file systems hold 255).
    static constexpr int kMaxNameBytes = 200;

    // `documents` as the desktop names it (may be empty or missing), else `home`.
    static QString GetFolder(const QString& documents, const QString& home);
    static QString GetFolder();
    // `title` made a file name ending in ".pdf": the characters no file name here or on a
    // memory stick may hold (" * / : < > ? [ ] \ { } | and control characters) become blanks,
    // runs of blanks one, no blank or dot at either end; an empty title gives the product's name.
    static QString GetFileName(const QString& title);
    static QString Propose(const QString& folder, const QString& title);
    static QString Propose(const QString& title) { return Propose(GetFolder(), title); }
    // The job and the PDF are named `title`; a printer that prints into a file (a computer
    // without printers) proposes `title` in the folder of the last print into a file, else in
    // GetFolder() (CFileFolder), in the print dialog.
    static void PreparePrinter(QPrinter& printer, const QString& title);
    // After the print dialog: the folder of the file it prints into, if any, is the last one.
    static void RememberOutput(const QPrinter& printer);
};
