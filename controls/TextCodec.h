// The one pair of helpers through which text crosses between the system's 8-bit text (code page
// 1252: race data, message bodies, data files, translated language texts) and Qt's QString. Every
// other part of the program keeps its text 8-bit; convert only where a widget, a file name from a
// dialog or another Qt interface is involved.
//
// Threads: any thread; no state.
#pragma once

#include <QtCore/QString>

#include <string>
#include <string_view>

// Code page 1252 to Unicode, by the code page's one table (CCodePageText::ToUnicode): every byte
// has a character, the five bytes the code page leaves undefined the control characters of the
// same number, so that FromQString gives them back unchanged.
QString ToQString(std::string_view text);

// Unicode to code page 1252, as CCodePageText::Fit stores it (common/CodePageText.h): a letter
// the code page cannot hold becomes its nearest letters ("Ł" -> "L"), or '?' when it has none; a
// surrogate pair counts as one character. Windows where an operator types a text tell what
// changes before they store it (controls/StorableTexts.h).
std::string FromQString(const QString& text);
