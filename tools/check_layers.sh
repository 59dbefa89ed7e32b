#!/usr/bin/env bash
# Fails when a source file includes a project header from a layer above its
# own, or when a widget-free layer includes a widget header.
# Dependencies point one way: app -> single, multi -> link, store -> common.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

# Folder prefix, then the project folders its files may include.
rules=(
  "common/:common/"
  "store/:common/ store/"
  "link/:common/ link/"
  "sim/:common/ link/ sim/"
  "ui/:common/ ui/"
  "single/:common/ link/ store/ ui/ single/"
  "multi/:common/ link/ store/ ui/ multi/"
  "fuzz/:common/ link/ store/ single/ multi/ fuzz/"
)
widget_free="common/ link/ store/"
project_dirs="common/ store/ link/ sim/ ui/ app/ single/ multi/ tools/ tests/ bench/ fuzz/"

status=0
while IFS= read -r file; do
  allowed=""
  for rule in "${rules[@]}"; do
    prefix=${rule%%:*}
    case "$file" in "$prefix"*) allowed=${rule#*:}; break ;; esac
  done
  [ -z "$allowed" ] && continue
  while IFS= read -r inc; do
    target=$(sed -E 's/^#include "([^"]+)".*/\1/' <<<"$inc")
    inside=0
    for d in $project_dirs; do case "$target" in "$d"*) inside=1 ;; esac; done
    [ $inside -eq 0 ] && continue
    ok=0
    for a in $allowed; do case "$target" in "$a"*) ok=1 ;; esac; done
    if [ $ok -eq 0 ]; then
      echo "$file includes $target (a layer it may not depend on)"
      status=1
    fi
  done < <(grep -E '^#include "' "$file")
  for w in $widget_free; do
    case "$file" in
      "$w"*)
        if grep -nE '^#include <(QtWidgets/|Q(Widget|Application|MainWindow|Dialog|MessageBox|FileDialog|Label|LineEdit|PushButton|ComboBox|TabWidget|MdiArea|MdiSubWindow|ToolBar|StatusBar|Menu|Action)\b)' "$file" >/dev/null; then
          echo "$file includes a widget header"
          status=1
        fi ;;
    esac
  done
done < <(find common store link sim ui app single multi fuzz -name '*.h' -o -name '*.cpp' 2>/dev/null | sort)
[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
