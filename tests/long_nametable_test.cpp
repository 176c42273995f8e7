// The name table of the long tables' reader: names of every length found
// whole, near misses not found, through growth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "longtables/nametable.h"

namespace ostrel {
namespace {

TEST(NameTable, FindsEachNameWholeAndNoNearMiss) {
  // Names of 0 to 40 bytes that differ from one another in one byte at
  // any place (before or past the 16 bytes a slot holds), in a zero byte
  // at the end, or only in their length.
  std::vector<std::string> names;
  for (size_t n = 0; n <= 40; ++n) {
    names.push_back(std::string(n, 'x'));
    for (size_t at = 0; at < n; ++at) {
      names.push_back(std::string(n, 'x'));
      names.back()[at] = 'y';
    }
    if (n > 0) names.push_back(std::string(n - 1, 'x') + '\0');
  }
  for (int i = 0; i < 5000; ++i) {
    names.push_back(std::string("r").append(std::to_string(i)).append("s").append(std::to_string(i % 200)));
  }
  nametable table;
  for (size_t i = 0; i < names.size(); ++i) {
    bool added = false;
    ASSERT_EQ(table.add(names[i], added), static_cast<int64_t>(i)) << i;
    ASSERT_TRUE(added) << i;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    bool added = true;
    EXPECT_EQ(table.add(names[i], added), static_cast<int64_t>(i)) << i;
    EXPECT_FALSE(added);
    EXPECT_EQ(table.find(names[i]), static_cast<int64_t>(i)) << i;
    EXPECT_EQ(table.name(static_cast<int64_t>(i)), names[i]);
  }
  for (const std::string& miss : {std::string(41, 'x'), std::string(20, 'x') + 'z',
                                  std::string(17, 'x') + "zx", std::string("r5000s0"),
                                  std::string("r1s1\0", 5)}) {
    EXPECT_EQ(table.find(miss), -1) << miss.size();
  }
  EXPECT_EQ(table.takenames(), names);
  EXPECT_EQ(table.size(), 0);
}

}  // namespace
}  // namespace ostrel
