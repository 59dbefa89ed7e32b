// Helper of the crash-safety test: opens the store in the folder given and
// saves the step table (or a group log) with the consoles' own saves,
// generation after generation, printing "saved N" after each commit, until
// it is killed.
//   krn-crash-saver steps|group FOLDER FIRST_GENERATION
#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <csignal>

#include "single/session/step_table_store.h"
#include "store/store.h"
#include "store/store_location.h"
#include "tests/reliability/crash_rows.h"

int main(int argc, char** argv)
{
    // Never outlive the test that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 4 || (qstrcmp(argv[1], "steps") != 0 && qstrcmp(argv[1], "group") != 0)) {
        std::fprintf(stderr, "usage: krn-crash-saver steps|group FOLDER FIRST_GENERATION\n");
        return 2;
    }
    const bool steps = qstrcmp(argv[1], "steps") == 0;
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const int first = std::atoi(argv[3]);
    OpenStoreResult opened = OpenStore(folder, QLatin1String(DefaultStorePassword));
    if (!opened.store) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error));
        return 1;
    }
    std::printf("open\n");
    std::fflush(stdout);
    for (int g = first; g < first + 100000; ++g) {
        Database& db = opened.store->db();
        const StoreResult saved =
            steps ? SaveStepTable(db, CrashGeneration(g))
                  : SaveGroupLog(db, QLatin1String(CrashGroupName), CrashGroupLog(g), QDateTime::currentDateTime());
        if (!saved) {
            std::fprintf(stderr, "%s\n", qPrintable(saved.error));
            return 1;
        }
        std::printf("saved %d\n", g);
        std::fflush(stdout);
    }
    return 0;
}
