// Listing a container file as text: every group with its cell and dimensions, every element's definition,
// every integer attribute and every element's values at every cell, one line each, in an order that depends
// only on what the file holds. Used by zunto_dump, which prints one file, and by the tests that hold saved
// cases to what an earlier build of the library wrote for the same edits.
#pragma once

#include <string>
#include <vector>

namespace zunto_listing {

// One line of a listing: "<id> = <value>". The id names what the line describes and never contains " = ":
//   group <group>                          cell name and dimensions
//   element <group>.<element>              type, bytes of one value, own dimensions, and the quantity, unit
//                                          and description where they are not empty
//   attribute <group>.<attribute>          the integer value
//   <group>[<i>(,<j>...)].<element>        the values at one cell, the first index counted from 1
// Values: integers in decimal; floats in the shortest text that reads back as the same float ("-0", "inf",
// "-inf", and "nan:0x7fc00000" with the bits of a NaN); texts in double quotes with \" \\ \t \n and \xHH
// escapes, where a closing quote alone means blanks up to the element's width, "0 after the closing quote
// means NULs up to the width, and "= means the quoted bytes fill the width exactly (any other mix of
// trailing blanks and NULs). A run of three or more equal values in one cell is written "<value>*<count>".
struct line {
  std::string id;
  std::string value;
};

// A value shown in place of the one the file holds, for an element whose value is known to differ for
// reasons that are no part of what is being compared (the caller says which and why): a line of the element
// in the group whose value reads `value` shows `shown` instead. Lines holding any other value stay as they
// are.
struct mask {
  std::string group;
  std::string element;
  std::string value;  // the line's value as listed, quotes and all
  std::string shown;  // what the listing shows instead
};

// Lists the container at path, opened read-only. Throws std::runtime_error with the library's error text
// when the file cannot be read.
std::vector<line> list(const std::string &path, const std::vector<mask> &masks = {});

// The listing as text, one "<id> = <value>" line each.
std::string to_text(const std::vector<line> &lines);

// One stored text of the given width, and one float, as a listing shows them.
std::string quote_text(const char *bytes, int width);
std::string number_text(float value);

}  // namespace zunto_listing
