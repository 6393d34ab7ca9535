#!/usr/bin/env bash
# Checks that the source folders stay a stack of layers: a file includes headers of its own
# folder and of the layers below it, never of a layer above it or beside it, and the core
# layers (plain C++) include no Qt header. Prints every violation as FILE:LINE and exits 1
# when there is one.
#
#   bash tools/check_layers.sh [ROOT]      (ROOT: the repository, default: this script's)
set -euo pipefail

root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"

# Bottom to top. Folders of one rank are peers and do not include each other.
declare -A rank=(
    [texts]=0
    [song]=1
    [playback]=2 [import]=2 [fingering]=2
    [document]=3
    [ui]=4
    [settings]=5
    [view]=6
    [app]=7
)
core_max_rank=3 # texts .. document: no Qt

violations=0
for folder in "${!rank[@]}"; do
    dir="$root/$folder"
    [ -d "$dir" ] || continue
    mine=${rank[$folder]}
    while IFS= read -r hit; do
        file="${hit%%:*}"
        rest="${hit#*:}"
        line="${rest%%:*}"
        text="${rest#*:}"
        rel="${file#"$root"/}"
        if [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([a-z_]+)/ ]]; then
            target="${BASH_REMATCH[1]}"
            [ -n "${rank[$target]+set}" ] || continue
            if [ "$target" != "$folder" ] && ((rank[$target] >= mine)); then
                echo "$rel:$line: $folder/ includes from $target/, which is not below it"
                violations=$((violations + 1))
            fi
        elif [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]*|Qt[A-Za-z]*/) ]]; then
            if ((mine <= core_max_rank)); then
                echo "$rel:$line: $folder/ is plain C++ but includes a Qt header"
                violations=$((violations + 1))
            fi
        fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' "$dir" --include='*.h' --include='*.cpp' \
        --include='*.hpp' --include='*.cc' || true)
done

if ((violations)); then
    echo "layer check: $violations include(s) against the layers (see README, code map)" >&2
    exit 1
fi
echo "layer check: every include points down"
