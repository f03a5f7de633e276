// Text from a UTF-8 page or document back into the system's 8-bit code page 1252: the way back of
// CXmlDocument::TextToUTF8, for what a browser posts and what a UTF-8 feed page carries. It stores
// what a window stores of the same text (CCodePageText::Fit, common/CodePageText.h): a letter the
// code page lacks becomes its nearest letters ("Ł" -> "L"), or '?' when it has none, and a byte
// that is no UTF-8 becomes '?'; `exact` (when given) tells whether nothing changed, so that a
// caller can refuse rather than store a changed text.
// Any thread; no state.
#pragma once

#include <string>

std::string UTF8ToText(const std::string& text, bool* exact = nullptr);
