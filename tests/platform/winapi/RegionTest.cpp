// Window regions: kinds, union and offset, hit tests, and a window's own region.
#include <gtest/gtest.h>

#include "winapi/Region.h"
#include "winapi/Window.h"

using namespace winapi;

namespace {

TEST(RegionTest, KindsUnionOffsetAndHitTests) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(20, 0, 30, 10);
    // Left and right are both 5, so the rectangle has no width and copying it gives NULLREGION.
    HRGN empty = CreateRectRgn(5, 5, 5, 9);
    HRGN dest = CreateRectRgn(0, 0, 1, 1);
    struct Case {
        HRGN a, b;
        // RGN_COPY uses only the first source, so b may be 0 there. With RGN_OR a handle that
        // names no region gives RGN_ERROR, as does an unknown mode.
        int32_t mode, kind;
    } cases[] = {
        {a, 0, RGN_COPY, SIMPLEREGION}, {empty, 0, RGN_COPY, NULLREGION},
        {a, b, RGN_OR, COMPLEXREGION},  {a, 12345, RGN_OR, RGN_ERROR},
        {a, b, 99, RGN_ERROR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CombineRgn(dest, c.a, c.b, c.mode), c.kind) << c.mode;
    // The table ends on failing calls, so dest is built afresh before the hit tests.
    ASSERT_EQ(CombineRgn(dest, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(dest, 25, 5));
    EXPECT_FALSE(PtInRegion(dest, 15, 5)) << "the gap between the two";
    EXPECT_FALSE(PtInRegion(dest, 10, 5)) << "right edges are outside";
    // The right part moves from (20,0)-(30,10) to (25,1)-(35,11), which makes (34,10) its last
    // point inside.
    EXPECT_EQ(OffsetRgn(dest, 5, 1), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(dest, 34, 10));
    EXPECT_EQ(GetRegionRects(dest).size(), 2u);
    for (HRGN h : {a, b, empty, dest})
        EXPECT_TRUE(DeleteObject(h));
    EXPECT_FALSE(DeleteObject(a));
    EXPECT_FALSE(PtInRegion(a, 1, 1));
}

TEST(RegionTest, AWindowOwnsTheRegionItIsGiven) {
    CreateWindowParams p;
    p.className = u"RegionWindow";
    p.style = WS_POPUP;
    p.width = 100;
    p.height = 50;
    HWND w = CreateWindowExW(p);
    HRGN into = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(GetWindowRgn(w, into), RGN_ERROR) << "a window without a region";
    HRGN given = CreateRectRgn(0, 0, 50, 50);
    // From here the window owns the region, so the test must not delete it itself.
    EXPECT_EQ(SetWindowRgn(w, given, false), 1);
    EXPECT_EQ(GetWindowRgn(w, into), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(into, 49, 49));
    EXPECT_EQ(SetWindowRgn(w, 0, false), 1);
    EXPECT_FALSE(DeleteObject(given)) << "the window freed the region it owned";
    EXPECT_EQ(GetWindowRgn(w, into), RGN_ERROR);
    DestroyWindow(w);
    EXPECT_EQ(GetWindowRgn(w, into), RGN_ERROR);
    // A refused call takes no ownership, so the test still has to delete into.
    EXPECT_EQ(SetWindowRgn(w, into, false), 0);
    DeleteObject(into);
}

} // namespace
