#!/usr/bin/env bash
# The layering check: fails when an include in src/ runs upward or reaches into tools/.
#
# From the top down: app, gui, platform, the core's rooms (jobs; changes; tree, unpack_list
# and settings; merge and text; base), then common. A file may include from its own folder and
# from any folder below it; rooms on one level know nothing of each other. Includes are rooted
# at src/ ("core/tree/content_tree.h"); a bare name may only be a header beside the file
# (its own folder) or one that the build generates (ui_*.h, *.moc).
set -uo pipefail
cd "$(dirname "$0")/.."

# The level of each folder below src/: a higher number sits higher.
declare -A level=(
  [common]=0
  [core/base]=1
  [core/merge]=2 [core/text]=2
  [core/tree]=3 [core/unpack_list]=3 [core/settings]=3
  [core/changes]=4
  [core/jobs]=5
  [platform]=6
  [gui]=7
  [app]=8
)

failures=0
fail() {
  echo "check_layers: $*" >&2
  failures=$((failures + 1))
}

while IFS= read -r file; do
  folder=${file#src/}
  folder=${folder%/*}
  own=${level[$folder]:-}
  if [[ -z $own ]]; then
    fail "$file: its folder src/$folder has no place among the layers"
    continue
  fi
  while IFS= read -r line; do
    number=${line%%:*}
    [[ $line =~ include[[:space:]]*\"([^\"]+)\" ]] || continue
    target=${BASH_REMATCH[1]}
    case $target in
      ui_*.h | *.moc) continue ;;
    esac
    if [[ $target == */tools/* || $target == tools/* || $target == ../* ]]; then
      fail "$file:$number includes \"$target\", outside src/"
      continue
    fi
    if [[ $target != */* ]]; then
      [[ -f ${file%/*}/$target ]] || fail "$file:$number includes \"$target\": name it from src/"
      continue
    fi
    target_folder=${target%/*}
    theirs=${level[$target_folder]:-}
    if [[ -z $theirs || ! -f src/$target ]]; then
      fail "$file:$number includes \"$target\", which is not a header of src/"
    elif [[ $target_folder != "$folder" ]] && ((theirs >= own)); then
      fail "$file:$number includes \"$target\": src/$folder may not include from src/$target_folder"
    fi
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.in' \) | sort)

# The build must not reach into tools/ either.
while IFS= read -r line; do
  fail "${line}: src/ builds nothing from tools/"
done < <(grep -n -E 'tools/' $(find src -name CMakeLists.txt) 2>/dev/null)

if ((failures)); then
  echo "check_layers: $failures include(s) break the layers" >&2
  exit 1
fi
echo "check_layers: every include in src/ runs downward"
