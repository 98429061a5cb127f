#include <gtest/gtest.h>

#include <sstream>

#include "goquotecases.h"
#include "mapreader.h"

TEST(MapReaderQuoting, FailedConversionsQuoteTheTextAsGoDoes)
{
    for (const auto& c : goQuoteCases()) {
        std::ostringstream out;
        const auto r = rvmap::MapReader::ConvertMapVarsToGoVars(c.text, "1", "0", "0", "", "", "", out);
        // A bad serial number is reported, not returned; its line has no line end.
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(out.str(), "failed integer conversion of serial number " + c.quoted + " ") << c.name;
    }
}
