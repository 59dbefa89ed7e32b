#!/usr/bin/env bash
# Fails when the layering of the tree is broken:
#  - a file includes a project header of an area it may not depend on (every
#    include form counts: quotes or angle brackets, blanks after '#', paths
#    with "./" or "../", names found beside the including file);
#  - a widget-free area (or a file of one) includes a widget header;
#  - a library of a widget-free area links Qt6::Widgets or Qt6::PrintSupport,
#    directly or through another library;
#  - the libraries' link graph has a cycle.
# A file may include its own area and the areas whose libraries its area's
# library links (directly or through others): the CMake link lists are the
# rules. An include through a macro fails (it hides what it names).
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
       remote/consoles remote web common paint store link sessions programs alarms/consoles alarms sim record service ui history/model history app fuzz"
# Areas without widgets: the models and everything under them.
widget_free="common paint store link sessions programs alarms alarms/consoles sim single/session multi/session history/model remote remote/consoles record service web"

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

# -------------------------------------------------------------- link graph
# Each library's links, from its area's krn_add_area_library(<name> LIBS ...)
# and every target_link_libraries(<name> ...), as "name dependency" lines.
edges=$(find . -name CMakeLists.txt -not -path './build*' -not -path '*/CMakeFiles/*' -print0 |
  xargs -0 cat | sed 's/#.*//' | tr '\n' ' ' |
  sed -E 's/\$<[A-Za-z_]+:([^>]*)>/\1/g' |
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

# Every area's library; an area without one (fuzz/) stands for the krn_
# libraries its CMakeLists.txt links.
declare -A lib_of own_lib allowed_of
for a in $areas; do
  l=$(library_of "$a")
  own_lib[$a]=$l
  if [ -z "$l" ] && [ -f "$a/CMakeLists.txt" ]; then
    l=$(sed 's/#.*//' "$a/CMakeLists.txt" | tr '\n' ' ' | grep -oE 'target_link_libraries[[:space:]]*\([^)]*\)' |
      grep -oE 'krn_[A-Za-z0-9_]+' | sort -u | tr '\n' ' ')
  fi
  lib_of[$a]=$l
done
# The areas each area's files may include: its own, and every area whose
# library its library links, directly or through others. The CMake link
# lists are the one source of the allowed dependencies.
for a in $areas; do
  reach=" "
  for l in ${lib_of[$a]}; do
    reach+="$l $(awk -v n="$l" '$1 == n { printf "%s ", $2 }' <<<"$closure")"
  done
  list=$a
  for b in $areas; do
    [ "$b" = "$a" ] && continue
    d=${own_lib[$b]}
    [ -n "$d" ] && case "$reach" in *" $d "*) list+=" $b" ;; esac
  done
  allowed_of[$a]=$list
done

# ------------------------------------------------------------------ includes
include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'
while IFS= read -r file; do
  area_of "$file"
  own=$area
  [ -z "$own" ] && continue
  allowed=${allowed_of[$own]}
  free=0
  for w in $widget_free; do [ "$own" = "$w" ] && free=1; done
  dir=${file%/*}
  while IFS= read -r line; do
    # An include through a macro hides what it names from this check.
    if [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]+([A-Za-z_][A-Za-z0-9_]*) ]]; then
      fail "$file includes through the macro ${BASH_REMATCH[1]} (name the header itself)"
      continue
    fi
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
      [ "$a" = "$inc_area" ] && ok=1
    done
    [ $ok -eq 0 ] && fail "$file includes $target (area $inc_area, which $own may not depend on)"
  done < <(cat "$file"; echo)
done < <(find $(for a in $areas; do echo "${a%%/*}"; done | sort -u) \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)


# ------------------------------------------------------------- link checks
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
