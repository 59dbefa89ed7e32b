// ParseUnitValue over typed and stored text: always a finite number, 0 for
// text without a digit, the same as the general conversion gives (the
// plain-number shortcut changes nothing), and the number formats of the
// boxes never show an exponent, "inf" or "nan" for it. The reading of a
// file's or the store's bytes gives exactly what the reading of the same
// text gives.
#include "common/number_format.h"
#include "common/parse_unit_value.h"
#include "fuzz/fuzz_check.h"

#include <cmath>
#include <cstdlib>

namespace {

// The general conversion, without the plain-number shortcut: the shortcut
// must give exactly what it gives.
float GeneralParse(const QString& text)
{
    QString rest;
    for (QChar c : text.toUpper())
        if (c != u'V' && c != u'W' && c != u'A' && c != u'S')
            rest.append(c);
    bool ok = false;
    const float value = rest.trimmed().toFloat(&ok);
    return ok && std::isfinite(value) ? value : 0.0f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = TypedText(data, size);
    const float value = ParseUnitValue(text);
    FUZZ_CHECK(std::isfinite(value));
    const float general = GeneralParse(text);
    FUZZ_CHECK(value == general && std::signbit(value) == std::signbit(general));
    bool hasDigit = false;
    for (QChar c : text)
        hasDigit = hasDigit || (c.unicode() >= '0' && c.unicode() <= '9');
    FUZZ_CHECK(value == 0.0f || hasDigit);
    const float fromBytes = ParseUnitValueUtf8(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    FUZZ_CHECK(fromBytes == value && std::signbit(fromBytes) == std::signbit(value));
    for (const QString& pattern : {QStringLiteral("0.0V"), QStringLiteral("0.00A"), QStringLiteral("0.00")}) {
        const QString shown = FormatNumber(value, pattern);
        FUZZ_CHECK(!shown.contains(u'e') && !shown.contains(QLatin1String("inf")) && !shown.contains(QLatin1String("nan")));
    }
    // What a box shows parses back to what it shows.
    const QString shortest = ShortestText(value);
    FUZZ_CHECK(ParseUnitValue(shortest) == std::strtof(shortest.toLatin1().constData(), nullptr));
    return 0;
}
