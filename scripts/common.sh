# Sourced by the build and test scripts.

# `stage NAME COMMAND…` runs the command and prints how long it took, also when it fails, so a
# slow or broken stage shows in CI's output.
stage() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" || status=$?
  echo "== stage ${name}: $((SECONDS - start)) s$([ "$status" -eq 0 ] || echo ", failed with exit $status")"
  return "$status"
}

# ccache keys objects by paths relative to the checkout, so another clone or worktree on the same
# machine reuses them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
export CCACHE_NOHASHDIR=1
# Three build types fit; the cache never grows past what the machine's disk can spare.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
# Precompiled headers are cached too.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
