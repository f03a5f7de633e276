// One label of a feed page: an rds_label element whose content is the label's value and whose
// attributes say what it shows (type: the item name), how (format) and where it links (url).
//
//     <rds_label type="laps" format="%d">12</rds_label>
//
// The received page creates one per element with its running label number, lets it read the
// element and deletes it when the element is refused.
//
// Threads: one thread at a time (the page's); no locks.
#pragma once

#include <cstddef>
#include <string>

class CRDSLabel {
public:
    explicit CRDSLabel(long number);
    CRDSLabel(const CRDSLabel&) = delete;
    CRDSLabel& operator=(const CRDSLabel&) = delete;
    virtual ~CRDSLabel();

    // Value "-", type "text", format and url empty.
    virtual void Clear();
    // Reads one rds_label element: 1 when it is there with a type, 0 otherwise (the label then
    // holds the defaults). Other attributes are ignored.
    int RDSImport(const std::string& element);

    long GetNumber() const { return m_number; }
    const std::string& GetValue() const { return m_value; }
    const std::string& GetType() const { return m_type; }
    const std::string& GetFormat() const { return m_format; }
    const std::string& GetUrl() const { return m_url; }
    // What the label takes of memory, itself included.
    std::size_t GetHeldBytes() const;

private:
    long m_number;
    std::string m_value;
    std::string m_type;
    std::string m_format;
    std::string m_url;
};
