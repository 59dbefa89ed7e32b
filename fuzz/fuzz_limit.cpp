// "GOVP"/"GOCP" limit replies: the value fits four digits or is 0, and a
// decoded limit sent back with "SOVP"/"SOCP" is four unsigned digits that
// decode to the same limit.
#include "fuzz/fuzz_check.h"
#include "link/command_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString reply = WireText(data, size);
    QString rest = reply;
    rest.remove(QLatin1String("OK"));
    const float volts = DecodeGovp(reply);
    const float amps = DecodeGocp(reply);
    CheckField(volts, rest, 4, 100);
    CheckField(amps, rest, 4, 1000);
    FUZZ_CHECK(LimitReadNeedsResend(reply) == (reply.size() != 8));

    const QString sovp = SovpParameter(volts);
    const QString socp = SocpParameter(amps);
    int digits = 0;
    FUZZ_CHECK(sovp.size() == 4 && PlainDigits(sovp, 4, &digits));
    FUZZ_CHECK(socp.size() == 4 && PlainDigits(socp, 4, &digits));
    FUZZ_CHECK(DecodeGovp(sovp + QStringLiteral("\rOK\r")) == volts);
    FUZZ_CHECK(DecodeGocp(socp + QStringLiteral("\rOK\r")) == amps);
    return 0;
}
