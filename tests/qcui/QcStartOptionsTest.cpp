// The QC station's start options.
#include "app/StartOptions.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(QcStartOptions, EachOptionLandsInItsFieldAndBadUsesAreRefused)
{
    StartOptions o;
    QString error;
    // A refusal stops the test here, because the field checks below would then mean nothing. "st
    // 3" must arrive whole: a value is one list element and is not split at its space.
    ASSERT_TRUE(ParseStartOptions({ "--simulate", "--qc", "p.json", "--station", "st 3", "--operator", "ann",
                                      "--records", "postgresql://qc@db/line" },
        o, error))
        << error.toStdString();
    EXPECT_EQ(o.qcProfile, "p.json");
    EXPECT_EQ(o.station, "st 3");
    EXPECT_EQ(o.operatorName, "ann");
    EXPECT_EQ(o.recordsUrl, "postgresql://qc@db/line");

    // The rows cover a value missing at the end of the list, an empty value, and a pair of options
    // refused although both have their values.
    const struct {
        QStringList args;
        const char* error;
    } refused[] = {
        { { "--qc" }, "--qc needs a profile file" },
        { { "--station", "" }, "--station needs a name" },
        { { "--records" }, "--records needs a database" },
        { { "--record", "u.hid", "--operator", "ann" }, "--record runs without a window" },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_FALSE(ParseStartOptions(c.args, o, error));
        // Only the start of the message is compared, so its ending may change freely.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.toStdString();
    }
}

} // namespace
} // namespace tavik
