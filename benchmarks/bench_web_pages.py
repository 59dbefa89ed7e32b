"""Figures of the bench page in headless Chromium against krn-benchd over
simulated supplies: the page load on loopback and the latency from a
supply's reply to its tile in each browser. Prints figures; never fails on
a time.

  KRN_BIN=build/bin /usr/bin/python3 benchmarks/bench_web_pages.py [--supplies 32] [--browsers 4] [--seconds 30]
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
from web_fixture import Bench, Browser, wait_for  # noqa: E402

# Collects, per shown reading, the time from the reading's reply (its "t",
# the bench's clock, the same machine's) to the moment the tile changed.
OBSERVE = """
window.krnLatency = [];
for (const tile of document.querySelectorAll('.tile')) {
    new MutationObserver(() => {
        const t = Number(tile.dataset.readingT);
        if (t) window.krnLatency.push(Date.now() - t);
    }).observe(tile, {attributes: true, attributeFilter: ['data-reading-t']});
}
"""


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--supplies', type=int, default=32)
    parser.add_argument('--browsers', type=int, default=4)
    parser.add_argument('--seconds', type=float, default=30)
    parser.add_argument('--loads', type=int, default=20)
    args = parser.parse_args()
    binaries = os.environ.get('KRN_BIN', 'build/bin')
    for var, exe in (('KRN_BENCHD', 'krn-benchd'), ('KRN_SUPPLY_SIM', 'krn-supply-sim'),
                     ('KRN_DEMO_STORE', 'krn-demo-store')):
        os.environ.setdefault(var, os.path.join(binaries, exe))

    bench = Bench(count=args.supplies)
    browsers = []
    try:
        browsers = [Browser() for _ in range(args.browsers)]
        wait_for(lambda: all((s.get('reading') or {}).get('status') == 'ok' for s in bench.get('/api/supplies')),
                 'every supply read', timeout=60)
        loads = []
        for _ in range(args.loads):
            browsers[0].open(bench.url + '/')
            loads.append(browsers[0].js('return performance.getEntriesByName("krn-loaded")[0].startTime'))
        print(f'page load (navigation to {args.supplies} tiles shown), {len(loads)} loads: '
              f'median {statistics.median(loads):.1f} ms, max {max(loads):.1f} ms (limit 200 ms)')

        for b in browsers:
            b.open(bench.url + '/')
            b.js(OBSERVE)
        time.sleep(args.seconds)
        latencies = [v for b in browsers for v in b.js('return window.krnLatency')]
        print(f'reply to tile, {len(latencies)} readings in {args.browsers} browsers over {args.seconds:.0f} s: '
              f'median {statistics.median(latencies):.0f} ms, p99 {percentile(latencies, 99):.0f} ms, '
              f'max {max(latencies):.0f} ms (limit 1000 ms)')
    finally:
        for b in browsers:
            b.close()
        bench.close()


if __name__ == '__main__':
    main()
