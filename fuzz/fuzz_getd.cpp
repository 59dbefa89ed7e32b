// "GETD" readings: a reading is valid exactly when both fields are plain
// digits; then it fits the fields, otherwise it is 0 (never a negative
// value, which the live log would take for a marker).
#include "fuzz/fuzz_check.h"
#include "link/command_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString reply = WireText(data, size);
    const GetdReading r = DecodeGetd(reply);
    int volts = 0;
    int amps = 0;
    const bool plainVolts = PlainDigits(reply.mid(0, 4), 4, &volts);
    const bool plainAmps = PlainDigits(reply.mid(4, 4), 4, &amps);
    FUZZ_CHECK(r.valid == (plainVolts && plainAmps));
    FUZZ_CHECK(r.volts == (r.valid ? float(volts) / 100 : 0.0f));
    FUZZ_CHECK(r.amps == (r.valid ? float(amps) / 1000 : 0.0f));
    FUZZ_CHECK(r.volts >= 0.0f && r.volts <= 99.99f);
    FUZZ_CHECK(r.amps >= 0.0f && r.amps <= 9.999f);
    const QString state = reply.mid(8, 1);
    FUZZ_CHECK(r.constantVoltage == (state == QLatin1String("0") || state == QLatin1String("2")));
    FUZZ_CHECK(IsGoodGetd(reply) == (reply.mid(10, 2) == QLatin1String("OK")));
    return 0;
}
