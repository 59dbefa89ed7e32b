// The alarm rule file reader, for any bytes a file can hold: a file is
// refused with a line inside the file and a reason, or read into rules that
// all pass the rule checks, have distinct supply and name pairs, and read
// back the same once written again.
#include "alarms/alarm_rules_json.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const AlarmRulesRead read = ReadAlarmRules(bytes);
    if (!read.ok) {
        FUZZ_CHECK(read.rules.isEmpty());
        FUZZ_CHECK(!read.reason.isEmpty());
        FUZZ_CHECK(read.line >= 1 && read.line <= bytes.count('\n') + 1);
        return 0;
    }
    for (qsizetype i = 0; i < read.rules.size(); ++i) {
        FUZZ_CHECK(RuleProblem(read.rules[i]).isEmpty());
        for (qsizetype k = 0; k < i; ++k)
            FUZZ_CHECK(read.rules[k].supply != read.rules[i].supply || read.rules[k].name != read.rules[i].name);
    }
    const AlarmRulesRead again = ReadAlarmRules(WriteAlarmRules(read.rules));
    FUZZ_CHECK(again.ok);
    FUZZ_CHECK(again.rules == read.rules);
    return 0;
}
