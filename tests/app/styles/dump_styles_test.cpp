/*
 * Checks the text dump of the styles for a tablet and a small phone. Each test dumps into a string
 * stream and searches for exact pieces of text, so a change in number format, indentation or field
 * order shows up here. Counting the headings ties the dump to the preset list.
 */
#include "app/styles/dump_styles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/styles/detailed_label_cell_style.h"
#include "style_test_support.h"

namespace kelvra::testing {
namespace {

std::size_t count(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

class DumpStyles : public StyleTest {};

TEST_F(DumpStyles, TabletDump) {
    startOnScreen(kPhone375x667);
    std::ostringstream out;
    styles::dumpStyles(out, 768, 1024);
    const std::string text = out.str();
    EXPECT_NE(text.find("device tablet 768x1024\n"), std::string::npos);
    EXPECT_NE(text.find("  topPadding 12\n  contentTopPadding 4\n  contentBottomPadding 8\n"), std::string::npos);
    EXPECT_NE(text.find("  bgColor #2A4559 (the mainBlueColor object)\n"), std::string::npos);
    // The leading newline limits the count to names that start a line.
    EXPECT_EQ(count(text, "\nKLVDetailedLabelCellStyle."), KLVDetailedLabelCellStyle::presets().size());
    EXPECT_EQ(count(text, "\nPopUpViewControllerStyle."), 2u);
    // The test began on a phone, so the tablet profile seen here was installed by the dump and
    // stays after it returns.
    EXPECT_TRUE(DeviceProfile::current().isPad());
}

TEST_F(DumpStyles, SmallPhoneDump) {
    std::ostringstream out;
    styles::dumpStyles(out, 320, 480);
    const std::string text = out.str();
    EXPECT_NE(text.find("  contentTopPadding 2.6667\n  contentBottomPadding 5.3333\n"), std::string::npos);
    EXPECT_NE(text.find("KLVDetailedLabelCellStyle.settingsInlineStyle\n  contentInsets (24, 8, 8, 8)\n"),
              std::string::npos);
}

}  // namespace
}  // namespace kelvra::testing
