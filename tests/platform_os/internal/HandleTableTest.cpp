/*
 * Takes kernel objects through the life of a handle: insertion, lookup by type, closing, and the
 * refusals after that. The test objects count their own live instances in an integer of the test,
 * so the count shows when the last shared owner lets go. A second type with the same base serves
 * as the wrong type for a lookup.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "platform/os/internal/HandleTable.h"
#include "platform/os/process/HandleApi.h"

namespace {

class Counted : public platform::KernelObject {
public:
    explicit Counted(int& alive) : alive_(alive) { ++alive_; }
    ~Counted() override { --alive_; }

private:
    // The counter must outlive the object, since the destructor writes to it.
    int& alive_;
};

class Other : public platform::KernelObject { };

}  // namespace

TEST(HandleTable, HandsOutDistinctValuesThatAreNeverZeroOrInvalid)
{
    std::set<HANDLE> seen;
    int alive = 0;
    for (int i = 0; i < 1000; ++i) {
        HANDLE h = platform::insertHandle(std::make_shared<Counted>(alive));
        ASSERT_NE(h, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_LE(reinterpret_cast<std::uintptr_t>(h), 0xFFFFFFFFu);
        EXPECT_TRUE(seen.insert(h).second);
        ASSERT_TRUE(CloseHandle(h));  // a closed value is not reused soon after
    }
    EXPECT_EQ(alive, 0);
}

TEST(HandleTable, LooksUpByTypeAndClosesOnce)
{
    int alive = 0;
    HANDLE h = platform::insertHandle(std::make_shared<Counted>(alive));
    EXPECT_NE(platform::lookupHandle<Counted>(h), nullptr);
    // The error is cleared first, so the code read below comes from the failed lookup.
    SetLastError(0);
    EXPECT_EQ(platform::lookupHandle<Other>(h), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    std::shared_ptr<Counted> held = platform::lookupHandle<Counted>(h);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(alive, 1);  // a holder keeps the object after the handle is closed
    held.reset();
    EXPECT_EQ(alive, 0);

    SetLastError(0);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_EQ(platform::lookupHandle<Counted>(h), nullptr);
    EXPECT_EQ(platform::insertHandle(nullptr), nullptr);
}
