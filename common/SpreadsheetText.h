// A text made fit for one field or cell of a file that a spreadsheet opens (the list exports'
// CSV, text and HTML files, the competitor export). Names and other texts come from imports and
// peers, so a field could otherwise become a live formula ("=HYPERLINK(...)") or break the file's
// rows and columns.
//
// - A tab, carriage return or line feed becomes one blank (a CR LF pair one blank too): no field
//   starts a new row or shifts the columns, whatever the separator and the reader.
// - A text that a spreadsheet could take for a formula gets an apostrophe in front, the usual
//   mark of a text cell: one starting with '=' or '@', or with '+' or '-' and
//   holding a letter, a bracket or operator, or a sign right after a digit ("+SUM(A1)", "-2+3").
//   Signed numbers and times and the placeholders the lists show stay as they are ("-", "+1.350",
//   "-3.5", "+1:02.345", "-.---", "--- 12 ---"). The start is judged as a spreadsheet reads it:
//   after any blanks and any double quotes the text carries itself ('"=1+1"', ' "=3+4"'), which a
//   reader may take for the field's quotes and take off.
// Every other text, numbers and the texts the lists show ("DNF", "2 Laps"), is returned unchanged.
//
// Bytes are not decoded: 8-bit text in any code page, and UTF-8, pass unchanged but for the
// characters named. Any thread; no state.
#pragma once

#include <string>
#include <string_view>

std::string SpreadsheetField(std::string_view text);

// The text a spreadsheet field of SpreadsheetField stood for: the apostrophe it put in front of a
// formula-like text is taken off; every other text is returned unchanged.
std::string FromSpreadsheetField(std::string_view field);
