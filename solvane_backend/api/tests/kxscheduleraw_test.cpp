#include <gtest/gtest.h>

#include "jsoncodec.h"
#include "jsonprint.h"
#include "kxscheduleraw.h"

using api::KXScheduleRaw;

TEST(KXScheduleRawTest, TextAndJsonForms)
{
    KXScheduleRaw empty;
    EXPECT_EQ(empty.MarshalJSON().value(), R"({"schedule_type":-1})");

    KXScheduleRaw raw;
    ASSERT_TRUE(raw.UnmarshalJSON("null"));
    EXPECT_EQ(raw.String(), "null");
    EXPECT_EQ(raw.MarshalJSON().value(), R"({"schedule_type":-1})");

    const std::string spaced = R"({ "schedule_type" : 2, "on_at_hour": 7, "repeat_weekdays": "12345" })";
    ASSERT_TRUE(raw.UnmarshalJSON(spaced));
    EXPECT_EQ(raw.String(), spaced);
    EXPECT_EQ(raw.MarshalJSON().value(), R"({"repeat_weekdays":"12345","schedule_type":2,"on_at_hour":7})");

    for (const char* bad : {"\"x\"", "5", "true", "[]", "{\"on_for_duration_sec\":1.5}", "{"}) {
        EXPECT_FALSE(raw.UnmarshalJSON(bad)) << bad;
        EXPECT_EQ(raw.String(), spaced) << bad;
    }
    EXPECT_FALSE(KXScheduleRaw{"not json"}.MarshalJSON());
    EXPECT_FALSE(KXScheduleRaw{"[1]"}.MarshalJSON());

    // As a record attribute: an object in the document, read back as text.
    auto written = api::JsonCodec<KXScheduleRaw>::write(raw).value();
    EXPECT_TRUE(written.is_object());
    KXScheduleRaw back;
    ASSERT_TRUE(api::JsonCodec<KXScheduleRaw>::read(written, back));
    EXPECT_EQ(back.MarshalJSON().value(), raw.MarshalJSON().value());
    EXPECT_FALSE(api::JsonCodec<KXScheduleRaw>::write(KXScheduleRaw{"x"}));
}
