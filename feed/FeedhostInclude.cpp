#include "feed/FeedhostInclude.h"

#include "common/XmlDocument.h"
#include "feed/FeedhostPage.h"
#include "kernel/QRVException.h"
#include "kernel/WebServerPage.h"

int CFeedhostInclude::RDSImport(const std::string& tagText) {
    QRV_TRY {
        CXmlDocument document;
        if (!document.DocumentParse(tagText) || !document.ElementFind("rds_include"))
            return 0;
        m_file = document.AttributeGet("file");
        m_path = document.AttributeGet("path");
        return m_file.empty() ? 0 : 1;
    }
    QRV_CATCH("CFeedhostInclude::RDSImport()")
}

std::string CFeedhostInclude::RDSExport() const {
    QRV_TRY {
        if (m_target == nullptr)
            return std::string();
        return "<rds_include pageid='" + std::to_string(m_target->GetPageNumber()) + "'/>";
    }
    QRV_CATCH("CFeedhostInclude::RDSExport()")
}

std::string CFeedhostInclude::HTMLExport(const CParameters& clockParameters,
                                         std::set<const CFeedhostPage*>& rendering) const {
    QRV_TRY {
        // Pages that include each other would otherwise render into each other without end.
        if (m_target == nullptr || rendering.count(m_target) != 0 ||
            rendering.size() >= static_cast<std::size_t>(kMaxDepth))
            return HtmlEscape(FailureText());
        return m_target->HTMLText(clockParameters, rendering);
    }
    QRV_CATCH("CFeedhostInclude::HTMLExport()")
}
