// A named set of column bindings for the competitor import, kept as a text file in the server's
// "Templates" folder: the name on the first line, then one "key;index" line per bound key, CR LF
// line ends. Display-free.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/Types.h"

class CImportTemplate {
public:
    // The server folder of the templates; paths below it use "/".
    static constexpr const char* kFolder = "Templates";
    // The longest name whose file path still fits the file services' 511 characters.
    static constexpr size_t kMaxNameLength = 491;

    int ColumnGetIndex(const std::string& key) const;
    // A negative index removes the key.
    void ColumnSetIndex(const std::string& key, int index);
    void LoadTemplate(const std::string& path, const std::string& content);
    std::vector<BYTE> SaveTemplate() const;

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetPath() const { return m_path; }
    void SetPath(const std::string& path) { m_path = path; }
    const std::map<std::string, int>& GetColumns() const { return m_columns; }

    // Whether a name the operator typed may name a file directly in the folder: not empty, not
    // "." or "..", not longer than kMaxNameLength, and without \ / : or control characters.
    static bool IsValidName(const std::string& name);
    // The server path of a new template: the folder, "/", the name and ".template".
    static std::string PathForName(const std::string& name);

private:
    std::string m_name;
    std::string m_path;
    std::map<std::string, int> m_columns;
};
