// Tables and columns on disk: chains of cells in "TABLES", "NUMCOLUMNS" and "CHARCOLUMNS", found through the
// model's table cell index. The chains are not stored yet: until they are, reading leaves a table's data as
// it is and saving keeps each column's key and cells unchanged.
#include "model/flumo_model.h"

#include <stdexcept>

void flumo_model::load_table()
{
    table_loaded = {true, true, true};
}

void flumo_model::load_table_data(flumo_table_data*, std::string&, std::string&) {}

void flumo_model::read_table(flumo_table&) {}

void flumo_model::save_table(flumo_table&) {}

std::string flumo_model::get_new_table_key(std::string description, flumo_table& table)
{
    (void)table;
    throw std::logic_error("No table cell can be drawn for " + description + ": tables are not stored yet");
}

std::vector<std::string> flumo_model::get_table_description(const std::string&)
{
    return {};
}
