#!/usr/bin/env bash
# Plants each kind of layering fault in a scratch copy of the tree and checks
# that tools/check_layers.sh fails on it and names it; the copy as it is
# must pass. Usage: test_layers_planted.sh <source root> [Qt include root]
set -uo pipefail
src=$1
qt_include=${2:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The whole tree, without build folders.
tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$scratch" -xf - ||
  { echo "FAIL: the tree cannot be copied"; exit 1; }
check() { "$scratch/tools/check_layers.sh" "$scratch" "$qt_include"; }

if ! out=$(check); then
  echo "FAIL: the unchanged copy does not pass:"
  echo "$out"
  exit 1
fi

# Case name | file | line appended to it | text the report must contain.
cases=(
  "upward quoted include|link/wait.cpp|#include \"single/mainfrm.h\"|link/wait.cpp includes single/mainfrm.h"
  "angle-bracket include|link/wait.cpp|#include <store/store.h>|link/wait.cpp includes store/store.h"
  "blanks after the hash|store/sql.cpp|#  include \"link/wait.h\"|store/sql.cpp includes link/wait.h"
  "path climbing with ..|link/wait.cpp|#include \"../multi/multifrm.h\"|link/wait.cpp includes multi/multifrm.h"
  "name found beside the file|single/steps/step_tab.cpp|#include \"../mainfrm.h\"|step_tab.cpp includes single/mainfrm.h"
  "QtWidgets module in link|link/wait.cpp|#include <QtWidgets>|widget header <QtWidgets>"
  "QSlider in store|store/sql.cpp|#include <QSlider>|widget header <QSlider>"
  "widget class path in common|common/log_buffer.cpp|#include <QtWidgets/QLabel>|widget header <QtWidgets/QLabel>"
  "print dialog in a session|single/session/readout.cpp|#include <QPrintDialog>|widget header <QPrintDialog>"
  "widget header in sim|sim/supply_model.cpp|#include <QWidget>|sim/supply_model.cpp includes the widget header"
  "tab includes its console|single/waveform/waveform_tab.cpp|#include \"single/mainfrm.h\"|waveform_tab.cpp includes single/mainfrm.h"
  "tab includes another tab|single/log/file_actions.cpp|#include \"single/steps/step_tab.h\"|file_actions.cpp includes single/steps/step_tab.h"
  "steps include the log tab beyond its file bounds|single/steps/step_tab.cpp|#include \"single/log/data_log_tab.h\"|step_tab.cpp includes single/log/data_log_tab.h"
  "single includes multi|single/mainfrm.cpp|#include \"multi/multifrm.h\"|single/mainfrm.cpp includes multi/multifrm.h"
  "multi includes single|multi/multifrm.cpp|#include \"single/session/readout.h\"|multi/multifrm.cpp includes single/session/readout.h"
  "session includes its console|multi/session/multi_session.cpp|#include \"multi/multifrm.h\"|multi_session.cpp includes multi/multifrm.h"
  "sim links widgets|sim/CMakeLists.txt|target_link_libraries(krn_sim PUBLIC Qt6::Widgets)|krn_sim (sim/) links Qt6::Widgets"
  "session links widgets through a library|single/session/CMakeLists.txt|target_link_libraries(krn_single_session PUBLIC krn_ui)|krn_single_session (single/session/) links Qt6::Widgets"
  "library cycle|link/CMakeLists.txt|target_link_libraries(krn_link PUBLIC krn_sim)|krn_link links itself"
  "include through a macro|link/wait.cpp|#include KRN_UPWARD|link/wait.cpp includes through the macro KRN_UPWARD"
  "widgets behind a generator expression|sessions/CMakeLists.txt|target_link_libraries(krn_sessions PUBLIC \$<BUILD_INTERFACE:Qt6::Widgets>)|krn_sessions (sessions/) links Qt6::Widgets"
)

status=0
for c in "${cases[@]}"; do
  IFS='|' read -r name file line expect <<<"$c"
  cp "$scratch/$file" "$scratch/$file.orig"
  printf '\n%s\n' "$line" >>"$scratch/$file"
  if out=$(check); then
    echo "FAIL: $name: check_layers passed"
    status=1
  elif ! grep -qF -- "$expect" <<<"$out"; then
    echo "FAIL: $name: the report does not say \"$expect\":"
    echo "$out"
    status=1
  else
    echo "ok: $name"
  fi
  mv "$scratch/$file.orig" "$scratch/$file"
done

# An upward include planted in one file of every area at once: each area's
# files may reach only what its library links, and the report names each.
areas=$(sed -n '/^areas="/,/"$/p' "$scratch/tools/check_layers.sh" | tr -d '"' | sed 's/^areas=//' | tr '\n' ' ')
planted=()
for a in $areas; do
  file=$(cd "$scratch" && find "$a" -maxdepth 1 -name '*.cpp' | sort | head -1)
  [ -z "$file" ] && continue
  if [ "$a" = app ]; then up=fuzz/replay_main.cpp; else up=app/mdifrm.h; fi
  printf '\n#include "%s"\n' "$up" >>"$scratch/$file"
  planted+=("$file includes $up")
done
out=$(check)
for expect in "${planted[@]}"; do
  if grep -qF -- "$expect" <<<"$out"; then echo "ok: $expect"; else echo "FAIL: the report does not say \"$expect\""; status=1; fi
done
[ ${#planted[@]} -gt 20 ] || { echo "FAIL: only ${#planted[@]} areas were planted in"; status=1; }
exit $status
