#include <gtest/gtest.h>

#include <sstream>

#include "goquotecases.h"
#include "mapreader.h"

TEST(MapReaderQuoting, FailedConversionsQuoteTheTextAsGoDoes)
{
    for (const auto& c : goQuoteCases()) {
        std::ostringstream out;
        const auto r = rvmap::MapReader::ConvertMapVarsToGoVars(c.text, "1", "0", "0", "", "", "", out);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(out.str(), "failed integer conversion of serial number " + c.quoted + "\n") << c.name;
    }
}
