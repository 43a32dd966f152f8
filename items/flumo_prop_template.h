// One entry of a PTF template file: a value text or the rows of a table.
#pragma once

#include <string>
#include <vector>

// Items and the model apply these entries to their properties; the template reader makes them.
struct flumo_prop_template {
    std::string value;                          // value text of a value line; empty for a table
    std::vector<std::vector<std::string>> rows; // table rows in file order, column descriptions first; empty for a value
};
