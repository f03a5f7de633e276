#include "kernel/WebServerPage.h"

#include <stdexcept>

#include "common/MarkupEscape.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

namespace {

// An int count and the pairs; each pair is read before it is stored, so a count larger than
// the record ends at the first missing byte instead of allocating anything for it.
void ReadValueMap(CMessage& message, CHttpValueMap& map) {
    int count = 0;
    message >> count;
    if (count < 0)
        throw std::out_of_range("negative count");
    for (int i = 0; i < count; ++i) {
        std::string name;
        std::string value;
        message >> name >> value;
        map[name] = std::move(value);
    }
}

void WriteValueMap(CMessage& message, const CHttpValueMap& map) {
    if (map.size() > 0x7FFFFFFF)
        throw std::length_error("map too large");
    message << static_cast<int>(map.size());
    for (const auto& [name, value] : map)
        message << name << value;
}

// The value of one hexadecimal digit, or -1.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string HtmlEscape(const std::string& text) {
    return EscapeMarkup(text, kMarkupHtml);
}

// ---- CQRVHttpRequest ----------------------------------------------------------------------------

void CQRVHttpRequest::MessageToRequest(CMessage& message) {
    QRV_TRY {
        message >> m_method >> m_path;
        ReadValueMap(message, m_attributes);
        ReadValueMap(message, m_formFields);
        ReadValueMap(message, m_headerFields);
    }
    QRV_CATCH("CQRVHttpRequest::MessageToRequest()")
}

void CQRVHttpRequest::RequestToMessage(CMessage& message) const {
    QRV_TRY {
        message << m_requestId << m_method << m_path;
        WriteValueMap(message, m_attributes);
        WriteValueMap(message, m_formFields);
        WriteValueMap(message, m_headerFields);
    }
    QRV_CATCH("CQRVHttpRequest::RequestToMessage()")
}

std::string CQRVHttpRequest::AttributeGetValue(const std::string& name) const {
    QRV_TRY {
        auto it = m_attributes.find(name);
        return it == m_attributes.end() ? std::string() : it->second;
    }
    QRV_CATCH("CQRVHttpRequest::AttributeGetValue()")
}

std::string CQRVHttpRequest::FormGetValue(const std::string& name) const {
    QRV_TRY {
        auto it = m_formFields.find(name);
        if (it == m_formFields.end())
            return std::string();
        const std::string& value = it->second;
        std::string decoded;
        decoded.reserve(value.size());
        for (size_t i = 0; i < value.size(); ++i) {
            char c = value[i];
            if (c == '+') {
                decoded += ' ';
            } else if (c == '%') {
                // Up to two characters follow; only their leading hexadecimal digits count, and
                // none gives the byte 0.
                size_t taken = value.size() - i - 1 < 2 ? value.size() - i - 1 : 2;
                int byte = 0;
                for (size_t k = 0; k < taken; ++k) {
                    int digit = HexDigit(value[i + 1 + k]);
                    if (digit < 0)
                        break;
                    byte = byte * 16 + digit;
                }
                decoded += static_cast<char>(byte);
                i += taken;
            } else {
                decoded += c;
            }
        }
        return decoded;
    }
    QRV_CATCH("CQRVHttpRequest::FormGetValue()")
}

// ---- CQRVHttpResponse ---------------------------------------------------------------------------

void CQRVHttpResponse::MessageToResponse(CMessage& message) {
    QRV_TRY {
        message >> m_serverValueA >> m_serverValueB >> m_serverTextA >> m_status >> m_serverTextB >>
            m_serverTextC >> m_serverTextD >> m_body;
        ReadValueMap(message, m_headerFields);
        ReadValueMap(message, m_secondMap);
    }
    QRV_CATCH("CQRVHttpResponse::MessageToResponse()")
}

void CQRVHttpResponse::ResponseToMessage(CMessage& message) const {
    QRV_TRY {
        message << m_responseId << m_serverValueA << m_serverValueB << m_serverTextA << m_status
                << m_serverTextB << m_serverTextC << m_serverTextD << m_body;
        WriteValueMap(message, m_headerFields);
        WriteValueMap(message, m_secondMap);
    }
    QRV_CATCH("CQRVHttpResponse::ResponseToMessage()")
}

void CQRVHttpResponse::SetBody(const std::string& text) {
    QRV_TRY {
        if (text.size() > 0xFFFFFFFFu)
            throw std::length_error("body too large");
        SetBody(text.data(), static_cast<DWORD>(text.size()));
    }
    QRV_CATCH("CQRVHttpResponse::SetBody(string)")
}

void CQRVHttpResponse::SetBody(const char* data, DWORD length) {
    QRV_TRY {
        m_body.assign(reinterpret_cast<const BYTE*>(data), reinterpret_cast<const BYTE*>(data) + length);
    }
    QRV_CATCH("CQRVHttpResponse::SetBody(char*)")
}

void CQRVHttpResponse::HeaderSetValue(const std::string& name, const std::string& value) {
    QRV_TRY {
        m_headerFields[name] = value;
    }
    QRV_CATCH("CQRVHttpResponse::HeaderSetValue()")
}

void CQRVHttpResponse::SetServerValues(int valueA, int valueB, const std::string& textA,
                                       const std::string& textB, const std::string& textC,
                                       const std::string& textD) {
    QRV_TRY {
        m_serverValueA = valueA;
        m_serverValueB = valueB;
        m_serverTextA = textA;
        m_serverTextB = textB;
        m_serverTextC = textC;
        m_serverTextD = textD;
    }
    QRV_CATCH("CQRVHttpResponse::SetServerValues()")
}
