// The numbers of settings rows, for any text a store can hold: each value
// is finite and within what its variable takes (16-bit settings, thumbnail
// sides of 0..400 mm, the view mode 0..2, a window of 100..20000 pixels a
// side), and a value inside its range is the number the text holds.
#include <cmath>

#include "fuzz/fuzz_check.h"
#include "store/setting_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = TypedText(data, size);
    const double n = SettingNumber(text);
    FUZZ_CHECK(std::isfinite(n));

    const qint16 whole = SettingInt16(text);
    if (std::fabs(n) < 32767)
        FUZZ_CHECK(whole == qint16(std::round(n)));
    else
        FUZZ_CHECK(whole == (n > 0 ? 32767 : -32768));

    const float side = ThumbnailSizeSetting(text);
    FUZZ_CHECK(side >= 0.0f && side <= MaxThumbnailMm);
    if (n >= 0 && n <= MaxThumbnailMm)
        FUZZ_CHECK(side == float(n));

    const qint16 view = ViewModeSetting(text);
    FUZZ_CHECK(view >= 0 && view <= 2);
    FUZZ_CHECK(view == ((n == 0 || n == 2) ? qint16(n) : 1));
    FUZZ_CHECK(PassModeSetting(text) == (n == 1 ? 1 : 0));

    const QSize window = WindowSizeSetting(text);
    FUZZ_CHECK(!window.isValid() || (window.width() >= 100 && window.width() <= 20000 && window.height() >= 100 &&
                                     window.height() <= 20000));
    if (window.isValid())
        FUZZ_CHECK(WindowSizeSetting(WindowSizeText(window)) == window);
    return 0;
}
