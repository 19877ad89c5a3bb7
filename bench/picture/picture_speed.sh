#!/usr/bin/env bash
# What decoding and measuring the pictures costs. With hyperfine, on a 30-second spot:
#   (a) ffmpeg decoding the video alone on one thread (libavcodec, as the picture pass uses it);
#   (b) zembra-cli with every picture key of [Video] set;
#   (c) zembra-cli without picture keys (the video walk only).
# Prints each one's mean wall and CPU (user + system) time and (b) over (a): the aim is at
# most 1.5 times ffmpeg's decoding time. Then the peak resident size of (b) and (c) on the
# 30-second spot and on a 120-second one: the picture pass keeps two pictures whatever the
# length, so (b) should stay as flat as (c).
#
#   bench/picture/picture_speed.sh [ZEMBRA_CLI]
#
#   ZEMBRA_CLI  the zembra-cli to measure; left out, a Release build is made in
#               ${BENCH_DIR:-/tmp/zembra-bench}/picture-build
# Both profiles read the audio headers only (DecodeAudio=0), so that (b) and (c) differ by
# the pictures alone. The spots, SD PAL testsrc2 at 5 Mbit/s with 192 kbit/s MP2 (a 10-second
# clip repeated by stream copy), are made once and kept in BENCH_DIR.
# Needs: ffmpeg, hyperfine, GNU time, python3 (scripts/install-deps.sh installs them).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
dir=${BENCH_DIR:-/tmp/zembra-bench}
mkdir -p "$dir"
"$root/scripts/install-deps.sh" ffmpeg hyperfine time python3

if [ $# -ge 1 ]; then
    cli=$(realpath "$1")
else
    build="$dir/picture-build"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEMBRA_BUILD_GUI=OFF \
        -DZEMBRA_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" -j"$(nproc)" --target zembra-cli >/dev/null
    cli="$build/zembra-cli"
fi

. "$root/bench/support/make_clip.sh"
clip="$dir/picture-clip.mpg"
[ -s "$clip" ] || make_clip "$clip" 5000
spot() {  # spot SECONDS: the clip repeated to that length
    local path="$dir/picture-$1s.mpg"
    [ -s "$path" ] || ffmpeg -v error -y -stream_loop $(($1 / 10 - 1)) -i "$clip" -c copy \
        -f vob "$path"
    echo "$path"
}
short=$(spot 30)
long=$(spot 120)

pictures="$dir/picture-keys.ini"
walk="$dir/picture-none.ini"
cat >"$pictures" <<'INI'
[Video]
BlackHeadMin=0
BlackHeadMax=10
BlackTailMin=0
BlackTailMax=10
BlackSegmentsMax=0
BlackMinDuration=2
BlackThreshold=10
FreezeSegmentsMax=0
FreezeMinDuration=2
FlashCheck=1
LumaOutOfRangeMax=1
GamutErrorMax=1
[Audio]
DecodeAudio=0
INI
printf '[Audio]\nDecodeAudio=0\n' >"$walk"
cat "$short" "$long" >/dev/null # into the page cache

echo "$(nproc) cores; $(basename "$short"): $(stat -c %s "$short") bytes"
results="$dir/picture-speed.json"
# zembra-cli exits 1 when the spot fails a check (testsrc2 has gamut errors): -i.
hyperfine --warmup 1 --runs 5 -N -i --export-json "$results" \
    -n "ffmpeg decode, 1 thread" "ffmpeg -v error -threads 1 -i $short -an -f null -" \
    -n "zembra-cli, picture keys" "$cli --profile $pictures $short" \
    -n "zembra-cli, no picture keys" "$cli --profile $walk $short" 2>&1 | grep -vE '^\s*$' || true

python3 - "$results" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
ffmpeg, pictures, walk = runs
cpu = lambda r: r["user"] + r["system"]
for r in runs:
    print(f"{r['command']:<30} wall {r['mean']:.3f} s  cpu {cpu(r):.3f} s")
print(f"picture keys / ffmpeg decode: {pictures['mean'] / ffmpeg['mean']:.2f}x wall, "
      f"{cpu(pictures) / cpu(ffmpeg):.2f}x cpu (aim: at most 1.5x wall)")
print(f"picture keys / no picture keys: {pictures['mean'] / walk['mean']:.2f}x wall, "
      f"{cpu(pictures) / cpu(walk):.2f}x cpu")
PY

peak() { # peak resident size in MiB of the command and its children
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.1f MiB", $1 / 1024}'
}
for file in "$short" "$long"; do
    echo "peak RSS on $(basename "$file"): picture keys $(peak "$cli" --profile "$pictures" "$file")," \
        "no picture keys $(peak "$cli" --profile "$walk" "$file")"
done
