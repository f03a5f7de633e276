// Text from a UTF-8 page or document back into the system's 8-bit code page 1252: the way back of
// CXmlDocument::TextToUTF8, for what a browser posts and what a UTF-8 feed page carries. A
// character that code page has no byte for, and a byte that is no UTF-8, become '?'; `exact` (when
// given) tells whether none did, so that a caller can refuse rather than store a '?'.
// Any thread; no state.
#pragma once

#include <string>

std::string UTF8ToText(const std::string& text, bool* exact = nullptr);
