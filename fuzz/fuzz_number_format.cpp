// The number formats, for any value a reading, a file or a calculation can
// bring: patterned numbers keep their pattern's decimals and suffix and stay
// within half a last decimal of the value; the shortest decimal form has no
// exponent, at most seven significant digits, and reads back to the value
// rounded to seven digits.
#include "common/number_format.h"
#include "fuzz/fuzz_check.h"

#include <cmath>
#include <cstring>

namespace {

// The patterns the program uses, with what each must give: the minimum
// digits before the point, the decimals and the unit text.
struct PatternShape {
    const char* pattern;
    int integerDigits;
    int decimals;
    const char* suffix;
};
const PatternShape Patterns[] = {
    {"0", 1, 0, ""},    {"0000", 4, 0, ""},  {"0.0", 1, 1, ""},   {"0.00", 1, 2, ""},
    {"0.000", 1, 3, ""}, {"00.0", 2, 1, ""},  {"0.0V", 1, 1, "V"}, {"0.00A", 1, 2, "A"},
    {"0W", 1, 0, "W"},  {"0.0A", 1, 1, "A"}, {"000", 3, 0, ""},
};

void CheckPatterned(double value, const PatternShape& shape)
{
    const QString text = FormatNumber(value, QLatin1String(shape.pattern));
    const QString suffix = QLatin1String(shape.suffix);
    FUZZ_CHECK(text.endsWith(suffix));
    const QString number = text.left(text.size() - suffix.size());
    FUZZ_CHECK(!number.isEmpty());
    const qsizetype point = number.indexOf(u'.');
    FUZZ_CHECK((point >= 0) == (shape.decimals > 0));
    for (qsizetype i = 0; i < number.size(); ++i) {
        const QChar c = number[i];
        FUZZ_CHECK((c >= u'0' && c <= u'9') || (c == u'.' && i == point) || (c == u'-' && i == 0));
    }
    const qsizetype wholeDigits = (point >= 0 ? point : number.size()) - (number.startsWith(u'-') ? 1 : 0);
    FUZZ_CHECK(wholeDigits >= shape.integerDigits);
    if (point >= 0)
        FUZZ_CHECK(number.size() - point - 1 == shape.decimals);
    // Within half a last decimal (plus the rounding nudge and the double's own
    // precision at that size).
    const double back = std::strtod(number.toLatin1().constData(), nullptr);
    const double half = 0.5 * std::pow(10.0, -shape.decimals);
    FUZZ_CHECK(std::fabs(back - value) <= half * (1 + 1e-9) + std::fabs(value) * 1e-11);
    // No "-0.00": a value that shows as zero shows without a sign.
    if (back == 0)
        FUZZ_CHECK(!number.startsWith(u'-'));
}

void CheckShortest(float value)
{
    const QString text = ShortestText(value);
    FUZZ_CHECK(!text.isEmpty());
    int significant = 0;
    int firstNonZero = -1;
    int lastNonZero = -1;
    int digitIndex = 0;
    const qsizetype point = text.indexOf(u'.');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'-') {
            FUZZ_CHECK(i == 0);
            continue;
        }
        if (c == u'.') {
            FUZZ_CHECK(i == point && i + 1 < text.size());
            continue;
        }
        FUZZ_CHECK(c >= u'0' && c <= u'9');
        if (c != u'0') {
            if (firstNonZero < 0)
                firstNonZero = digitIndex;
            lastNonZero = digitIndex;
        }
        ++digitIndex;
    }
    if (firstNonZero >= 0)
        significant = lastNonZero - firstNonZero + 1;
    FUZZ_CHECK(significant <= 7);
    if (point >= 0)
        FUZZ_CHECK(!text.endsWith(u'0')); // no trailing zeros after the point
    const double back = std::strtod(text.toLatin1().constData(), nullptr);
    const double v = double(value);
    FUZZ_CHECK(std::fabs(back - v) <= std::fabs(v) * 5.000001e-7);
    FUZZ_CHECK(value != 0.0f || text == QLatin1String("0"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    const PatternShape& shape = Patterns[data[8] % (sizeof Patterns / sizeof *Patterns)];
    if (std::isfinite(value))
        CheckPatterned(value, shape);
    float single;
    std::memcpy(&single, data + 4, sizeof single);
    if (std::isfinite(single))
        CheckShortest(single);
    // The same value as a reading would carry it: a float.
    if (std::isfinite(float(value)) && std::fabs(value) <= 3.4e38)
        CheckShortest(float(value));
    return 0;
}
