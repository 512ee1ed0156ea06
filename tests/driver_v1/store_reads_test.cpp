// The tests' observer of the configuration store (store_reads.h), which the
// configuration-reference tests rely on: it hears every lookup once a section is
// selected, with the kind the getter asks for and the default its caller keeps.
#include "store_reads.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct ObservedRead {
    std::string section, key;
    std::optional<Parameters::ValueKind> kind;
    double defaultValue;
    bool operator==(const ObservedRead& o) const {
        return section == o.section && key == o.key && kind == o.kind && defaultValue == o.defaultValue;
    }
};
std::vector<ObservedRead> observedReads;

TEST(StoreReads, EveryLookupIsHeardWithItsKindAndDefault) {
    Parameters::clear();
    ASSERT_EQ(Parameters::loadText("[values]\ncount = 3\n", "values.ini"), Parameters::LoadOutcome::kLoaded);
    observedReads.clear();
    store_reads::observe([](const store_reads::KeyRead& read) {
        observedReads.push_back({read.section, read.key, read.kind, read.defaultValue});
    });
    int count = 7;
    double ratio = 0.25;
    bool on = true;
    std::string text;
    Parameters::getInt("count", count);  // no section selected yet: not heard
    Parameters::selectSection("values");
    Parameters::getInt("count", count);
    Parameters::getDouble("ratio", ratio);
    Parameters::getBool("on", on);
    Parameters::getValue("name", text);
    Parameters::getString("name");
    Parameters::getString("name", "default");
    Parameters::hasKey("count");
    EXPECT_EQ(Parameters::getIntOr("limit", 12), 12);
    Parameters::selectSection("Absent Section");
    Parameters::getDouble("gain", ratio);
    Parameters::hasKey("gain");  // the store looks nothing up without a section
    Parameters::clear();
    Parameters::getInt("count", count);  // nothing selected after clear(): not heard
    Parameters::selectSection("values");
    store_reads::observe(nullptr);
    Parameters::getInt("count", count);  // no observer: not heard

    using Kind = Parameters::ValueKind;
    const std::vector<ObservedRead> expected = {
        {"values", "count", Kind::Integer, 3},  // the value the first getInt read
        {"values", "ratio", Kind::Number, 0.25},
        {"values", "on", Kind::Switch, 1},
        {"values", "name", Kind::Text, 0},
        {"values", "name", Kind::Text, 0},
        {"values", "name", Kind::Text, 0},
        {"values", "count", std::nullopt, 0},
        {"values", "limit", Kind::Integer, 12},
        {"Absent Section", "gain", Kind::Number, 0.25},
    };
    EXPECT_TRUE(observedReads == expected) << observedReads.size() << " reads heard";
}

}  // namespace
