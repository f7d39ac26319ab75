/*
 * Checks that the embedded images load at their expected sizes, numbered PNGs through
 * LoadPngResource and the icon and cursor by resource path.
 */
#include "ui/SupportHelpers.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(SupportHelpers, LoadPngResource)
{
    struct Case {
        int id;
        QSize size;
    } const cases[] = {
        { 138, { 100, 72 } },
        { 139, { 100, 72 } },
        { 140, { 100, 72 } },
        { 141, { 100, 72 } },
        { 143, { 100, 72 } },
        { 147, { 100, 72 } },
        { 150, { 250, 380 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadPngResource(c.id).size(), c.size) << c.id;
    // The ids have gaps, such as 142 and 149; an unknown one gives a null image.
    for (int missing : { 0, 128, 142, 149, -1 })
        EXPECT_TRUE(LoadPngResource(missing).isNull()) << missing;
}

TEST(SupportHelpers, IconAndCursorAreEmbedded)
{
    // Comes before the direct ":/" lookups, which find only registered resources.
    EnsureEmbeddedResources();
    EXPECT_EQ(QImage(":/icon/128.png").size(), QSize(128, 128));
    EXPECT_EQ(QImage(":/cursor/pen.png").size(), QSize(32, 32));
}

} // namespace
} // namespace tavik
