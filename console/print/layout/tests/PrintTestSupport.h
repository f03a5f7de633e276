// What the layout engine's tests share: a recording stand-in for the template editor window, a
// recorder of what in-place controls call on their owner, the check that a call is refused with
// a CQRVException, and pictures saved for a look.
#pragma once

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/TarvexPackage.h"
#include "console/print/layout/DrawObject.h"
#include "console/print/layout/DrawObjectServices.h"
#include "console/print/text/TLTextServices.h"
#include "controls/tests/QtTestSupport.h"
#include "kernel/QRVException.h"

namespace printtest {

// The editor window: a real widget as the controls' parent, a zoom (window pixels per layout
// unit), a scroll position, a printer scale, and a record of what the objects asked for. Objects
// handed to Own are deleted by RemoveObject, as the editor deletes them.
class CRecordingWindow : public CDrawObjectServices {
public:
    CRecordingWindow() : m_widget((controlstest::TestApplication(), std::make_unique<QWidget>())) {
        m_widget->resize(800, 600);
    }

    QRect ConvertRect(const QRect& layout) const override {
        ++m_conversions;
        auto x = [this](int v) { return static_cast<int>((v - 100) * m_printScale); };
        auto y = [this](int v) { return static_cast<int>((v - 20) * m_printScale); };
        int left = x(layout.x());
        int top = y(layout.y());
        return QRect(left, top, x(layout.x() + layout.width()) - left, y(layout.y() + layout.height()) - top);
    }
    QPoint LayoutToDevice(const QPoint& layout) const override {
        return QPoint(static_cast<int>(layout.x() * m_zoom), static_cast<int>(layout.y() * m_zoom));
    }
    QRect LayoutToDevice(const QRect& layout) const override {
        QPoint topLeft = LayoutToDevice(layout.topLeft());
        QPoint bottomRight =
            LayoutToDevice(QPoint(layout.x() + layout.width(), layout.y() + layout.height()));
        return QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
    }
    QPoint GetScrollPosition() const override { return m_scroll; }
    void InvalidateRect(const QRect& area) override { m_invalidated.push_back(area); }
    void CheckPages() override { ++m_pageChecks; }
    void RemoveObject(CDrawObject* object) override {
        m_removed.push_back(object);
        auto owned = std::find_if(m_owned.begin(), m_owned.end(), [&](auto& o) { return o.get() == object; });
        if (owned != m_owned.end())
            m_owned.erase(owned);
    }
    QWidget* GetControlParent() override { return m_withControls ? m_widget.get() : nullptr; }
    CTLTextServices* GetTextServices() override { return &m_textServices; }
    bool GetPageBands(QRect& header, QRect& footer) const override {
        header = m_header;
        footer = m_footer;
        return m_withBands;
    }
    bool IsOutliningBands() const override { return m_outlining; }
    void SetOutlining(bool on) { m_outlining = on; }
    bool GetPrintableArea(QRect& area) const override {
        area = m_printable;
        return !m_printable.isEmpty();
    }
    void SetPrintableArea(const QRect& area) { m_printable = area; }
    void SetPageBands(const QRect& header, const QRect& footer) {
        m_header = header;
        m_footer = footer;
        m_withBands = true;
    }

    template <class T>
    T* Own(std::unique_ptr<T> object) {
        T* raw = object.get();
        m_owned.push_back(std::move(object));
        return raw;
    }

    QWidget& Widget() { return *m_widget; }
    void SetZoom(double zoom) { m_zoom = zoom; }
    void SetScroll(QPoint scroll) { m_scroll = scroll; }
    void SetPrintScale(double scale) { m_printScale = scale; }
    void SetWithControls(bool with) { m_withControls = with; }

    const std::vector<QRect>& Invalidated() const { return m_invalidated; }
    void ClearInvalidated() { m_invalidated.clear(); }
    const std::vector<CDrawObject*>& Removed() const { return m_removed; }
    int Conversions() const { return m_conversions; }
    int PageChecks() const { return m_pageChecks; }

private:
    std::unique_ptr<QWidget> m_widget;
    CTLTextServices m_textServices;
    QRect m_header;
    QRect m_footer;
    bool m_withBands = false;
    bool m_outlining = false;
    QRect m_printable;
    double m_zoom = 1.0;
    QPoint m_scroll;
    double m_printScale = 1.0;
    bool m_withControls = true;
    mutable int m_conversions = 0;
    int m_pageChecks = 0;
    std::vector<QRect> m_invalidated;
    std::vector<CDrawObject*> m_removed;
    std::vector<std::unique_ptr<CDrawObject>> m_owned;
};

// A layout object that records what its in-place controls report.
class CRecordingObject : public CDrawObject {
public:
    CRecordingObject(CDrawObjectServices* window, int type = kTypeText, int section = kSectionHeader)
        : CDrawObject(nullptr, window, type, section) {}

    void OnControlAction(int id) override { actions.push_back(id); }
    void OnComboAction(int id, int index) override { comboActions.emplace_back(id, index); }
    QPoint CalcControlPos(int id) override {
        return controlPositions.count(id) ? controlPositions[id] : QPoint();
    }
    QRect CalcComboPos(int /*id*/) override { return comboArea; }

    std::vector<int> actions;
    std::vector<std::pair<int, int>> comboActions;
    std::map<int, QPoint> controlPositions;
    QRect comboArea;
};

// Runs `call`, expects it to throw a CQRVException* whose trace ends with `frame` (the function
// the test called), and frees it.
inline void ExpectRefused(const std::function<void()>& call, const std::string& frame) {
    try {
        call();
        ADD_FAILURE() << "not refused: " << frame;
    } catch (CQRVException* e) {
        std::unique_ptr<CQRVException> owned(e);
        ASSERT_FALSE(e->GetTrace().empty());
        EXPECT_EQ(frame, e->GetTrace().back());
    }
}

// The program's package for the time of a test, so that the windows show their texts.
struct SProgramPackage {
    SProgramPackage() {
        package.Initialize();
        CPackage::SetProgramPackage(&package);
    }
    ~SProgramPackage() { CPackage::SetProgramPackage(nullptr); }
    CTarvexPackage package;
};

// TARVEX_SHOTS=DIR saves the picture there under `file`; without it nothing is saved.
inline void SaveShot(const QImage& picture, const std::string& file) {
    if (const char* folder = std::getenv("TARVEX_SHOTS"))
        picture.save(QString::fromStdString((std::filesystem::path(folder) / file).string()));
}

}  // namespace printtest
