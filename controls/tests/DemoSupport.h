// Helpers of the demo tests, which build windows to be looked at: saving their screenshots,
// pointing the mouse, and the three schemes of the shared look by name.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <utility>

#include "controls/QRVInterface.h"

namespace controlstest {

// Saves `shot` as `name` in the folder TARVEX_SHOTS names; nothing without one.
inline void SaveScreenshot(const QImage& shot, const QString& name) {
    const QString folder = qEnvironmentVariable("TARVEX_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(QDir(folder).filePath(name))) << name.toStdString();
}

// Puts the pointer there too: on a real display the server's own pointer would otherwise report
// the mouse elsewhere and end the hover.
inline void PointAt(QWidget* widget, QPoint at) {
    QCursor::setPos(widget->mapToGlobal(at));
    QTest::qWait(20);
    QTest::mouseMove(widget, at);
}

inline constexpr std::pair<CQRVInterface::Scheme, const char*> kSchemes[] = {
    {CQRVInterface::SchemeWhite, "white"},
    {CQRVInterface::SchemeClassic, "classic"},
    {CQRVInterface::SchemeShaded, "shaded"},
};

}  // namespace controlstest
