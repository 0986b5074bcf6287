#!/usr/bin/env bash
# Sets up, builds and starts PDF Quillmark Pro; arguments are PDF files to open.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Only the program and what it runs are built (the tests and benchmarks are
# scripts/test.sh's business), so the window comes up as soon as possible.
VY_BUILD_TARGETS="PDFQuillmarkPro" "$here/scripts/setup.sh" >&2
exec "${VY_BUILD_DIR:-$here/build}/bin/PDFQuillmarkPro" "$@"
