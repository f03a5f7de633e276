// What the printing tests read back of a PDF they printed: its page count and title (pdfinfo), each
// page's text as laid out (pdftotext -layout), and each page's size and words with their boxes in
// points from the page's top-left corner (pdftotext -bbox).
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <string>
#include <vector>

namespace pdfpages {

// Runs the poppler tools on a printed PDF and turns what they write into values the tests can
// compare. Every reader here goes through Output, which waits up to 30 seconds for the program. A
// timeout is recorded as a test failure but does not stop the caller, which then parses whatever
// was written.
inline std::string Output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    return process.readAllStandardOutput().toStdString();
}

inline int Pages(const QString& pdf) {
    const std::string info = Output("pdfinfo", {pdf});
    QRegularExpressionMatch match =
        QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromStdString(info));
    // Without a "Pages:" line the count is 0, and PageTexts then returns an empty list.
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Pages count from 1, as pdftotext numbers them.
inline std::string PageText(const QString& pdf, int page) {
    return Output("pdftotext",
                  {"-f", QString::number(page), "-l", QString::number(page), "-layout", pdf, "-"});
}

inline std::vector<std::string> PageTexts(const QString& pdf) {
    std::vector<std::string> pages;
    for (int page = 1, count = Pages(pdf); page <= count; ++page)
        pages.push_back(PageText(pdf, page));
    return pages;
}

inline std::string Title(const QString& pdf) {
    const std::string info = Output("pdfinfo", {pdf});
    // The multiline option lets ^ and $ match at each line of pdfinfo's output, not just at its
    // two ends.
    QRegularExpressionMatch match =
        QRegularExpression("^Title:\\s*(.*)$", QRegularExpression::MultilineOption)
            .match(QString::fromStdString(info));
    return match.hasMatch() ? match.captured(1).trimmed().toStdString() : std::string();
}

struct SWord {
    double xMin, yMin, xMax, yMax;
    std::string text;
};
struct SPageWords {
    double width = 0;
    double height = 0;
    std::vector<SWord> words;
};

inline std::vector<SPageWords> PageWords(const QString& pdf) {
    const QString html = QString::fromStdString(Output("pdftotext", {"-bbox", pdf, "-"}));
    static const QRegularExpression page("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">");
    // The optional minus signs keep words that begin left of or above the page's corner.
    static const QRegularExpression word(
        "<word xMin=\"(-?[\\d.]+)\" yMin=\"(-?[\\d.]+)\" xMax=\"(-?[\\d.]+)\" "
        "yMax=\"(-?[\\d.]+)\">([^<]*)</word>");
    std::vector<SPageWords> pages;
    for (const QString& part : html.split("</page>")) {
        QRegularExpressionMatch size = page.match(part);
        // The piece after the last </page> has no page tag and would otherwise add an empty page.
        if (!size.hasMatch())
            continue;
        SPageWords words;
        words.width = size.captured(1).toDouble();
        words.height = size.captured(2).toDouble();
        for (auto it = word.globalMatch(part, size.capturedEnd()); it.hasNext();) {
            QRegularExpressionMatch found = it.next();
            QString text = found.captured(5);
            // &amp; has to be replaced last: the text "&amp;lt;" stands for "&lt;", and replacing
            // &amp; first would turn it into "<".
            text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
            words.words.push_back({found.captured(1).toDouble(), found.captured(2).toDouble(),
                                   found.captured(3).toDouble(), found.captured(4).toDouble(),
                                   text.toStdString()});
        }
        pages.push_back(std::move(words));
    }
    return pages;
}

}  // namespace pdfpages
