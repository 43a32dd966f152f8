// PTF template files: reading one into entries, and applying entries to the model's global variables and
// modes and options.
#include "model/flumo_model.h"
#include "model/flumo_templates.h"

#include "container/internal/text_utilities.h"
#include "model/internal/model_layout.h"
#include "model/internal/model_messages.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace layout = flumo_model_layout;
namespace msg = flumo_model_messages;

namespace {

// One line of the file at a time, numbered over the whole file, without its line end.
class template_lines {
public:
    template_lines(std::istream& in, const std::string& path) : in(in), path(path) {}

    // The next line, or false at the end of the file.
    bool next(std::string& line)
    {
        if (!std::getline(in, line)) {
            if (in.bad())
                throw std::runtime_error(msg::template_file_unreadable + path);
            return false;
        }
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }
    int line_number() const { return number; }

private:
    std::istream& in;
    const std::string& path;
    int number = 0;
};

// The rows of a table block, up to its closing row.
std::vector<std::vector<std::string>> read_table_rows(template_lines& lines)
{
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (true) {
        // The end of the file reads as an empty row.
        if (!lines.next(line))
            line.clear();
        std::vector<std::string> fields = split(line, layout::template_separator);
        if (!fields.empty() && fields.back().empty())
            fields.pop_back(); // a row that ends with a TAB
        if (fields.empty())
            throw std::runtime_error(msg::template_table_data);
        if (fields.front() == layout::template_table_end)
            return rows;
        if (!rows.empty() && fields.size() != rows.front().size())
            throw std::runtime_error(msg::template_column_count + std::to_string(lines.line_number()));
        rows.push_back(std::move(fields));
    }
}

} // namespace

std::unordered_map<std::string, flumo_prop_template> flumo_helper_functions::load_template(const std::string& path)
{
    refuse_nul_in_path(path, "template file");
    if (!file_exists(path))
        throw std::invalid_argument(path + msg::template_file_missing);
    // A directory opens like a file and reads as nothing; it must not pass for an empty template.
    std::ifstream in;
    if (!std::filesystem::is_directory(path))
        in.open(path, std::ios::binary);
    if (!in.is_open())
        throw std::runtime_error(msg::template_file_unreadable + path);

    std::unordered_map<std::string, flumo_prop_template> entries;
    template_lines lines(in, path);
    std::string line;
    while (lines.next(line)) {
        const std::vector<std::string> fields = split(line, layout::template_separator);
        if (fields.empty())
            throw std::runtime_error(msg::template_parsing);
        if (fields.size() >= 2) {
            entries.try_emplace(fields[0], flumo_prop_template{fields[1], {}});
            continue;
        }
        const std::string& header = fields[0];
        const std::string_view keyword = layout::template_table_keyword;
        // A line too short to end in the keyword is out of range, as taking its last five characters is.
        if (header.size() < keyword.size())
            throw std::out_of_range(msg::template_table_keyword);
        if (header.compare(header.size() - keyword.size(), keyword.size(), keyword) != 0)
            throw std::runtime_error(msg::template_table_keyword);
        std::string name = header.substr(0, header.find(layout::template_name_end));
        entries.try_emplace(std::move(name), flumo_prop_template{"", read_table_rows(lines)});
    }
    return entries;
}

void flumo_model::add_data_from_template(std::unordered_map<std::string, flumo_prop_template> entries)
{
    // A name of both tables reaches the global variable, as get_property finds it first.
    for (auto& [name, entry] : entries)
        if (has_property(name))
            get_property(name).set_value_from_template({name, entry});
}

void flumo_model::add_data_from_template_file(std::string path)
{
    add_data_from_template(flumo_helper_functions::load_template(path));
}
