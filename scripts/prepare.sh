# Sourced by run.sh and test.sh: installs what is needed, fetches the framework and
# sets up the compiler cache. Leaves the shell at the top of the checkout.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
scripts/fetch-juce.sh

export CCACHE_BASEDIR="$root"
# Hits across checkouts (CI clones elsewhere): debug info may name another folder.
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
mkdir -p build
