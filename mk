#!/bin/sh
# Runs make with the project's Makefile on a machine that may have nothing
# installed yet: installs make with apt-get if it is missing, then hands over.
# The Makefile installs the rest of what each target needs.
#
#   ./mk run ARGS='notes.txt /time'   build stempix and run it on a file
#   ./mk test                         build and run every test
#   ./mk release                      build the release files
set -eu
cd "$(dirname "$0")"

if ! command -v make >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ]; then
    sudo=
  elif command -v sudo >/dev/null 2>&1; then
    sudo=sudo
  else
    echo "mk: make is missing; install it as root (apt-get install make)," \
      "or run ./mk as root or as a user with sudo" >&2
    exit 1
  fi
  echo "installing: make"
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends make
fi
exec make "$@"
