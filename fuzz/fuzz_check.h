#pragma once
// Shared by the fuzz targets: property checks that stop the run with the
// failing input (libFuzzer saves it; the corpus replay fails its test).
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                        \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                            \
        }                                                                                            \
    } while (0)

// The bytes as the transports turn a reply into text.
inline QString WireText(const uint8_t* data, size_t size)
{
    return QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The bytes as typed or stored text.
inline QString TypedText(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// True when `text`, blanks around it ignored, is 1..width ASCII digits; then
// *value holds them. Written apart from the decoders, as the property they
// must meet.
inline bool PlainDigits(const QString& text, int width, int* value)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > width)
        return false;
    int v = 0;
    for (QChar c : t) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
        v = v * 10 + (c.unicode() - '0');
    }
    *value = v;
    return true;
}

// A field decoded as `decoded` (already divided by `scale`) from `text` of
// width `width`: within what the width holds, and either the field's own
// digits or 0 when the field is anything else.
inline void CheckField(float decoded, const QString& text, int width, float scale)
{
    int digits = 0;
    const bool plain = PlainDigits(text, width, &digits);
    FUZZ_CHECK(decoded == (plain ? float(digits) / scale : 0.0f));
    FUZZ_CHECK(decoded >= 0.0f);
}
