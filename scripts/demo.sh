#!/usr/bin/env bash
# Shows what the program does on the sample subtitle file.
set -euo pipefail
build=${1:-build}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
echo "Entries of examples/sample.srt (number, start frame, end frame, three text lines):"
"$build/quillcraft-cli" dump examples/sample.srt
