// Rounding of number formats against Python's decimal module (ROUND_HALF_UP on the shortest
// decimal text of each double), an independent implementation.
#include "python_oracle.hpp"

#include "types/numeric_format.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace Vantrel;

TEST(NumericFormatOracle, HalfUpRounding) {
    VantrelTest::PythonOracle oracle(R"PY(
import random
from decimal import Decimal, ROUND_HALF_UP
random.seed(42)
formats = {
    "0.00": (Decimal("0.01"), False, False),
    "#,##0.00": (Decimal("0.01"), True, False),
    "0.##": (Decimal("0.01"), False, True),
    "#,##0.#": (Decimal("0.1"), True, True),
    "0": (Decimal("1"), False, False),
    "#,##0.000": (Decimal("0.001"), True, False),
}
values = [2.125, 2.135, 0.125, 1.005, 2.5, -2.5, 0.5, 1234567.125, -0.125, 1e15 + 0.5, 0.045, 1.0449999]
for _ in range(6000):
    digits = random.randint(0, 4)
    v = round(random.uniform(-1e7, 1e7) / 10 ** random.randint(0, 6), digits)
    values.append(v)
for v in values:
    for fmt, (q, grouped, trim) in formats.items():
        d = Decimal(repr(v)).quantize(q, rounding=ROUND_HALF_UP)
        places = -q.as_tuple().exponent
        text = format(d, ("," if grouped else "") + "." + str(places) + "f")
        if trim and "." in text:
            text = text.rstrip("0").rstrip(".")
        print(v.hex(), fmt, text)
)PY");
    ASSERT_NE(oracle.stream(), nullptr);
    char hex[64], format[32], text[128];
    long count = 0, failures = 0;
    while (std::fscanf(oracle.stream(), "%63s %31s %127s", hex, format, text) == 3) {
        ++count;
        const double v = std::strtod(hex, nullptr);
        const std::string got = NumericFormatBase(format, "en_US").format_double(v);
        const std::string expected = text;
        if (got != expected && ++failures <= 10)
            ADD_FAILURE() << format << " of " << hex << " (" << v << "): expected " << expected << ", got " << got;
    }
    EXPECT_EQ(oracle.finish(), 0);
    EXPECT_EQ(count, 6012 * 6);
    EXPECT_EQ(failures, 0);
}
