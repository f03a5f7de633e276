// A PDF file read back with the poppler tools: its page count and page size (pdfinfo) and its
// text as laid out on the pages (pdftotext -layout), for the tests of printed output.
#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace pdfreadback {

inline std::string Output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return process.readAllStandardOutput().toStdString();
}

// The value of a "Name:" line of pdfinfo, without the blanks in front; empty when missing.
inline std::string Info(const std::string& file, const std::string& name) {
    std::istringstream lines(Output(QStringLiteral("pdfinfo"), {QString::fromStdString(file)}));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(name + ":", 0) == 0) {
            const std::size_t value = line.find_first_not_of(' ', name.size() + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    }
    return {};
}

inline int Pages(const std::string& file) {
    const std::string pages = Info(file, "Pages");
    return pages.empty() ? 0 : std::stoi(pages);
}

// The text of every page, in page order.
inline std::vector<std::string> PageTexts(const std::string& file) {
    std::vector<std::string> pages;
    std::string text = Output(QStringLiteral("pdftotext"),
                              {QStringLiteral("-layout"), QString::fromStdString(file), QStringLiteral("-")});
    std::size_t start = 0;
    for (std::size_t feed = text.find('\f'); feed != std::string::npos; feed = text.find('\f', start)) {
        pages.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    return pages;
}

// The words of the first line of `text` that contains `needle`; empty when none does.
inline std::vector<std::string> WordsOfLineWith(const std::string& text, const std::string& needle) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(needle) == std::string::npos)
            continue;
        std::istringstream words(line);
        std::vector<std::string> result;
        for (std::string word; words >> word;)
            result.push_back(word);
        return result;
    }
    return {};
}

}  // namespace pdfreadback
