// The run's pseudo-random sequence: the GNU C library's unseeded rand().
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "ostrel/randomgenerator.h"

namespace ostrel {
namespace {

TEST(RandomGenerator, StartsWithTheKnownValues) {
  randomgenerator g;
  std::vector<int32_t> first;
  for (int i = 0; i < 5; i++) first.push_back(g.next());
  EXPECT_EQ(first, (std::vector<int32_t>{1804289383, 846930886, 1681692777, 1714636915,
                                          1957747793}));
}

TEST(RandomGenerator, EqualsTheCLibrarysRandWhereThatIsGlibc) {
#ifdef __GLIBC__
  // This process never seeds rand(), so it starts where the generator does.
  randomgenerator g;
  for (int i = 0; i < 1000000; i++) {
    const int expected = std::rand();
    ASSERT_EQ(g.next(), expected) << "call " << i;
  }
#else
  GTEST_SKIP() << "the C library is not glibc: its rand() is another sequence";
#endif
}

}  // namespace
}  // namespace ostrel
