// Site files read by vntadmin: map files, fixture catalogues, schedules and
// policy documents. The first byte picks the reader.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fixturecatalogue.h"
#include "kxpolicy.h"
#include "kxscheduling.h"
#include "mapreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string in(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        if (auto m = rvmap::MapReader::ReadMap(std::string_view(in)); m && !m->PmuList.empty()) {
            const auto& p = m->PmuList.front();
            std::ostringstream lines;
            (void)rvmap::MapReader::ConvertMapVarsToGoVars(p.Sn, p.Prodcode, p.X, p.Y, p.PowerAt0, p.PowerAt1,
                                                           p.PowerAt100, lines);
        }
        break;
    case 1:
        if (auto f = fixturesfile::FixtureCatalogue::parseDocument(in))
            for (const auto& e : f->FixtureFileEntries)
                (void)fixturesfile::FixtureCatalogue::convert(e);
        break;
    case 2: {
        auto [s, err] = kxsched::KXScheduling::NewFromString(in, kxsched::Config{nullptr, "UTC", 48.1, 11.6, 0});
        if (s) {
            (void)s->Validate();
            if (auto text = s->Marshal())
                (void)kxsched::KXScheduling::Unmarshal(*text);
            if (s->Validate() && s->OnAtHour >= 0 && s->OnAtHour < 48 && s->OffAtHour >= 0 && s->OffAtHour < 48 &&
                s->OnAtMinute >= 0 && s->OnAtMinute < 120 && s->OffAtMinute >= 0 && s->OffAtMinute < 120 &&
                s->OnAtOffset > -864000 && s->OnAtOffset < 864000 && s->OffAtOffset > -864000 &&
                s->OffAtOffset < 864000)
                (void)s->NextStateChange(kxsched::Time(std::chrono::seconds(1800000000)));
        }
        break;
    }
    case 3:
        if (auto p = kxpolicy::UnmarshalPolicy(in))
            (void)kxpolicy::ValidatePolicy(*p);
        break;
    }
    return 0;
}
