// "GETS" preset replies: both fields fit their width or decode as 0; the
// reply is asked again exactly when it is not 12 characters long.
#include "fuzz/fuzz_check.h"
#include "link/command_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString reply = WireText(data, size);
    const PresetSetting p = DecodeGets(reply);
    CheckField(p.volts, reply.mid(0, 4), 4, 100);
    CheckField(p.amps, reply.mid(4, 4), 4, 1000);
    FUZZ_CHECK(GetsNeedsResend(reply) == (reply.size() != 12));
    FUZZ_CHECK(IsGoodGets(reply) == !GetsNeedsResend(reply));
    return 0;
}
