#include "program/longtowide.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "common/shownname.h"
#include "longtables/longtables.h"

namespace ostrel {

namespace {

// The one byte per character that the wide reader keeps for a name the
// report writes as `name`: the name decoded from UTF-8.  False when a
// character is 256 or above or the bytes are not UTF-8.
bool widebytes(std::string_view name, std::string& bytes) {
  bytes.clear();
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < name.size() &&
               (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) {
      bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(name[i + 1]) & 0x3F));
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

// Appends `name` as a quoted field of the wide tables.
void appendname(std::string& csv, const std::string& name, const std::string& file) {
  std::string bytes;
  if (!widebytes(name, bytes)) {
    throw longtableerror(longtableerror::kind::unreadable, file, 0,
                         "the name " + shownname(name) +
                             " holds a character this version cannot plan yet: it plans long "
                             "tables through the wide tables' form, whose characters are bytes");
  }
  csv += '"';
  for (char c : bytes) {
    if (c == '"') csv += '"';
    csv += c;
  }
  csv += '"';
}

void appendamount(std::string& csv, float x) {
  if (x == 0.0f) return;  // an empty cell reads as 0
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, x);
  csv.append(text, r.ptr);
}

void checksize(const std::string& csv, const std::string& file) {
  if (static_cast<int64_t>(csv.size()) >= kMaxFileSize) {
    throw notenoughmemory("for the model of " + file +
                          ", held as a dense table in this version: it would take " +
                          std::to_string(csv.size()) + " bytes of CSV or more");
  }
}

// Parses `csv` as the wide table of `file` and checks that its headers are
// the names given, as the report writes them.
void makewidetable(const std::string& csv, const std::string& file,
               const std::vector<std::string>& colnames, const std::vector<std::string>& rownames,
               csvtable& table) {
  checksize(csv, file);
  maketable(parsecsvbytes(csv, file), table);
  bool same = table.colheaders.hi() == static_cast<int64_t>(colnames.size()) &&
              table.rowheaders.hi() >= static_cast<int64_t>(rownames.size());
  for (int64_t j = 1; same && j <= table.colheaders.hi(); ++j) {
    same = headertext(table.tree, table.colheaders[j]) == colnames[static_cast<size_t>(j - 1)];
  }
  for (int64_t i = 1; same && i <= static_cast<int64_t>(rownames.size()); ++i) {
    same = headertext(table.tree, table.rowheaders[i]) == rownames[static_cast<size_t>(i - 1)];
  }
  if (!same) {
    throw longtableerror(longtableerror::kind::unreadable, file, 0,
                         "a name this version cannot hold in its wide tables (longer than 255 "
                         "characters, or a quote after the 80th)");
  }
}

}  // namespace

void loadlongtables(const std::vector<std::string>& args, csvtable& techniquetable,
                    csvtable& targettable, csvtable& resourcetable) {
  auto path = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
  const std::string tfile = path(1), gfile = path(2), sfile = path(3);
  const longmodel m = readlongtables(tfile, gfile, sfile);
  const size_t t_count = m.techniques.size();
  const size_t r = m.products.size();

  // The corner is never read; a name keeps the table from being empty.
  // Every cell takes a byte at least, its comma: a dense table of 2r rows
  // of t cells that cannot fit is refused before anything is made.
  const double cells = static_cast<double>(2 * r + 1) * static_cast<double>(t_count + 1);
  if (cells >= static_cast<double>(kMaxFileSize)) {
    throw notenoughmemory("for the model of " + tfile + " (" + std::to_string(r) +
                          " products, " + std::to_string(t_count) +
                          " techniques), held as a dense table in this version: it would pass "
                          "the wide tables' size limit");
  }
  std::string csv = "\"product\"";
  for (const std::string& name : m.techniques) {
    csv += ',';
    appendname(csv, name, tfile);
  }
  // Inputs of every product, then outputs, each a dense row over the
  // techniques, filled from the entries sorted by product.
  std::vector<float> dense(r * t_count, 0.0f);
  for (int layer = 0; layer < 2; ++layer) {
    const std::vector<int64_t>& start = layer == 0 ? m.inputstart : m.outputstart;
    const std::vector<int32_t>& product = layer == 0 ? m.inputproduct : m.outputproduct;
    const std::vector<float>& amount = layer == 0 ? m.inputamount : m.outputamount;
    std::fill(dense.begin(), dense.end(), 0.0f);
    for (size_t t = 0; t < t_count; ++t) {
      // Technique t + 1 in the model's numbering.
      for (int64_t k = start[t + 1]; k < start[t + 2]; ++k) {
        const size_t e = static_cast<size_t>(k);
        dense[static_cast<size_t>(product[e]) * t_count + t] = amount[e];
      }
    }
    for (size_t j = 0; j < r; ++j) {
      csv += '\n';
      appendname(csv, m.products[j], tfile);
      for (size_t t = 0; t < t_count; ++t) {
        csv += ',';
        appendamount(csv, dense[j * t_count + t]);
      }
      checksize(csv, tfile);
    }
  }
  csv += '\n';
  std::vector<std::string> rownames = m.products;
  rownames.insert(rownames.end(), m.products.begin(), m.products.end());
  makewidetable(csv, tfile, m.techniques, rownames, techniquetable);

  // The targets and stocks are a first data row under the products' names.
  auto row = [&](const std::vector<float>& values, const char* what) {
    std::string text = "\"product\"";
    for (const std::string& name : m.products) {
      text += ',';
      appendname(text, name, sfile);
    }
    text += "\n\"";
    text += what;
    text += '"';
    for (float x : values) {
      text += ',';
      appendamount(text, x);
    }
    return text + "\n";
  };
  makewidetable(row(m.targets, "target"), gfile, m.products, {}, targettable);
  makewidetable(row(m.stocks, "stock"), sfile, m.products, {}, resourcetable);
}

}  // namespace ostrel
