#!/usr/bin/env bash
# Fails when the layering of the tree is broken:
#  - a file includes a project header of an area it may not depend on (every
#    include form counts: quotes or angle brackets, blanks after '#', paths
#    with "./" or "../", names found beside the including file);
#  - a widget-free area (or a file of one) includes a widget header;
#  - a library of a widget-free area links Qt6::Widgets or Qt6::PrintSupport,
#    directly or through another library;
#  - the libraries' link graph has a cycle.
# Usage: check_layers.sh [source root] [Qt include root, the folder holding
# QtWidgets/]. Dependencies point one way: app -> consoles -> sessions ->
# link, store -> common.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
qt_include=${2:-}
cd "$root" || exit 2

# Areas, a subfolder before its parent: a file belongs to the first that
# prefixes its path.
areas="single/session single/log single/waveform single/steps single multi/session multi
       remote/consoles remote common paint store link sessions programs alarms/consoles alarms sim record service ui history/model history app fuzz"
# Area, then the areas its files may include (its own included), or single
# headers of an area it may not include as a whole.
rules=(
  "common:common"
  "paint:common paint"
  "store:common store"
  "link:common link"
  "sessions:common link sessions"
  "programs:common link sessions programs"
  "alarms:common store alarms"
  "alarms/consoles:common link sessions store alarms multi/session alarms/consoles"
  "sim:common link sim"
  "record:common store record"
  "ui:common ui paint"
  "single/session:common link sessions store alarms single/session"
  "single/log:common link sessions store ui single/session single/log paint"
  "single/waveform:common link sessions store ui single/session single/waveform paint"
  "single/steps:common link sessions store ui single/session single/steps paint"
  "single:common link sessions store alarms ui single/session single/log single/waveform single/steps single paint"
  "multi/session:common link sessions store multi/session"
  "multi:common link sessions store alarms alarms/consoles ui multi/session multi paint"
  "remote:common link sessions programs store remote"
  "remote/consoles:common link sessions programs store alarms single/session multi/session remote remote/consoles"
  "app:common link sessions programs store alarms ui single/session single/log single/waveform single/steps single multi/session multi history/model history remote remote/consoles app record paint"
  "fuzz:common link sessions programs store alarms record remote single/session single/log single/waveform single/steps single multi/session multi fuzz paint"
  "service:common link sessions programs store alarms alarms/consoles record multi/session single/session remote remote/consoles service"
  "history/model:common store record history/model"
  "history:common store record ui history/model history paint"
)
# Areas without widgets: the models and everything under them.
widget_free="common paint store link sessions programs alarms alarms/consoles sim single/session multi/session history/model remote remote/consoles record service"

