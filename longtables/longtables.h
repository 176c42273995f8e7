// The long tables: a model given as three CSV files keyed by name, one row
// per nonzero amount.
//
//   technique file  technique,product,uses,makes   one row per (technique,
//                   product) pair; a row whose amounts are both 0 declares a
//                   technique that uses and makes nothing
//   target file     product,target                 a product not listed: 0
//   stock file      product,stock                  every product once; its
//                                                  order is the products' order
//
// Each file begins with a header row that names its columns, in any order.
// Fields are as RFC 4180 has them (quoted fields may hold commas, line ends
// and doubled quotes); lines end in LF or CRLF; a UTF-8 byte-order mark at
// the start is skipped; empty lines are passed over.  Names are kept as
// their bytes.  An amount is empty (0) or a decimal number (digits, then
// optionally a point and digits, then optionally e or E, a sign and digits),
// read from its first 80 bytes as the wide tables' reader reads a number.
#ifndef OSTREL_LONGTABLES_LONGTABLES_H_
#define OSTREL_LONGTABLES_LONGTABLES_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace ostrel {

// A model read from long tables: its amounts as the program's model held
// by its nonzeros, which moves into the program, and its names.
// Techniques are numbered 1..T in order of first appearance in the
// technique file (technique t is named techniques[t - 1]); products 0..K in
// stock file order.  Every amount in `amounts` is above 0 and finite as
// read (inputs stored negated, 0.0f - x, as the model has them).
struct longmodel {
  std::vector<std::string> techniques;
  std::vector<std::string> products;
  model amounts;
  std::vector<float> targets;  // one per product
  std::vector<float> stocks;   // one per product
};

// Why long tables could not be read.  what() is the whole line the program
// prints, naming the file and the line.
class longtableerror : public std::runtime_error {
 public:
  enum class kind {
    unreadable,  // a file cannot be opened or read, or a row cannot be parsed
    invalid,     // the rows parse but do not make a model
  };
  longtableerror(kind why, const std::string& file, int64_t line, const std::string& detail);
  kind why;
  std::string file;
  int64_t line;  // 1-based; 0 when the failure is the file's as a whole
};

// Reads the three files (the stock file first: it names the products, then
// the target file, then the technique file).  A path may name a pipe.
// Throws longtableerror: kind unreadable for a file that cannot be opened or
// read, a header row that does not name the file's columns, or a row that
// cannot be parsed (a quote inside an unquoted field, a quoted field not
// closed, a field after a closing quote, the wrong number of fields, an
// amount that is not a decimal number); kind invalid for an empty name, a
// product the stock file does not list, a product listed twice in the stock
// or target file, a pair listed twice in the technique file, or a negative
// or non-finite amount.  Throws std::bad_alloc when memory runs out.
longmodel readlongtables(const std::string& techniquefile, const std::string& targetfile,
                         const std::string& stockfile);

// The same from bytes held in memory; the names are those the messages use.
longmodel readlongbytes(std::string_view techniques, std::string_view targets,
                        std::string_view stocks, const std::string& techniquename = "techniques",
                        const std::string& targetname = "targets",
                        const std::string& stockname = "stocks");

}  // namespace ostrel

#endif  // OSTREL_LONGTABLES_LONGTABLES_H_
