#!/usr/bin/env bash
# Sets up and builds the tree, then starts the application. Files named on the command line
# (".tex", ".qypkg") are opened with it, or handed to the Quillary this user runs already.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "run-app: no display to show the application on. Start it in a desktop session (or" >&2
  echo "over ssh -X), or reach it with a VNC viewer on port 5900 after:" >&2
  echo "  QT_QPA_PLATFORM=vnc:size=1280x800 scripts/run-app.sh" >&2
  exit 1
fi
exec build/bin/Quillary "$@"
