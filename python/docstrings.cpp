// The docstring template of the module's methods.
#include "python/docstrings.h"

#include <deque>
#include <string>

namespace flumo_python {

namespace {

constexpr std::string_view indent = "        ";

// A deque never moves what it holds, so the texts handed out stay where they are.
std::deque<std::string>& texts()
{
    static std::deque<std::string> held;
    return held;
}

void add_line(std::string& doc, std::string_view a, std::string_view b = {}, std::string_view c = {},
              std::string_view d = {})
{
    doc.append(indent).append(a).append(b).append(c).append(d).append("\n");
}

// Each line of the text, indented.
void add_lines(std::string& doc, std::string_view text)
{
    for (;;) {
        const std::size_t end = text.find('\n');
        add_line(doc, text.substr(0, end));
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

} // namespace

const char* lasting_text(std::string_view text) { return texts().emplace_back(text).c_str(); }

const char* method_doc(std::string_view summary, std::string_view paragraph,
                       std::initializer_list<doc_param> params, doc_result result)
{
    std::string doc = "\n";
    add_lines(doc, summary);
    doc.append("\n");
    if (!paragraph.empty()) {
        add_lines(doc, paragraph);
        doc.append("\n");
    }
    for (const doc_param& param : params) {
        add_line(doc, ":param ", param.name, ": ", param.text);
        add_line(doc, ":type ", param.name, ": ", param.type);
    }
    add_line(doc, ":return: ", result.text);
    add_line(doc, ":rtype: ", result.type);
    doc.append(indent);
    return lasting_text(doc);
}

} // namespace flumo_python