if [ -z "$qt_include" ]; then
  for d in /usr/include/*/qt6 /usr/include/qt6; do
    [ -d "$d/QtWidgets" ] && qt_include=$d && break
  done
fi

status=0
fail() {
  echo "$1"
  status=1
}

# Sets $area to the area of the path $1 (empty outside every area).
area_of() {
  local a
  area=
  for a in $areas; do
    case "$1" in "$a"/*) area=$a; return ;; esac
  done
}

# Sets $path to $1 normalised: "a/./b/../c" -> "a/c"; a path that climbs
# above the root keeps its "..".
normalise() {
  local IFS=/ part out=()
  for part in $1; do
    case "$part" in
      "" | .) ;;
      ..) if [ ${#out[@]} -gt 0 ] && [ "${out[-1]}" != .. ]; then unset 'out[-1]'; else out+=(..); fi ;;
      *) out+=("$part") ;;
    esac
  done
  path="${out[*]}"
}

# A header of the widget modules: Qt Widgets or Qt Print Support (which
# builds on it), by module path, class header or lower-case file name.
is_widget_header() {
  local name=$1 m
  case "$name" in QtWidgets | QtWidgets/* | QtPrintSupport | QtPrintSupport/*) return 0 ;; esac
  if [ -n "$qt_include" ]; then
    for m in QtWidgets QtPrintSupport; do
      [ -e "$qt_include/$m/$name" ] && [ ! -e "$qt_include/QtGui/$name" ] && return 0
    done
    return 1
  fi
  [[ "$name" =~ ^Q(Widget|Application|MainWindow|Dialog|MessageBox|FileDialog|Label|LineEdit|PushButton|ComboBox|TabWidget|MdiArea|MdiSubWindow|ToolBar|StatusBar|Menu|Slider|Printer|PrintDialog|PrintPreviewDialog)$ ]]
}

# Sets $allowed to the areas that files of area $1 may include.
allowed_for() {
  local rule
  allowed=
  for rule in "${rules[@]}"; do
    [ "${rule%%:*}" = "$1" ] && { allowed=${rule#*:}; return; }
  done
}

# ------------------------------------------------------------------ includes
include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'
while IFS= read -r file; do
  area_of "$file"
  own=$area
  [ -z "$own" ] && continue
  allowed_for "$own"
  free=0
  for w in $widget_free; do [ "$own" = "$w" ] && free=1; done
  dir=${file%/*}
  while IFS= read -r line; do
    [[ "$line" =~ $include_re ]] || continue
    form=${BASH_REMATCH[1]} name=${BASH_REMATCH[2]}
    if [ $free -eq 1 ] && is_widget_header "$name"; then
      fail "$file includes the widget header <$name> (its area has no widgets)"
      continue
    fi
    # A quoted name is found beside the including file first.
    if [ "$form" = '"' ] && [ -e "$dir/$name" ]; then
      normalise "$dir/$name"
    else
      normalise "$name"
    fi
    target=$path
    area_of "$target"
    inc_area=$area
    [ -z "$inc_area" ] && continue
    ok=0
    for a in $allowed; do
      if [ "$a" = "$inc_area" ] || [ "$a" = "$target" ]; then ok=1; fi
    done
    [ $ok -eq 0 ] && fail "$file includes $target (area $inc_area, which $own may not depend on)"
  done < <(cat "$file"; echo)
done < <(find common paint store link sessions programs alarms sim record ui history app single multi remote service fuzz \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

# -------------------------------------------------------------- link graph
# Each library's links, from its area's krn_add_area_library(<name> LIBS ...)
# and every target_link_libraries(<name> ...), as "name dependency" lines.
edges=$(find . -name CMakeLists.txt -not -path './build*' -not -path '*/CMakeFiles/*' -print0 |
  xargs -0 cat | sed 's/#.*//' | tr '\n' ' ' |
  grep -oE '(krn_add_area_library|target_link_libraries)[[:space:]]*\([^)]*\)' |
  sed -E 's/^[a-z_]+[[:space:]]*\(//; s/\)$//' |
  while read -r name rest; do
    case "$name" in '$'*) continue ;; esac
    for dep in $rest; do
      case "$dep" in LIBS | PUBLIC | PRIVATE | INTERFACE | '$'*) ;; *) echo "$name $dep" ;; esac
    done
  done | sort -u)

# The library an area's folder builds.
library_of() {
  [ -f "$1/CMakeLists.txt" ] || return
  sed 's/#.*//' "$1/CMakeLists.txt" | tr '\n' ' ' |
    grep -oE 'krn_add_area_library[[:space:]]*\([[:space:]]*[A-Za-z0-9_]+' | head -1 | sed -E 's/.*\([[:space:]]*//'
}

# Every library with everything it links, directly or through others, as
# "name dependency" lines.
closure=$(awk '
  { deps[$1] = deps[$1] " " $2; names[$1] = 1 }
  END {
    for (n in names) {
      delete seen; top = 0
      stack[++top] = n
      while (top > 0) {
        m = stack[top--]
        k = split(deps[m], ds, " ")
        for (i = 1; i <= k; ++i)
          if (!(ds[i] in seen)) { seen[ds[i]] = 1; stack[++top] = ds[i]; print n, ds[i] }
      }
    }
  }' <<<"$edges")

for w in $widget_free; do
  lib=$(library_of "$w")
  [ -z "$lib" ] && continue
  for d in $(awk -v n="$lib" '$1 == n { print $2 }' <<<"$closure"); do
    case "$d" in Qt6::Widgets | Qt6::PrintSupport) fail "$lib ($w/) links $d (its area has no widgets)" ;; esac
  done
done

# A cycle: a library that reaches itself.
for lib in $(awk '$1 == $2 { print $1 }' <<<"$closure"); do
  fail "$lib links itself through others (a cycle in the library graph)"
done

[ $status -eq 0 ] && echo "layers: every include and every link points down"
exit $status
