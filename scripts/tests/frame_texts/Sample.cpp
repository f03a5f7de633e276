/*
 * Small functions and members that run their bodies inside an error frame, either the QRV_TRY and
 * QRV_CATCH pair or QRVRunOutermost, with a text passed along to each.
 */
#include "Sample.h"

#include <functional>

namespace sample_test {

const char* const kNames[] = {"a", "b"};
std::function<void()> g_hook = [] {};

int Helper(int value = 3) {
    QRV_TRY {
        return value;
    }
    QRV_CATCH("Helper()")
}

#define SAMPLE_FRAME(text) \
    QRV_TRY {              \
    }                      \
    QRV_CATCH(text)

SAMPLE_DECLARE(CSample)

std::function<void(int)> CSampleUser::MakeHandler(const std::vector<std::pair<int, int>>& pairs) const {
    QRV_TRY {
        return [this](int value) {
            // The handler keeps a bare this, so it must not be called once the object is gone.
            QRVRunOutermost(
                "CSampleUser::MakeHandler()", [&] { Use(value); }, [](CQRVExceptionPtr) {});
        };
    }
    QRV_CATCH("CSampleUser::MakeHandler()")
}

// An exception leaving a destructor would end the program, hence the outermost frame.
CSampleUser::~CSampleUser() {
    QRVRunOutermost(
        "CSampleUser::~CSampleUser()", [this] { Use(0); }, [](CQRVExceptionPtr) {});
}

CSampleUser& CSampleUser::operator=(const CSampleUser& other) {
    QRV_TRY {
        m_value = other.m_value;
        return *this;
    }
    QRV_CATCH("CSampleUser::operator=()")
}

// Drifted: a frame naming another class.
void CSampleUser::Use(int value) {
    QRV_TRY {
        m_value = value;
    }
    QRV_CATCH("COtherUser::Use()")
}

// Lines written before the body sets m_open are dropped.
CSampleUser::CSampleUser()
    : m_writer([this](const std::string& line) {
          if (m_open)
              Write(line);
      }) {
    QRV_TRY {
        m_open = true;
    }
    QRV_CATCH("CSampleUser::CSampleUser()")
}

}  // namespace sample_test
