# shellcheck shell=bash
# Sourced by the other scripts: the project's paths and the Node.js the front-end tools run on.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TOOLS="$ROOT/.tools"
# VEMRA_JOBS caps the builds' and tests' parallel jobs (default: the cores this process may use).
JOBS="${VEMRA_JOBS:-$(nproc 2>/dev/null || echo 2)}"
source "$ROOT/scripts/node.sh"
use_tools_node
export PATH ROOT

# Runs the bootstrap, then puts the Node.js it chose first on this script's PATH as well, so that
# the front-end steps that follow run on it even when the bootstrap has only just installed it.
run_bootstrap() {  # bootstrap arguments...
  "$ROOT/scripts/bootstrap" "$@" && use_tools_node
}
