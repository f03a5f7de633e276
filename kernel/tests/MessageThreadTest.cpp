/*
 * Counted messages go into a small recording thread, and the tests check when they are deleted, in
 * which order they run and at which body position the handler gets them. The worker appends to two
 * vectors under a mutex and then signals, so a test waits for a count before it reads them. Some
 * tests skip the worker and use the queue directly. The last one checks which posts a kernel
 * callback accepts.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "kernel/KernelCallback.h"
#include "kernel/MessageThread.h"
#include "kernel/tests/KernelTestSupport.h"

namespace message_thread_test {

using kerneltest::WaitUntil;

// Counts the messages alive, so a test can see that the queue deleted what it was given.
class CountedMessage : public CMessage {
public:
    // The counter is shared by the tests, which compare it with absolute numbers, so a test must
    // end with no counted message alive.
    explicit CountedMessage(WORD code) : CMessage(code, 0, 0, 0) { ++alive; }
    ~CountedMessage() override { --alive; }
    static inline std::atomic<int> alive{0};
};

class RecordingThread : public CQRVMessageThread {
public:
    // Stop runs here, while the override of ProcessMessage and the mutex and vectors it uses still
    // exist. In the base destructor they would already be gone, with the worker perhaps still
    // inside them.
    ~RecordingThread() override { Stop(); }
    void Start() override { StartThread(); }
    void ProcessMessage(std::unique_ptr<CMessage> message) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            codes.push_back(message->GetCode());
            positions.push_back(message->GetOffset());
        }
        changed.notify_all();
    }
    bool WaitForCount(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return WaitUntil(changed, lock, [&] { return codes.size() >= count; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<WORD> codes;       // guarded by mutex
    std::vector<DWORD> positions;  // guarded by mutex
};

TEST(MessageThreadTest, MessagesPushedWhileNotRunningAreDeletedAtOnce) {
    RecordingThread thread;
    // The message is moved in even though the push is refused with 0, so the caller gets nothing
    // back and the count falls to 0 at once.
    EXPECT_EQ(thread.PushMessage(std::make_unique<CountedMessage>(1)), 0);
    EXPECT_EQ(CountedMessage::alive.load(), 0);
    EXPECT_EQ(thread.PushMessage(nullptr), 0);

    thread.Start();
    thread.Stop();
    thread.Stop();  // a second stop changes nothing
    EXPECT_EQ(thread.PushMessage(std::make_unique<CountedMessage>(2)), 0);
    EXPECT_EQ(CountedMessage::alive.load(), 0);
    EXPECT_TRUE(thread.codes.empty());
}

TEST(MessageThreadTest, ProcessesInOrderWithTheBodyRewound) {
    RecordingThread thread;
    thread.Start();
    for (WORD code = 1; code <= 50; ++code) {
        auto message = std::make_unique<CMessage>(code, 0, 0, 0);
        *message << static_cast<DWORD>(code);  // leaves the position behind the value
        EXPECT_EQ(thread.PushMessage(std::move(message)), 1);
    }
    // A failed wait must end the test here, because the loop below indexes 50 entries without a
    // further size check.
    ASSERT_TRUE(thread.WaitForCount(50));
    std::lock_guard<std::mutex> lock(thread.mutex);
    for (WORD code = 1; code <= 50; ++code) {
        EXPECT_EQ(thread.codes[code - 1], code);
        EXPECT_EQ(thread.positions[code - 1], 0u);
    }
}

TEST(MessageThreadTest, PopAndClearOnTheQueueItself) {
    RecordingThread thread;  // never started: the queue is used directly
    EXPECT_EQ(thread.PopMessage(), nullptr);
    thread.AddMessageToQueue(std::make_unique<CountedMessage>(1));
    thread.AddMessageToQueue(std::make_unique<CountedMessage>(2));
    std::unique_ptr<CMessage> first = thread.PopMessage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCode(), 1);
    thread.ClearMessageQueue();
    // Two were queued: the popped one now belongs to the test and survives the clear, the other
    // was deleted, which leaves 1.
    EXPECT_EQ(CountedMessage::alive.load(), 1);
    EXPECT_EQ(thread.PopMessage(), nullptr);
    first.reset();
    thread.AddMessageToQueue(std::make_unique<CountedMessage>(3));
    // The destructor deletes what is still queued.
}

TEST(MessageThreadTest, MessagesLeftInTheQueueAreDeletedWithTheThread) {
    {
        RecordingThread thread;
        thread.AddMessageToQueue(std::make_unique<CountedMessage>(1));
        EXPECT_EQ(CountedMessage::alive.load(), 1);
    }
    EXPECT_EQ(CountedMessage::alive.load(), 0);
}

class PostingCallback : public kerneltest::TestCallback {};

TEST(KernelCallbackTest, PostsOnlyCodesZeroToNineAndOnlyToAWindow) {
    PostingCallback callback;
    // 9 and 0 are the two ends of the accepted range and 10 lies just outside. Code 3 is in range
    // but is refused once the window is null, so two posts remain.
    EXPECT_EQ(callback.PostMessage(10, 5), 0);
    EXPECT_EQ(callback.PostMessage(9, 5), 1);
    EXPECT_EQ(callback.PostMessage(0, 7), 1);
    callback.SetWindow(nullptr);
    EXPECT_EQ(callback.PostMessage(3, 0), 0);
    auto posts = callback.Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].code, 9u);
    EXPECT_EQ(posts[1].code, 0u);
    EXPECT_EQ(posts[1].value, 7u);
    EXPECT_EQ(callback.PopModule(), nullptr);
    callback.ProcessConsoleMessage();  // nothing waits: nothing happens
}

}  // namespace message_thread_test
