#!/usr/bin/env bash
# Compiles one include at a time with the include path a library's own
# sources get, and checks that a declared dependency compiles while an
# undeclared one fails for want of the header.
# Usage: test_include_roots.sh <C++ compiler> <library>=<dir>:<dir>... ...
set -uo pipefail
compiler=$1
shift
declare -A dirs
for arg in "$@"; do
  dirs[${arg%%=*}]=${arg#*=}
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Library | include as written | ok (compiles) or missing (header not found).
cases=(
  "krn_link|\"link/command_set.h\"|ok"
  "krn_link|\"common/number_format.h\"|ok"
  "krn_link|\"store/store.h\"|missing"
  "krn_link|\"single/session/supply_session.h\"|missing"
  "krn_link|<QWidget>|missing"
  "krn_single_session|\"single/session/supply_session.h\"|ok"
  "krn_single_session|\"store/store.h\"|ok"
  "krn_single_session|\"single/mainfrm.h\"|missing"
  "krn_single_session|\"ui/busy_cursor.h\"|missing"
  "krn_single_session|<QLabel>|missing"
  "krn_single_steps|\"single/session/supply_session.h\"|ok"
  "krn_single_steps|\"single/mainfrm.h\"|missing"
  "krn_single_log|\"single/steps/step_tab.h\"|missing"
  "krn_multi_session|\"multi/session/multi_session.h\"|ok"
  "krn_multi_session|\"multi/multifrm.h\"|missing"
  "krn_multi|\"multi/session/multi_session.h\"|ok"
  "krn_multi|\"single/session/readout.h\"|missing"
  "krn_sim|<QWidget>|missing"
)

status=0
for c in "${cases[@]}"; do
  IFS='|' read -r lib include expect <<<"$c"
  if [ -z "${dirs[$lib]:-}" ]; then
    echo "FAIL: no include path given for $lib"
    status=1
    continue
  fi
  flags=()
  IFS=: read -ra parts <<<"${dirs[$lib]}"
  for d in "${parts[@]}"; do [ -n "$d" ] && flags+=("-I$d"); done
  printf '#include %s\n' "$include" >"$scratch/probe.cpp"
  header=${include:1:${#include}-2}
  out=$("$compiler" -std=c++20 -fPIC -fsyntax-only "${flags[@]}" "$scratch/probe.cpp" 2>&1)
  rc=$?
  if [ "$expect" = ok ] && [ $rc -ne 0 ]; then
    echo "FAIL: $lib cannot include $include:"
    echo "$out" | head -5
    status=1
  elif [ "$expect" = missing ] && { [ $rc -eq 0 ] || ! grep -qF "$header: No such file" <<<"$out"; }; then
    echo "FAIL: $lib includes $include, which it does not link:"
    echo "$out" | head -5
    status=1
  else
    echo "ok: $lib, $include: $expect"
  fi
done
exit $status
