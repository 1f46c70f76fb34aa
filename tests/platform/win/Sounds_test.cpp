// MessageBeep: the seam sees every call with its argument, and the real
// sound path returns at once whatever the sound server does.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "win/WinUser.h"

namespace {

struct HookGuard {
    ~HookGuard() { win::SetMessageBeepHook(nullptr); }
};

TEST(MessageBeep, SeamReceivesEveryCallUntilRestored) {
    HookGuard guard;
    std::vector<win::UINT> calls;
    win::SetMessageBeepHook([&](win::UINT t) {
        calls.push_back(t);
        return calls.size() == 1 ? win::TRUE : win::FALSE;
    });
    EXPECT_EQ(win::MessageBeep(win::MB_ICONQUESTION), win::TRUE);
    EXPECT_EQ(win::MessageBeep(win::MB_OK), win::FALSE);  // the hook's answer comes back
    EXPECT_EQ(calls, (std::vector<win::UINT>{win::MB_ICONQUESTION, win::MB_OK}));

    win::SetMessageBeepHook(nullptr);
    EXPECT_EQ(win::MessageBeep(win::MB_ICONHAND), win::TRUE);
    EXPECT_EQ(calls.size(), 2u);
}

// The test machine has no sound server and no display: the real path must
// still answer at once and never fail, for every type and for a burst.
TEST(MessageBeep, RealSoundsNeverBlockNorFail) {
    const win::UINT types[] = {win::MB_OK,           win::MB_ICONASTERISK, win::MB_ICONEXCLAMATION,
                               win::MB_ICONQUESTION, win::MB_ICONHAND,     win::MB_SIMPLEBEEP,
                               0x0050 /* no such sound: the plain bell */};
    auto start = std::chrono::steady_clock::now();
    for (win::UINT t : types) EXPECT_EQ(win::MessageBeep(t), win::TRUE) << t;
    for (int i = 0; i < 200; ++i) win::MessageBeep(win::MB_ICONASTERISK);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(ms, 250) << "MessageBeep waited for the sound";
}

}  // namespace
