// krn-record's --from/--to times: any text is read without a fault; a
// relative time is never after now, and an accepted time formats as local
// ISO 8601 text that reads back as the same millisecond.
#include "fuzz/fuzz_check.h"
#include "record/time_text.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = TypedText(data, size);
    constexpr qint64 now = 1'766'664'000'000; // 2025-12-25T12:00:00Z
    const std::optional<qint64> t = ParseTimeArgument(text, now);
    if (!t)
        return 0;
    static const QRegularExpression relative(QStringLiteral("^\\s*-"));
    if (relative.match(text).hasMatch())
        FUZZ_CHECK(*t <= now);
    // Within the years ISO 8601 writes with four digits, the text of a time
    // reads back as that time.
    if (*t > -62'135'596'800'000 + 2 * 86'400'000LL && *t < 253'402'300'799'000 - 2 * 86'400'000LL) {
        LocalTimeText formatter;
        const QString iso = formatter.format(*t);
        FUZZ_CHECK(ParseTimeArgument(iso, now) == t);
    }
    return 0;
}
