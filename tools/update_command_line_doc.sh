#!/usr/bin/env bash
# Writes each program's --help into docs/command-line.md (the blocks the
# test test_program_options compares with), keeping the text above them.
#   tools/update_command_line_doc.sh [BUILD_DIR]     (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="${1:-$root/build}/bin"
doc="$root/docs/command-line.md"
intro=$(sed '/^## krn-/,$d' "$doc")
{
  printf '%s\n' "$intro"
  for program in krn-control krn-benchd krn-record krn-supply-sim; do
    printf '\n## %s\n\n```text\n' "$program"
    QT_QPA_PLATFORM=offscreen "$bin/$program" --help
    printf '```\n'
  done
} >"$doc.new"
mv "$doc.new" "$doc"
