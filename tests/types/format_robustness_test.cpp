// Malformed and odd format strings give an error or a text, never a crash or an over-read
// (this program also runs under the address and undefined-behaviour sanitizers).
#include "types/boolean_format.hpp"
#include "types/numeric_format.hpp"

#include "common/vantrel_error.hpp"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

using namespace Vantrel;

namespace {

std::string random_format(std::mt19937 &random) {
    static const std::string alphabet = "0#.,E+%\"'\\;[]<>=-xM \xc3\xa9";
    std::string format;
    const std::size_t length = random() % 14;
    for (std::size_t k = 0; k < length; ++k) format.push_back(alphabet[random() % alphabet.size()]);
    return format;
}

} // namespace

TEST(FormatRobustness, RandomNumberFormats) {
    std::mt19937 random(2024);
    long built = 0, refused = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string format = random_format(random);
        try {
            const NumericFormat f("en_US", format);
            ++built;
            for (double v : {-1234.5, -0.04, 0.0, 0.004, 7.0, 1e9}) {
                try {
                    const std::string a = f.format(DoubleValue::from_value(v));
                    const std::string b = f.format(IntegerValue::from_value(static_cast<std::int64_t>(v)));
                    const std::string c = f.format(Fixed100Value::from_hundredths(static_cast<std::int64_t>(v * 100)));
                    EXPECT_LT(a.size() + b.size() + c.size(), 1000u) << format;
                } catch (const std::invalid_argument &) {
                    // a range bound that is not a number, reached by this value
                } catch (const std::out_of_range &) {
                }
            }
            EXPECT_FALSE(f.format(DoubleValue::null()).size() > format.size());
        } catch (const VantrelError &) {
            ++refused;
        }
    }
    EXPECT_GT(built, 1000);
    EXPECT_GT(refused, 1000);
}

TEST(FormatRobustness, RandomBooleanFormats) {
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        const std::string format = random_format(random);
        try {
            const BooleanFormat f(format);
            const std::string text = random_format(random);
            try {
                const BooleanValue v = f.parse(text);
                EXPECT_TRUE(v.raw() <= 1 || v.is_null() || v.is_unknown());
                // What was read prints back as a text that reads the same way.
                EXPECT_EQ(f.parse(f.format(v)).raw(), v.raw()) << format << " / " << text;
            } catch (const BooleanParseError &) {
            }
        } catch (const VantrelError &) {
        }
    }
}
