// Frames the checker must place right (and two it must refuse); see scripts/CMakeLists.txt.
#pragma once

#include "kernel/QRVException.h"

namespace sample {

template <class T>
class CSample {
public:
    CSample() : m_value{0}, m_other(1) {
        QRV_TRY {
            m_value = 2;
        }
        QRV_CATCH("CSample::CSample()")
    }

    template <class... Args>
    requires(sizeof...(Args) > 0) int Count(const Args&... args) const {
        QRV_TRY {
            return static_cast<int>(sizeof...(args));
        }
        QRV_CATCH("CSample::Count()")
    }

    bool operator<(const CSample& other) const {
        QRV_TRY {
            return m_value < other.m_value;
        }
        QRV_CATCH("CSample::operator<(CSample)")
    }

    struct CInner {
        void Run() {
            QRV_TRY {
            }
            QRV_CATCH("CSample::CInner::Run()")
        }
    };

    // Drifted: the function was renamed, the text was not.
    void Renamed() {
        QRV_TRY {
        }
        QRV_CATCH("CSample::Drifted()")
    }

private:
    int m_value;
    int m_other;
};

}  // namespace sample
