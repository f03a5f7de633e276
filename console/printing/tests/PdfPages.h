// What the printing tests read back of a PDF they printed: its page count (pdfinfo) and each
// page's text as laid out (pdftotext -layout).
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <string>
#include <vector>

namespace pdfpages {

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
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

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

}  // namespace pdfpages
