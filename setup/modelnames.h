// The names of a model's techniques and products, as the report writes
// them: taken from a wide technique table's headers, or held as given (the
// long tables' names, byte for byte).
#ifndef OSTREL_SETUP_MODELNAMES_H_
#define OSTREL_SETUP_MODELNAMES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "setup/csvtable.h"

namespace ostrel {

class modelnames {
 public:
  // The headers of a wide technique table: technique t is column header t,
  // product j row header j + 1.  Implicit, so that a caller holding the
  // table passes it as it is.  REQUIRES: the table outlives this.
  modelnames(const csvtable& techniquetable);  // NOLINT(google-explicit-constructor)
  // Technique t is techniques[t - 1], product j products[j].
  modelnames(std::vector<std::string> techniques, std::vector<std::string> products);

  // How many techniques and products have a name.  A wide table names its
  // products twice (the inputs' rows, then the outputs'): every row counts.
  int64_t techniques() const;
  int64_t products() const;

  // The name of technique t (1 <= t <= techniques()) and of product j
  // (0 <= j < products()).
  std::string technique(int64_t t) const;
  std::string product(int64_t j) const;

  // The wide technique table the names are taken from, or null.
  const csvtable* table() const { return table_; }

 private:
  const csvtable* table_ = nullptr;
  std::vector<std::string> techniques_;
  std::vector<std::string> products_;
};

}  // namespace ostrel

#endif  // OSTREL_SETUP_MODELNAMES_H_
