#include "controls/KeyEventFilter.h"

#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>
#include <QtGui/QShortcut>
#include <QtTest/QTest>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "controls/tests/QtTestSupport.h"
#include "kernel/KernelHooks.h"
#include "kernel/KernelMessageId.h"
#include "kernel/MessageThread.h"

namespace key_event_filter_test {

using controlstest::TestApplication;

TEST(KeyEventFilterMapping, QtKeysBecomeVirtualKeys) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        WORD virtualKey;
    };
    const Case cases[] = {
        {"letter", Qt::Key_K, Qt::NoModifier, 'K'},
        {"letter with Shift and Ctrl", Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier, 'A'},
        {"digit", Qt::Key_7, Qt::NoModifier, '7'},
        {"shifted digit", Qt::Key_ParenLeft, Qt::ShiftModifier, '9'},
        {"keypad digit", Qt::Key_7, Qt::KeypadModifier, 0x67},
        {"keypad plus", Qt::Key_Plus, Qt::KeypadModifier, 0x6B},
        {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, 0x0D},
        {"plus on the main keyboard", Qt::Key_Plus, Qt::ShiftModifier, 0xBB},
        {"F1", Qt::Key_F1, Qt::NoModifier, 0x70},
        {"F4", Qt::Key_F4, Qt::ControlModifier, 0x73},
        {"F10", Qt::Key_F10, Qt::NoModifier, 0x79},
        {"F12", Qt::Key_F12, Qt::NoModifier, 0x7B},
        {"Return", Qt::Key_Return, Qt::NoModifier, 0x0D},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, 0x1B},
        {"Space", Qt::Key_Space, Qt::NoModifier, 0x20},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, 0x22},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, 0x2E},
        {"Ctrl itself", Qt::Key_Control, Qt::ControlModifier, 0x11},
        {"unknown key", Qt::Key_unknown, Qt::NoModifier, 0},
        {"a key without a code", Qt::Key_VolumeUp, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CKeyEventFilter::GetVirtualKey(c.key, c.modifiers), c.virtualKey);
    }
}

// Stands in for the kernel's queue: records what the hooks push.
class RecordingKernel : public CQRVMessageThread {
public:
    struct Pushed {
        WORD code;
        WORD destinationType;
        DWORD value;
    };

    RecordingKernel() { Start(); }
    ~RecordingKernel() override { Stop(); }
    void Start() override { StartThread(); }

    void ProcessMessage(std::unique_ptr<CMessage> message) override {
        Pushed pushed{message->GetCode(), message->GetDestinationType(), 0};
        if (pushed.code == KernelMessage::KeyboardEvent) {
            QRVTIME time = 0;
            *message >> time;
        }
        if (pushed.code != kMarker)
            *message >> pushed.value;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pushed.push_back(pushed);
        }
        m_changed.notify_all();
    }

    // Everything pushed so far: the hooks push on the calling thread, so a marker pushed after
    // them is processed after them.
    std::vector<Pushed> Drain() {
        PushMessage(std::make_unique<CMessage>(kMarker, 0, 0, 0));
        std::unique_lock<std::mutex> lock(m_mutex);
        EXPECT_TRUE(m_changed.wait_for(lock, std::chrono::seconds(20),
                                       [&] { return !m_pushed.empty() && m_pushed.back().code == kMarker; }));
        std::vector<Pushed> result(m_pushed.begin(), m_pushed.end() - (m_pushed.empty() ? 0 : 1));
        m_pushed.clear();
        return result;
    }

private:
    static constexpr WORD kMarker = 0x7777;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Pushed> m_pushed;  // guarded by m_mutex
};

// A widget that keeps the keys it was given (modifier keys aside) and, like many widgets, leaves
// them to its parent as well.
class KeyRecorder : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<int> pressed;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Control && event->key() != Qt::Key_Shift)
            pressed.push_back(event->key());
        event->ignore();
    }
};

class KeyEventFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_filter.Install();
        m_hooks.StartKeyboardHooks(0);
        auto* layout = new QVBoxLayout(&m_window);
        m_child = new KeyRecorder(&m_window);
        m_child->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(m_child);
        m_shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), &m_window);
        QObject::connect(m_shortcut, &QShortcut::activated, [this] { ++m_shortcutCount; });
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_child->setFocus();
    }

    // A press and release as the keyboard gives them: through the window.
    void Click(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(m_window.windowHandle(), key, modifiers);
    }
    void Register(DWORD key, WORD moduleType) {
        auto message = std::make_unique<CMessage>(KernelMessage::KeyboardHook, 0, 0, 0);
        message->SetSpecial(moduleType, 1, 0, 0, 0, 0);
        *message << DWORD{1} << key;
        message->Reset();
        m_hooks.ProcessKernelMessage(std::move(message));
    }

    // First: the widgets below need the application.
    QApplication& m_application = TestApplication();
    // Each reading of the clock moves it on by `step`.
    QRVTIME m_now = 1000000000;
    QRVTIME m_step = 0;
    RecordingKernel m_kernel;
    CKernelHooks m_hooks{m_kernel, [this] { return m_now += m_step; }};
    CKeyEventFilter m_filter{nullptr};
    KeyRecorder m_window;
    KeyRecorder* m_child = nullptr;
    QShortcut* m_shortcut = nullptr;
    int m_shortcutCount = 0;
};

TEST_F(KeyEventFilterTest, RegisteredKeyIsRoutedOncePerPress) {
    Register('K', 40);
    // A clock that moves a second per reading would let a press counted twice through.
    m_step = 1000000;
    Click(Qt::Key_K);
    Click(Qt::Key_J);  // not registered
    std::vector<RecordingKernel::Pushed> pushed = m_kernel.Drain();
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].code, KernelMessage::KeyboardEvent);
    EXPECT_EQ(pushed[0].destinationType, 40);
    EXPECT_EQ(pushed[0].value, DWORD{'K'});
    // The keys still reach the widgets (and go on to the parent, which the filter ignores).
    EXPECT_EQ(m_child->pressed, (std::vector<int>{Qt::Key_K, Qt::Key_J}));
    EXPECT_EQ(m_window.pressed, (std::vector<int>{Qt::Key_K, Qt::Key_J}));
}

TEST_F(KeyEventFilterTest, RepeatsWithinATenthOfASecondAreDropped) {
    Register('K', 40);
    m_step = 50000;
    Click(Qt::Key_K);  // sent
    Click(Qt::Key_K);  // 50 ms later: dropped
    Click(Qt::Key_K);  // 100 ms after the first: sent
    m_step = 0;
    Click(Qt::Key_K);  // the same moment: dropped
    EXPECT_EQ(m_kernel.Drain().size(), 2u);
}

TEST_F(KeyEventFilterTest, CtrlF4IsSwallowedAndOtherSetupKeysPassOn) {
    Click(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(m_shortcutCount, 0);
    EXPECT_TRUE(m_child->pressed.empty());

    Click(Qt::Key_F5, Qt::ControlModifier);
    Click(Qt::Key_F4);
    EXPECT_EQ(m_child->pressed, (std::vector<int>{Qt::Key_F5, Qt::Key_F4}));

    std::vector<RecordingKernel::Pushed> pushed = m_kernel.Drain();
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_EQ(pushed[0].code, KernelMessage::SwitchSetup);
    EXPECT_EQ(pushed[0].value, 3u);
    EXPECT_EQ(pushed[1].code, KernelMessage::SwitchSetup);
    EXPECT_EQ(pushed[1].value, 4u);

    // Without the hook the key is the window's again, shortcut included.
    m_hooks.StopKeyboardHooks();
    Click(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(m_shortcutCount, 1);
    EXPECT_TRUE(m_kernel.Drain().empty());
}

}  // namespace key_event_filter_test
