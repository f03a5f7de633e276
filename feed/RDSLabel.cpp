/*
 * Reads a label from its element through CXmlDocument, falling back to default texts when it is
 * refused, and counts the memory it takes.
 */
#include "feed/RDSLabel.h"

#include "common/XmlDocument.h"
#include "feed/RDSTable.h"
#include "kernel/QRVException.h"

CRDSLabel::CRDSLabel(long number) : m_number(number) {
    QRV_TRY {
        CRDSLabel::Clear();
    }
    QRV_CATCH("CRDSLabel::CRDSLabel()")
}

CRDSLabel::~CRDSLabel() = default;

void CRDSLabel::Clear() {
    QRV_TRY {
        m_value = "-";
        m_type = "text";
        m_format.clear();
        m_url.clear();
    }
    QRV_CATCH("CRDSLabel::Clear()")
}

// Clearing first means that a label read before does not keep old values when the new element is
// refused.
int CRDSLabel::RDSImport(const std::string& element) {
    QRV_TRY {
        Clear();
        CXmlDocument document;
        document.DocumentParse(element);
        if (!document.ElementFind("rds_label"))
            return 0;
        const std::string type = document.AttributeGet("type");
        if (type.empty())
            return 0;
        m_type = type;
        m_format = document.AttributeGet("format");
        m_url = document.AttributeGet("url");
        m_value = document.ElementGetText();
        return 1;
    }
    QRV_CATCH("CRDSLabel::RDSImport()")
}

// HeldBytesOf includes each string object, and sizeof(CRDSLabel) already contains all four, so
// they are subtracted once.
std::size_t CRDSLabel::GetHeldBytes() const {
    return sizeof(CRDSLabel) + 16 + HeldBytesOf(m_value) + HeldBytesOf(m_type) + HeldBytesOf(m_format) +
           HeldBytesOf(m_url) - 4 * sizeof(std::string);
}
