/*
 * Answers name lookups from one of two sources: the headers of a wide table when table_ is set,
 * otherwise the two owned vectors.
 */
#include "setup/modelnames.h"

#include <algorithm>
#include <utility>

namespace ostrel {

// Only the pointer is kept, and headers are read at each call, so row headers replaced by
// keepheadersonly are picked up.
modelnames::modelnames(const csvtable& techniquetable) : table_(&techniquetable) {}

modelnames::modelnames(std::vector<std::string> techniques, std::vector<std::string> products)
    : techniques_(std::move(techniques)), products_(std::move(products)) {}

int64_t modelnames::techniques() const {
  if (table_ != nullptr) return std::max<int64_t>(table_->colheaders.hi(), 0);
  return static_cast<int64_t>(techniques_.size());
}

int64_t modelnames::products() const {
  if (table_ != nullptr) return std::max<int64_t>(table_->rowheaders.hi(), 0);
  return static_cast<int64_t>(products_.size());
}

std::string modelnames::technique(int64_t t) const {
  if (table_ != nullptr) return headertext(table_->tree, table_->colheaders[t]);
  // Techniques count from 1. A t of 0 wraps to a huge index, which at() rejects with
  // std::out_of_range.
  return techniques_.at(static_cast<size_t>(t - 1));
}

std::string modelnames::product(int64_t j) const {
  if (table_ != nullptr) return headertext(table_->tree, table_->rowheaders[j + 1]);
  return products_.at(static_cast<size_t>(j));
}

}  // namespace ostrel
