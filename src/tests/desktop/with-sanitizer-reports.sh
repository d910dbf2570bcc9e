#!/usr/bin/env bash
# Runs a desktop case against the sanitizer build and fails it on any report.
# The program's output mostly goes to WebKitWebDriver, which drops it, and a
# report at exit (a leak, a check in a destructor) fails no check of the case.
# So ASan and LSan write into a folder of this run's own (log_path), and the
# program flavours named by --product and --automation run behind a wrapper
# that copies their error output there as well (UBSan's reports, which GCC's
# runtime prints to stderr whatever log_path says). Any report found fails.
#
# Leaks: the toolkit's own are not ours (fontconfig's caches, JavaScriptCore,
# GLib's quark table, which it drops on purpose when it grows). A leak counts
# when its allocation has a frame of the program's own code; the libraries
# keep no frame pointers, so their stacks end where they begin, and a module
# rule (LSan's suppressions) would also hide a leak of ours made in a main
# loop callback, below which GLib's frame is recorded.
set -uo pipefail
reports=$(mktemp -d /tmp/kistenbote-sanitizer-XXXXXX)
trap 'rm -rf "$reports"' EXIT

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path=$reports/asan"
# A leak report alone does not change the exit code: it is judged below.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}exitcode=0"

# The program keeps the wrapper's pid (exec) and gets no child of its own: the
# copying tee is left to the system, so cases that look at the program's
# processes see the same ones as without the wrapper.
behind_wrapper() {
  local program=$1 wrapper
  wrapper="$reports/bin/$(basename "$program")"
  mkdir -p "$reports/bin"
  cat >"$wrapper" <<EOF
#!/usr/bin/env bash
pipe=\$(mktemp -u "$reports/pipe.XXXXXX") && mkfifo "\$pipe" || exit 1
( tee -a "$reports/stderr.\$\$" <"\$pipe" >&2 & )
exec "$program" "\$@" 2>"\$pipe"
EOF
  chmod +x "$wrapper"
  echo "$wrapper"
}

args=()
while (($#)); do
  case $1 in
    --product | --automation)
      args+=("$1" "$(behind_wrapper "$2")")
      shift 2
      ;;
    *)
      args+=("$1")
      shift
      ;;
  esac
done

"${args[@]}"
status=$?

# A program the case left to end on its own may still be writing its report.
sleep 0.5
python3 - "$reports" <<'EOF' || exit 1
import re, sys
from pathlib import Path

OURS = re.compile(r" src/[\w/]+\.(cpp|hpp):\d+|\(/\S*/kistenbote[\w-]*\+0x")
found = []
for path in sorted(Path(sys.argv[1]).iterdir()):
    if not path.name.startswith(("asan.", "stderr.")):
        continue
    text = path.read_text(errors="replace")
    if path.name.startswith("stderr."):
        start = re.search(r"runtime error:|Sanitizer", text)
        if start:
            found.append((path.name, text[start.start():]))
        continue
    if "ERROR: LeakSanitizer" not in text:
        found.append((path.name, text))
        continue
    ours = [block for block in re.split(r"\n(?=(?:Direct|Indirect) leak of )", text)[1:]
            if OURS.search(block.split("\n\n")[0])]
    if ours:
        found.append((path.name, "".join(block.split("\n\n")[0] + "\n\n" for block in ours)))
for name, text in found:
    print(f"== {name}")
    print("\n".join(text.splitlines()[:200]))
if found:
    print(f"FAIL: sanitizer reports in {len(found)} process(es)")
    sys.exit(1)
EOF
exit "$status"
