#!/usr/bin/env bash
# fuzz-zip.sh [SECONDS] [libFuzzer options...]: builds the central-directory
# reader's libFuzzer target with clang and runs it (default 600 seconds) on
# the corpus in build/fuzz/corpus, seeded with a few archives.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
bench/fuzz-build.sh zk_fuzz_read_directory
corpus=build/fuzz/corpus
mkdir -p "$corpus"
if [ -z "$(ls -A "$corpus")" ] && command -v python3 >/dev/null; then
  python3 - "$corpus" <<'PY'
import io, sys, zipfile
out = sys.argv[1]
def write(name, members, comment=b""):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_STORED) as z:
        for n, data in members:
            z.writestr(n, data)
        z.comment = comment
    open(f"{out}/{name}", "wb").write(buf.getvalue())
write("one", [("a.bin", b"a")])
write("two", [("dir/rom.bin", b"x" * 40), ("caf\u00e9.bin", b"y")])
write("comment", [("a", b"")], b"comment PK\x05\x06 inside")
write("empty", [])
PY
fi
exec build/fuzz/bin/zk_fuzz_read_directory -max_total_time="$seconds" -dict=fuzz/zip.dict -max_len=70000 \
  -print_final_stats=1 "$@" "$corpus"
