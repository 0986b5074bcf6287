#!/usr/bin/env bash
# Sets up, builds and starts PDF Quillmark Pro; arguments are PDF files to open.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh" >&2
exec "$here/build/bin/PDFQuillmarkPro" "$@"
