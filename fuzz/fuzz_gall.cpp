// "GALL" status replies: every field fits its width, a field that is not
// plain digits decodes as 0, and the rating is one of the three ranges.
#include "fuzz/fuzz_check.h"
#include "link/command_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString reply = WireText(data, size);
    const GallStatus s = DecodeGall(reply);
    FUZZ_CHECK(IsGoodGall(reply) == (reply.mid(57, 2) == QLatin1String("OK")));
    FUZZ_CHECK(s.presetDigit == reply.mid(0, 1));
    FUZZ_CHECK(s.presetInUse >= -1 && s.presetInUse <= 2);
    FUZZ_CHECK((s.presetInUse >= 0) == (s.presetDigit.size() == 1 && s.presetDigit[0] >= u'0' && s.presetDigit[0] <= u'2'));
    FUZZ_CHECK(s.outputOn == (reply.mid(10, 1) == QLatin1String("1")));
    CheckField(s.upperVoltageLimit, reply.mid(2, 4), 4, 100);
    CheckField(s.upperCurrentLimit, reply.mid(6, 4), 4, 1000);
    for (int i = 0; i < 3; ++i) {
        CheckField(float(s.dwellTimes[i]), reply.mid(11 + 3 * i, 3), 3, 1);
        FUZZ_CHECK(s.dwellTimes[i] >= 0 && s.dwellTimes[i] <= 999);
        CheckField(s.presetVoltage[i], reply.mid(32 + 8 * i, 4), 4, 100);
        CheckField(s.presetCurrent[i], reply.mid(36 + 8 * i, 4), 4, 1000);
    }
    for (int i = 0; i < 6; ++i) {
        CheckField(float(s.transitTimes[i]), reply.mid(20 + 2 * i, 2), 2, 1);
        FUZZ_CHECK(s.transitTimes[i] >= 0 && s.transitTimes[i] <= 99);
    }
    const Rating r = RatingForRange(s.rangeDigit);
    FUZZ_CHECK((r.ratedV == 16.0f && r.ratedC == 5.0f) || (r.ratedV == 27.0f && r.ratedC == 3.0f)
               || (r.ratedV == 36.0f && r.ratedC == 2.2f));
    return 0;
}
