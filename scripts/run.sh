#!/usr/bin/env bash
# Builds the host program and the three plug-ins, then starts the host on its default database.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_TESTS=OFF -DQOR_BENCH=OFF >/dev/null
cmake --build "$build" --target qorhost
# Without a display the desktop window cannot open: walk the payment roads in the terminal.
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display; starting the console road (qorhost --console)" >&2
  exec "$build/bin/qorhost" --console
fi
exec "$build/bin/qorhost" "$@"
