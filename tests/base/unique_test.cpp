// Unique<T, Close>: every handle is closed exactly once, by its last owner.
#include "base/unique.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vb {
namespace {

// Handles are numbers; the closer writes down what it closed.
std::vector<int> closed;

struct CloseNumber {
  bool operator()(int handle) const {
    closed.push_back(handle);
    return handle != 13;  // 13 fails to close
  }
};
using UniqueNumber = Unique<int, CloseNumber>;

// As above, with -1 meaning "no handle".
struct CloseNumberOrMinusOne : CloseNumber {
  static int Invalid() { return -1; }
};
using UniqueNumberOrMinusOne = Unique<int, CloseNumberOrMinusOne>;

class UniqueTest : public testing::Test {
 protected:
  void SetUp() override { closed.clear(); }
};

TEST_F(UniqueTest, TheLastOwnerClosesOnce) {
  {
    UniqueNumber first(1);
    UniqueNumber second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), 1);
    UniqueNumber third(2);
    third = std::move(second);  // closes 2, takes 1
    EXPECT_EQ(closed, std::vector<int>{2});
    third = std::move(third);  // itself: nothing happens
    EXPECT_EQ(third.get(), 1);
  }
  EXPECT_EQ(closed, (std::vector<int>{2, 1}));
}

TEST_F(UniqueTest, ResetReleaseAndClose) {
  UniqueNumber handle(3);
  handle.reset(4);
  EXPECT_EQ(closed, std::vector<int>{3});
  EXPECT_EQ(handle.release(), 4);  // given up, not closed
  EXPECT_FALSE(handle);
  EXPECT_TRUE(handle == nullptr);
  EXPECT_TRUE(handle.close());  // nothing held: nothing to fail
  handle.reset(13);
  EXPECT_FALSE(handle.close());  // the closer's failure comes back
  EXPECT_FALSE(handle);
  handle.reset();
  EXPECT_EQ(closed, (std::vector<int>{3, 13}));
}

TEST_F(UniqueTest, NeitherNullNorTheInvalidValueIsClosed) {
  {
    UniqueNumber none;
    UniqueNumber zero(0);
    UniqueNumberOrMinusOne minusOne(-1);
    UniqueNumberOrMinusOne zeroToo(0);
    UniqueNumberOrMinusOne five(5);
    EXPECT_FALSE(none);
    EXPECT_FALSE(minusOne);
    EXPECT_FALSE(zeroToo);
    EXPECT_TRUE(five);
    EXPECT_EQ(UniqueNumberOrMinusOne().get(), -1);
    EXPECT_EQ(five.release(), 5);
    EXPECT_EQ(five.get(), -1);
  }
  EXPECT_TRUE(closed.empty());
}

TEST_F(UniqueTest, KernelAndFileHandlesAreClosed) {
  FileHandle missing(CreateFileW(L"Z:\\no\\such\\folder\\file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(missing);
  UniqueKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  HANDLE copy = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), event.get(), GetCurrentProcess(), &copy, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  UniqueKernelHandle second(copy);
  EXPECT_TRUE(event.close());
  EXPECT_FALSE(event);
  // The event lives on in its other handle.
  EXPECT_TRUE(SetEvent(second.get()));
  EXPECT_EQ(WaitForSingleObject(second.get(), 0), WAIT_OBJECT_0);
}

// Closing on the way out of a failed call must not change what
// GetLastError says about that call, even when the close itself fails.
TEST_F(UniqueTest, ResetKeepsTheLastErrorCode) {
  UniqueKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  SetLastError(ERROR_FILE_NOT_FOUND);
  event.reset();
  EXPECT_EQ(GetLastError(), DWORD{ERROR_FILE_NOT_FOUND});

  HANDLE stale = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(stale));
  {
    UniqueKernelHandle closedAlready(stale);  // its CloseHandle fails
    SetLastError(ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
}

}  // namespace
}  // namespace vb
