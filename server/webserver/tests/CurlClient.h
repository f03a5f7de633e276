// A real HTTP client for tests: curl run with the test's own arguments, its answer split into
// the status, the header lines (lower case) and the body.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace webtest {

struct HttpAnswer {
    int status = 0;
    std::string headers;  // the header lines, lower case
    std::string body;
};

// Runs curl with the given arguments (the test's own constant texts and a port number) and
// splits what it printed (-i: the status line and headers, then the body).
inline HttpAnswer Curl(const std::string& arguments) {
    std::string command = "curl -s -i --max-time 20 " + arguments;
    HttpAnswer answer;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return answer;
    std::string output;
    char block[4096];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, pipe)) > 0)
        output.append(block, got);
    ::pclose(pipe);
    size_t end = output.find("\r\n\r\n");
    if (end == std::string::npos)
        return answer;
    std::string head = output.substr(0, end);
    answer.body = output.substr(end + 4);
    if (head.size() > 12)
        answer.status = std::atoi(head.c_str() + head.find(' ') + 1);
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    answer.headers = head;
    return answer;
}

}  // namespace webtest
